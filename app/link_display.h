// What the window and the unattended station show of the line: rows for
// the Health panel's Link section, the status pane and its tooltip, and the
// fields of the headless status line. Each is a list, so that more rows and
// fields can join them.
#pragma once

#include "station_link.h"

#include <string>
#include <vector>

struct CLinkRow {
    std::string strLabel;
    std::string strValue;
};

// Port, state, why (while not open), the silence the sky explains ("Quiet")
// or an alarm ("Alarm") when there is one (QuietText), the counters and the last frame's UTC
// time (its time of day alone while that is today).
std::vector<CLinkRow> LinkRows(const CStationLink& link);
// The full port name, its state and why.
std::string LinkTip(const CStationLink& link);
// "line ttyUSB0 open", the QuietText when there is one, "310 uptime frames", "3 stray bytes", ...
std::vector<std::string> LinkStatusFields(const CStationLink& link);
