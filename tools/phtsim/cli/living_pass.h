// The pass that phtsim plays without a script, until a signal ends it.
#pragma once

#include "flying_sky.h"
#include "options.h"
#include "replug.h"

#include <csignal>

namespace phtsim::cli {

// `stop_signals` must be blocked in every thread; returns once one is pending.
// With a sky, the satellite is heard only while it is above the horizon.
void PlayLivingPass(ReplugLine& line, const Options& options, const sigset_t& stop_signals,
                    const FlyingSky* sky = nullptr);

} // namespace phtsim::cli
