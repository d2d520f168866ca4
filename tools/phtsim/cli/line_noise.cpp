#include "line_noise.h"

#include <algorithm>
#include <array>

namespace phtsim::cli {
namespace {

struct Level {
    double stray, cut, pause, split; // chances per frame
    int max_strays;
    bool leads_in_strays; // strays that start phantom frames
};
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
    if (Chance(level.cut) && Cut(script, frame))
        return script;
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

} // namespace phtsim::cli
