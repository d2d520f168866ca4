// A scripted stream: bytes and pauses, played in order by a Terminal.
#pragma once

#include "phtsim/frames.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace phtsim {

struct Step {
    Bytes bytes;                       // sent as one run
    std::chrono::milliseconds pause{}; // then the line stays quiet this long
};

class Script {
public:
    Script& Send(Bytes bytes);
    Script& Pause(std::chrono::milliseconds quiet);
    // Random bytes, the same for the same seed. Without the lead bytes 0x05
    // and 0x55 the noise can only ever be read as stray bytes.
    Script& Noise(std::size_t count, std::uint32_t seed, bool exclude_leads = false);
    // The first `keep` bytes of a frame, as when the line drops out mid-frame.
    Script& Cut(const Bytes& frame, std::size_t keep);

    const std::vector<Step>& Steps() const { return steps_; }
    // Every byte of the script, in order, pauses left out.
    Bytes Flatten() const;

private:
    std::vector<Step> steps_;
};

} // namespace phtsim
