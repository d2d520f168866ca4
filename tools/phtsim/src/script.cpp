/*
 * Builds a list of steps, each holding either bytes or a pause, through calls that can be chained.
 * Empty runs and pauses of zero or less add no step.
 */
#include "phtsim/script.h"

#include <algorithm>
#include <random>

namespace phtsim {

Script& Script::Send(Bytes bytes)
{
    if (!bytes.empty())
        steps_.push_back(Step{std::move(bytes), {}});
    return *this;
}

Script& Script::Pause(std::chrono::milliseconds quiet)
{
    if (quiet.count() > 0)
        steps_.push_back(Step{{}, quiet});
    return *this;
}

// The seed makes the noise repeatable. Excluded lead bytes are drawn again, so the length is still
// count.
Script& Script::Noise(std::size_t count, std::uint32_t seed, bool exclude_leads)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> any_byte(0, 255);
    Bytes noise;
    noise.reserve(count);
    while (noise.size() < count) {
        const auto b = static_cast<std::uint8_t>(any_byte(random));
        if (exclude_leads && (b == kTelemetryLead || b == kUptimeLead))
            continue;
        noise.push_back(b);
    }
    return Send(std::move(noise));
}

// A keep beyond the frame's length sends the whole frame, and 0 adds nothing.
Script& Script::Cut(const Bytes& frame, std::size_t keep)
{
    Bytes cut(std::min(keep, frame.size()));
    std::copy_n(frame.begin(), cut.size(), cut.begin());
    return Send(std::move(cut));
}

// Pauses leave no trace in the result.
Bytes Script::Flatten() const
{
    Bytes all;
    for (const Step& step : steps_)
        all.insert(all.end(), step.bytes.begin(), step.bytes.end());
    return all;
}

} // namespace phtsim
