// What a long piece of work shares with whoever waits for it: how far it
// got, and a request to stop early. Safe to read and set from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace nobrel::history {

struct JobControl {
    std::atomic<std::int64_t> nDone{0};  // bytes read, rows written, ...
    std::atomic<std::int64_t> nTotal{0}; // of the same unit; 0 while unknown
    std::atomic<bool> bCancel{false};

    bool Cancelled() const { return bCancel.load(std::memory_order_relaxed); }
    void Report(std::int64_t n) { nDone.store(n, std::memory_order_relaxed); }
};

} // namespace nobrel::history
