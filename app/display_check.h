// Whether the window has anywhere to appear, asked before Qt would abort on
// a machine without a display.
#pragma once

namespace nobrel::app {

// A display in the environment (DISPLAY, WAYLAND_DISPLAY), or a Qt platform
// the user chose (QT_QPA_PLATFORM, -platform), which may need none.
bool DisplayNamed(int argc, char** argv);

// The one sentence said instead of starting the window.
inline constexpr const char* kNoDisplayText =
    "nobrel: there is no display for the window (DISPLAY is not set): run it in a desktop session or "
    "under Xvfb (xvfb-run -a nobrel), or run the station without a window: nobrel --headless\n";

} // namespace nobrel::app
