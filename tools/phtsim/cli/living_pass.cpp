/*
 * Plays telemetry on the line from a single loop until a stop signal comes. Each turn reads the
 * clock once, updates horizon and line, advances the satellite, tells image news, plays the frames
 * that are due and sleeps until the nearest deadline. That sleep is also where signals are taken,
 * so every turn must reach it.
 */
#include "living_pass.h"

#include "line_noise.h"
#include "satellite_model.h"

#include <cerrno>
#include <ctime>
#include <iostream>
#include <random>

namespace phtsim::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Telemetry that nobody reads must not pile up without end.
constexpr std::size_t kMaxBacklog = 512;

// Waits until the deadline; false when a stop signal came first.
bool SleepUntil(Clock::time_point deadline, const sigset_t& stop_signals)
{
    // A deadline already past gives a zero timeout, which still polls for a signal, so a loop
    // running behind can be stopped.
    const auto wait = std::max(Clock::duration::zero(), deadline - Clock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    const timespec timeout{static_cast<std::time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    const int signal = ::sigtimedwait(&stop_signals, nullptr, &timeout);
    // EAGAIN is the timeout and EINTR an early wake, after which the loop works out its deadlines
    // anew. Any other failure ends the pass like a signal.
    return signal < 0 && (errno == EAGAIN || errno == EINTR);
}

// Tells on standard error how the image exchanges go.
class ExchangeReporter {
public:
    // The counters only tell news by their growth since the last call. Acceptance is looked at
    // first, so an image accepted and completed between two calls still gets its own starting
    // point: 100 blocks before and 140 now make 40.
    void Report(const ExchangeStats& now)
    {
        const int number = now.last_number.value_or(0);
        if (now.accepted > last_.accepted) {
            std::cerr << "phtsim: sending image " << number << '\n';
            at_accept_ = last_; // no block of this image had gone out then
        }
        if (now.refused > last_.refused)
            std::cerr << "phtsim: refused image " << number << '\n';
        if (now.cancelled > last_.cancelled)
            std::cerr << "phtsim: the station cancelled its request\n";
        if (now.completed > last_.completed)
            std::cerr << "phtsim: image " << number << " sent, " << now.blocks_sent - at_accept_.blocks_sent
                      << " blocks on the line, " << now.given_up - at_accept_.given_up << " given up\n";
        last_ = now;
    }

private:
    ExchangeStats last_;
    ExchangeStats at_accept_;
};

} // namespace

void PlayLivingPass(ReplugLine& line, const Options& options, const sigset_t& stop_signals, const FlyingSky* sky)
{
    const std::uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    SatelliteModel satellite(seed, static_cast<std::uint8_t>(line.Current().Images().Count()));
    // A different seed keeps the noise from drawing the same numbers as the satellite, while one
    // --seed still repeats both.
    LineNoise noise(options.noise, seed ^ 0x9E3779B9u);
    ExchangeReporter reporter;
    const Terminal* reported = &line.Current();

    const auto start = Clock::now();
    const auto frame_interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rate));
    auto next_frame = start;
    auto next_uptime = start;
    // With a sky this starts false, so a satellite already up is announced as AOS on the first
    // turn.
    bool heard = !sky;
    for (;;) {
        const auto now = Clock::now();
        if (sky && sky->AboveHorizon(std::chrono::duration<double>(now - start).count()) != heard) {
            heard = !heard;
            std::cerr << (heard ? "phtsim: AOS, the satellite is heard\n" : "phtsim: LOS, the satellite is silent\n");
        }
        line.Tick(now);
        Terminal& terminal = line.Current();
        if (&terminal != reported) { // a replugged line: its exchanges count from nothing
            reporter = ExchangeReporter();
            reported = &terminal;
        }
        satellite.Advance(std::chrono::duration<double>(now - start).count());
        reporter.Report(terminal.Stats());
        // A frame that falls due while this is false is dropped, not kept for later.
        const bool may_send =
            heard && line.Plugged() && !terminal.ExchangeActive() && terminal.PendingBytes() < kMaxBacklog;
        if (now >= next_uptime) {
            if (may_send)
                terminal.Play(noise.Carry(UptimeFrame(satellite.Uptime())));
            // Fixed steps make up for missed seconds in later turns, whereas the step for
            // telemetry below drops a long delay: at 4 frames a second, a stall of two seconds
            // brings a few quick frames, not eight.
            next_uptime += std::chrono::seconds(1);
        }
        if (now >= next_frame) {
            if (may_send)
                terminal.Play(noise.Carry(satellite.NextFrame()));
            next_frame = std::max(next_frame + frame_interval, now - frame_interval);
        }
        // Wake at least a few times a second so exchange news is told promptly.
        auto deadline = std::min({next_frame, next_uptime, now + std::chrono::milliseconds(250)});
        if (const auto change = line.NextChange())
            deadline = std::min(deadline, *change);
        if (!SleepUntil(deadline, stop_signals))
            return;
    }
}

} // namespace phtsim::cli
