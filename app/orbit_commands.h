// nobrel --passes and nobrel --ephemeris: the orbit library's tables on
// standard output, without a window, a display or the station.
#pragma once

#include <optional>

class CNobrelCommandLineInfo;

namespace nobrel::app {

// The program's exit code when the command line asks for a table, else
// nullopt: 0 with the table; 1 with the reason on standard error when there
// are no usable elements or place (or the model gives up before the end).
std::optional<int> RunOrbitCommand(const CNobrelCommandLineInfo& info);

} // namespace nobrel::app
