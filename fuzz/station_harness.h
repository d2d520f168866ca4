// What the station fuzzers share, built once in LLVMFuzzerInitialize: a
// QApplication offscreen, the one application object on a settings folder of
// its own, a main window that takes the reader's hand-offs as the view does,
// captured message boxes and one station core. Each input gives the core a
// scripted port of its own.
#pragma once

#include "core_inside.h"
#include "scripted_port.h"
#include "station_core.h"

#include <memory>
#include <string>
#include <vector>

namespace nobrel::fuzz {

struct Handoff {
    UINT message;
    std::vector<BYTE> bytes;
    bool operator==(const Handoff&) const = default;
};

// Builds everything on the first call; the test clock runs at `clockRate`.
void InitStation(int* argc, char*** argv, double clockRate);
CStationCore& Doc();
// Where the reader posts: the stand-in for the main window.
HWND MainWindow();
// A scratch folder that lives as long as the process.
std::string ScratchPath(const std::string& name);

// The hand-offs the main window took since the last call.
std::vector<Handoff> TakeHandoffs();
// The texts of the message boxes shown since the last call.
std::vector<std::string> TakeBoxes();
// GUI events, briefly.
void PumpEvents();

// The document on a fresh scripted line; the port closes with the object.
class ScriptedStation {
public:
    ScriptedStation();
    ~ScriptedStation();
    ScriptedStation(const ScriptedStation&) = delete;
    ScriptedStation& operator=(const ScriptedStation&) = delete;

    nobrel::platform::ScriptedLine& Line() { return *m_line; }
    // Stops the reader and dies if that does not end promptly.
    void StopReader();

private:
    std::shared_ptr<nobrel::platform::ScriptedLine> m_line;
};

} // namespace nobrel::fuzz
