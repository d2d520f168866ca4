// Where the satellite stands for the station now: in a pass (with its look
// angles and the pass's LOS) or between passes (with the next one), and the
// sentences the operator reads about it.
#pragma once

#include "passes.h"

#include <QString>

#include <optional>

namespace nobrel::orbit {

struct PassState {
    bool inPass = false;
    std::optional<Pass> pass; // the pass under way, else the next one in the search's days
    LookAngles look;          // now
    QString error;            // the model gave up (no look, maybe no pass)
};

// Looks ahead `days` for the next pass when none is under way.
// The pass under way at now, else the next one, of passes in time order.
void SetPassAt(const std::vector<Pass>& passes, double nowUnix, PassState& state);

PassState PassStateAt(const Sgp4& model, const Site& site, double nowUnix, double minElevationDeg, double days = 2);

// "6:12" under an hour, "1:12:05" from an hour on; negative counts as 0.
QString FormatCountdown(double seconds);

// "in pass: elevation 34.2°, azimuth 211°, range 1,240 km, LOS in 6:12", or
// "next pass 14:32:10Z (in 1:12:05), max 47°", or "no pass in the next 2 days".
QString PassStateText(const PassState& state, double nowUnix);

} // namespace nobrel::orbit
