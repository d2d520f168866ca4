// nobrel --view FILE: the image viewer alone, without the station.
// nobrel --export-png FILE.RAW OUT.png [--width N]: the viewer's PNG export
// without any window, for scripts and the unattended station.
#pragma once

#include <optional>

class CNobrelCommandLineInfo;

#include "win_types.h"

namespace nobrel::app {

// The command line again, strictly, now that Qt has taken its own arguments.
void ParseAfterQt(CNobrelCommandLineInfo& info);
// The station's resources and settings file, for a run without the station.
void UseStationSettings(BOOL bHeadless);

// The program's exit code when the command line (read once before Qt, as
// main() does) asks for one of the two, else nullopt.
std::optional<int> RunImageOptions(const CNobrelCommandLineInfo& early, int argc, char** argv);

} // namespace nobrel::app
