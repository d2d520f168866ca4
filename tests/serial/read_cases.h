// Reads under their time-outs, shared by the device test and the scripted
// port test: both ports must time their reads alike.
#pragma once

#include "serial.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace serial_test {

using namespace std::chrono_literals;

constexpr DWORD kMaxDword = 0xFFFFFFFFu;
constexpr COMMTIMEOUTS kAtOnce{kMaxDword, 0, 0, 0, 0};
constexpr COMMTIMEOUTS kReaderTimeouts{5, 0, 0, 0, 0};

struct TimeoutCase {
    const char* name;
    COMMTIMEOUTS timeouts;
    std::size_t queued; // bytes waiting before the read
    DWORD ask;
    std::size_t expected;
    std::chrono::milliseconds at_least; // the read must not end sooner
};

inline std::vector<TimeoutCase> timeout_cases()
{
    return {TimeoutCase{"interval_all_there", kReaderTimeouts, 10, 10, 10, 0ms},
            TimeoutCase{"no_timeouts_all_there", {0, 0, 0, 0, 0}, 10, 10, 10, 0ms},
            TimeoutCase{"at_once_takes_what_is_queued", kAtOnce, 3, 10, 3, 0ms},
            TimeoutCase{"at_once_with_nothing_queued", kAtOnce, 0, 10, 0, 0ms},
            TimeoutCase{"interval_runs_from_the_read_for_queued_bytes", {40, 0, 0, 0, 0}, 3, 10, 3, 40ms},
            TimeoutCase{"total_constant_ends_a_short_read", {0, 0, 60, 0, 0}, 3, 10, 3, 60ms},
            TimeoutCase{"total_multiplier_counts_each_byte", {0, 20, 0, 0, 0}, 0, 3, 0, 60ms},
            TimeoutCase{"first_byte_returns_at_once", {kMaxDword, kMaxDword, 60, 0, 0}, 2, 10, 2, 0ms},
            TimeoutCase{"first_byte_or_the_constant", {kMaxDword, kMaxDword, 60, 0, 0}, 0, 10, 0, 60ms}};
}

struct PauseCase {
    const char* name;
    DWORD interval;
    std::chrono::milliseconds pause; // between two bursts of 3 bytes
    std::size_t expected;
};

inline std::vector<PauseCase> pause_cases()
{
    return {PauseCase{"pause_beyond_the_interval_ends_short", 40, 300ms, 3},
            PauseCase{"pause_within_the_interval_joins", 1000, 30ms, 6},
            PauseCase{"no_interval_waits_for_all", 0, 100ms, 6}};
}

} // namespace serial_test
