// phtsim --replug: the line drops now and then and comes back at the same
// link path, as a USB adapter pulled out and plugged in again does. The
// station's side hangs up, the link goes; after the time away a new
// pseudo-terminal (another /dev/pts number, as a replugged adapter may come
// back as another ttyUSB) is behind the link again. The pass plays on
// meanwhile: what it sends while the line is away is lost.
#pragma once

#include "options.h"
#include "phtsim/terminal.h"

#include <chrono>
#include <memory>
#include <optional>

namespace phtsim::cli {

// A terminal set up as the options say: images, exchange, the link.
std::unique_ptr<Terminal> MakeTerminal(const Options& options, bool linked = true);

class ReplugLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReplugLine(const Options& options);

    // The terminal the pass plays to; while the line is away, the one to come.
    Terminal& Current() { return *current_; }
    bool Plugged() const { return !back_at_; }
    // Pulls or plugs in when it is time, telling so on standard error.
    void Tick(Clock::time_point now);
    // When Tick has something to do next; nothing without --replug.
    std::optional<Clock::time_point> NextChange() const;

private:
    const Options& options_;
    std::unique_ptr<Terminal> current_;
    std::optional<Clock::time_point> pull_at_;
    std::optional<Clock::time_point> back_at_;
};

} // namespace phtsim::cli
