// Watches the port layer's terminal requests from inside the test process
// (its ioctl stands in for the C library's). A pseudo-terminal moves written
// bytes on at once, so what a UART does with queued output is played here:
// the output-queue query can be given counts of its own.
#pragma once

#include <vector>

namespace serial_test {

enum class SettingsRequest {
    at_once,      // TCSETS, TCSETS2
    after_output, // TCSETSW, TCSETSW2: once the transmitter is empty
    flushing,     // TCSETSF, TCSETSF2
};

struct OutputQueue {
    std::vector<int> counts; // answered in turn to the output-queue query
    bool stuck = false;      // then the last count for ever (a line held by flow control)
};

// Records every request that sets terminal settings from now on.
void spy_start(OutputQueue queue = {});
// What was recorded since spy_start, in order.
std::vector<SettingsRequest> spy_stop();
// Whether a stuck queue was still being asked about after a few seconds.
bool spy_waited_on_stuck_queue();

} // namespace serial_test
