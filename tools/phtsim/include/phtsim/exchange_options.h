// How the PHT answers an image request, faults included.
#pragma once

#include "phtsim/frames.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace phtsim {

inline constexpr std::uint8_t kDownloadRequest = 0x44; // 'D'
inline constexpr std::uint8_t kAck = 0x00;
inline constexpr std::uint8_t kNak = 0x20;
inline constexpr std::uint8_t kRefusal = 0xFF;

// 57600 baud, ten bits a byte: one 257-byte block takes about 44.6 ms.
inline constexpr int kLineBytesPerSecond = 57600 / 10;

enum class BadCheck { FirstSend, EverySend };

struct ImageFaults {
    std::map<std::size_t, BadCheck> bad_check;                       // by block index
    std::map<std::size_t, std::chrono::milliseconds> silence_before; // quiet before sending that block
    std::map<std::size_t, Bytes> surplus_after;                      // after the first send of that block
    bool refuse = false;                                             // answer 0xFF to every number
    bool silent_after_accept = false;                                // accept, then send no block
    bool mute = false;                                               // take the number, never answer
    // Sent this long after the 'D' instead of an answer after the number.
    std::optional<std::uint8_t> early_answer;
    std::chrono::milliseconds early_answer_delay{0};
};

struct ExchangeOptions {
    std::uint8_t accept_byte = 0x00; // anything but 0xFF accepts
    bool line_rate = false;          // pace blocks at 57600 baud instead of at once
    ImageFaults faults;
};

struct ExchangeStats {
    int requests = 0;  // 'D' bytes seen
    int cancelled = 0; // 0xFF in place of a number
    int refused = 0;   // answered 0xFF
    int accepted = 0;
    int completed = 0;   // reached the end of the last block
    int blocks_sent = 0; // resends included
    int resends = 0;
    int given_up = 0; // blocks dropped after a second 0x20
    std::optional<std::uint8_t> last_number;
    std::vector<std::uint16_t> sent_blocks; // the index of every block sent, in order, resends included
};

} // namespace phtsim
