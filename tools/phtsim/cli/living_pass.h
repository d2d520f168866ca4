// The pass that phtsim plays without a script, until a signal ends it.
#pragma once

#include "options.h"
#include "replug.h"

#include <csignal>

namespace phtsim::cli {

// `stop_signals` must be blocked in every thread; returns once one is pending.
void PlayLivingPass(ReplugLine& line, const Options& options, const sigset_t& stop_signals);

} // namespace phtsim::cli
