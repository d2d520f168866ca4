/*
 * Turns a noise level from 0 to 3 and a seed into trouble: scripts of pauses, stray bytes and
 * broken frames for telemetry, and a table of faults for image blocks. The troubles of a frame are
 * drawn in a fixed order from one running generator, so the outcome depends on the seed and on the
 * frames carried before. Image faults use a generator of their own and are settled in one go.
 */
#include "line_noise.h"

#include "phtsim/image_store.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace phtsim::cli {
namespace {

struct Level {
    double stray, cut, pause, split; // chances per frame
    int max_strays;
    bool leads_in_strays; // strays that start phantom frames
};
// The index is the level. Level 0 can have max_strays 0 only because its stray chance is 0:
// Between(1, 0) would be an invalid range.
constexpr std::array<Level, 4> kLevels{{
    {0, 0, 0, 0, 0, false},
    {0.04, 0, 0, 0, 1, false},
    {0.10, 0.04, 0.02, 0, 3, false},
    {0.20, 0.10, 0.05, 0.05, 8, true},
}};

} // namespace

LineNoise::LineNoise(int level, std::uint32_t seed) : level_(std::clamp(level, 0, 3)), random_(seed) {}

Script LineNoise::Carry(const Bytes& frame)
{
    const Level& level = kLevels[static_cast<std::size_t>(level_)];
    Script script;
    if (Chance(level.pause))
        script.Pause(Millis(200, 1500));
    if (Chance(level.stray))
        Strays(script);
    // A frame too short to cut falls through and goes out whole.
    if (Chance(level.cut) && Cut(script, frame))
        return script;
    // At least one byte stays on each side of the gap: a 10-byte frame breaks after byte 1 to 9.
    if (frame.size() > 1 && Chance(level.split)) {
        // A gap longer than the station's 5 ms read interval, mid-frame.
        const Bytes head(frame.begin(), frame.begin() + Between(1, static_cast<int>(frame.size()) - 1));
        script.Send(head)
            .Pause(Millis(6, 50))
            .Send(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(head.size()), frame.end()));
        return script;
    }
    return script.Send(frame);
}

void LineNoise::Strays(Script& script)
{
    const Level& level = kLevels[static_cast<std::size_t>(level_)];
    const auto count = static_cast<std::size_t>(Between(1, level.max_strays));
    const bool leads = level.leads_in_strays && Chance(0.5);
    script.Noise(count, static_cast<std::uint32_t>(random_()), !leads);
}

bool LineNoise::Cut(Script& script, const Bytes& frame)
{
    if (frame.size() < 2)
        return false;
    script.Cut(frame, static_cast<std::size_t>(Between(1, static_cast<int>(frame.size()) - 1)));
    // Gentler levels let the station's one-second wait run out cleanly.
    if (level_ < 3)
        script.Pause(Millis(1100, 1500));
    return true;
}

ImageFaults ImageNoise(int level, std::uint32_t seed)
{
    struct ImageLevel {
        double once, every, silence; // chances per block
    };
    constexpr std::array<ImageLevel, 4> kImageLevels{
        {{0, 0, 0}, {0.01, 0.003, 0}, {0.03, 0.01, 0.002}, {0.06, 0.02, 0.004}}};
    const ImageLevel& chances = kImageLevels[static_cast<std::size_t>(std::clamp(level, 0, 3))];
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    ImageFaults faults;
    for (std::size_t block = 0; block < kBlockCount; ++block) {
        // The second draw is made only when the first misses, so a block has one kind of bad
        // check, not both. At level 1, 0.997 * 0.01, about 1 block in 100, is spoiled once.
        if (chance(random) < chances.every)
            faults.bad_check[block] = BadCheck::EverySend;
        else if (chance(random) < chances.once)
            faults.bad_check[block] = BadCheck::FirstSend;
        if (chance(random) < chances.silence) // one of the station's five-second waits runs out
            faults.silence_before[block] = std::chrono::milliseconds(7000);
    }
    return faults;
}

} // namespace phtsim::cli
