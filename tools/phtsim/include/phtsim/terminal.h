// The simulated PHT on a pseudo-terminal: plays scripted streams to the
// station, records every byte the station sends and answers its image
// requests. One thread of its own serves the line; every member may be
// called from any thread.
#pragma once

#include "phtsim/exchange_options.h"
#include "phtsim/frames.h"
#include "phtsim/image_store.h"
#include "phtsim/script.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace phtsim {

class Terminal {
public:
    Terminal(); // throws std::system_error when no pseudo-terminal can be had
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The path the station opens, e.g. /dev/pts/3.
    const std::string& SlavePath() const;
    // Also reachable under this name until destruction (a stale symlink there is replaced).
    void Link(const std::filesystem::path& link);

    // Output is queued and written in order behind whatever is queued.
    void Send(Bytes bytes);
    void Play(const Script& script);
    void StopPlay(); // drops whatever has not gone out yet
    bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    std::uint64_t BytesWritten() const;
    std::size_t PendingBytes() const;

    // Every byte the station sent, in order.
    Bytes Received() const;
    // For each byte of Received(), the line speed (baud) that the station's
    // side had set when the byte was read; a pseudo-terminal's speed shows at
    // both ends. 0 where it could not be read.
    std::vector<std::uint32_t> ReceivedSpeeds() const;
    // The line speed the station's side has set now; 0 once the line is closed.
    std::uint32_t LineSpeed() const;
    bool WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
    // The predicate runs under the terminal's lock: it must not call back into the terminal.
    bool WaitForReceived(const std::function<bool(const Bytes&)>& done, std::chrono::milliseconds timeout) const;
    void ClearReceived();

    // The device vanishes: the station's side sees a hang-up. Output is dropped from then on.
    void CloseLine();
    bool LineOpen() const;

    void SetImages(ImageStore images);
    ImageStore Images() const;
    Bytes ImageBytes(std::uint8_t number) const; // empty when not held
    void SetExchange(ExchangeOptions options);
    ExchangeOptions Exchange() const;
    // From the 'D' until the exchange is over; telemetry play is stopped meanwhile.
    bool ExchangeActive() const;
    bool WaitExchangeIdle(std::chrono::milliseconds timeout) const;
    ExchangeStats Stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace phtsim
