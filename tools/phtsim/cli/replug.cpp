/*
 * Keeps a terminal whose line drops and returns on a schedule. Two deadlines alternate and at most
 * one is set: reaching pull_at_ swaps in an unlinked terminal and sets back_at_, and reaching
 * back_at_ gives that terminal the link and sets pull_at_ again. The swap happens at the pull, so
 * Current() has a terminal to return while the line is away. Nothing moves unless Tick is called,
 * and NextChange tells the caller when.
 */
#include "replug.h"

#include "line_noise.h"

#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>
#include <utility>

namespace phtsim::cli {
namespace {

constexpr double kDefaultAway = 2.0;

ReplugLine::Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<ReplugLine::Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

std::unique_ptr<Terminal> MakeTerminal(const Options& options, bool linked)
{
    auto terminal = std::make_unique<Terminal>();
    if (options.link && linked)
        terminal->Link(*options.link);
    terminal->SetImages(options.images ? ImageStore::FromFolder(*options.images) : ImageStore::Generated(4));
    ExchangeOptions exchange;
    exchange.line_rate = options.line_rate;
    exchange.faults = ImageNoise(options.noise, options.seed ? *options.seed : std::random_device{}());
    terminal->SetExchange(exchange);
    return terminal;
}

ReplugLine::ReplugLine(const Options& options) : options_(options), current_(MakeTerminal(options))
{
    // Without --replug neither deadline is ever set, so Tick does nothing.
    if (options_.replug)
        pull_at_ = Clock::now() + Seconds(*options_.replug);
}

void ReplugLine::Tick(Clock::time_point now)
{
    if (pull_at_ && now >= *pull_at_) {
        // The next device exists before the old one goes, so it is another one.
        std::unique_ptr<Terminal> pulled = std::exchange(current_, MakeTerminal(options_, /*linked*/ false));
        std::error_code error;
        // The error_code form does not throw, so a failed removal cannot stop the pull halfway.
        std::filesystem::remove(*options_.link, error);
        pulled->CloseLine();
        const double away = options_.away.value_or(kDefaultAway);
        std::cerr << "phtsim: line pulled, back in " << away << " s\n";
        pull_at_.reset();
        // Both deadlines count from now, so a late Tick shifts the schedule: with --replug 10 and
        // 2 s away, pulls come at 10 and 22.
        back_at_ = now + Seconds(away);
    } else if (back_at_ && now >= *back_at_) {
        current_->Link(*options_.link);
        std::cerr << "phtsim: line back at " << options_.link->string() << " (" << current_->SlavePath() << ")\n";
        back_at_.reset();
        pull_at_ = now + Seconds(*options_.replug);
    }
}

std::optional<ReplugLine::Clock::time_point> ReplugLine::NextChange() const
{
    return back_at_ ? back_at_ : pull_at_;
}

} // namespace phtsim::cli
