// Trouble on the line between PHT and station, at a chosen level.
#pragma once

#include "phtsim/exchange_options.h"
#include "phtsim/script.h"

#include <cstdint>
#include <random>

namespace phtsim::cli {

class LineNoise {
public:
    LineNoise(int level, std::uint32_t seed);
    // The frame as it reaches the line: maybe after stray bytes or a pause,
    // maybe cut short or split by a gap.
    Script Carry(const Bytes& frame);

private:
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::chrono::milliseconds Millis(int low, int high) { return std::chrono::milliseconds(Between(low, high)); }
    void Strays(Script& script);
    bool Cut(Script& script, const Bytes& frame);

    int level_;
    std::mt19937 random_;
};

// Trouble on the line during image transfers at the same level: blocks whose
// check byte is spoiled once (fetched again) or at every send (lost) and, from
// level 2, stretches of silence before a block.
ImageFaults ImageNoise(int level, std::uint32_t seed);

} // namespace phtsim::cli
