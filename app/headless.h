// The unattended station (--headless): the same application, document,
// frame and view, on Qt's offscreen platform. Nothing waits for a person:
// message boxes go to standard error as "caption: text", a modal dialog or
// file dialog is cancelled as it opens (so the start-up log question keeps
// Default.tlm, or --log gave the file), and a status line goes to standard
// output every so often and once more when a signal ends the program.
#pragma once

#include "clock.h"
#include "win_types.h"

#include <string>
#include <vector>

class CNobrelDoc;

namespace nobrel::app {

constexpr int kDefaultStatusSeconds = 60;

// Before the QApplication exists: the offscreen platform, unless the user
// chose one (QT_QPA_PLATFORM set and not empty).
void UseOffscreenPlatform();

// Once the QApplication exists and before the document is built.
void BeginHeadless(int nStatusSeconds);

// Whether BeginHeadless ran: no window is seen, so none has a place to keep.
bool IsHeadless();

// "nobrel: " and the fields, a comma and a space between them.
std::string StatusLine(const std::vector<std::string>& fields);
// "1234 frames" (decoded), "last update 2026-12-22T03:14:05Z" (of the log, in
// UTC; "none" before the first line), "812 log lines", then the line's
// state and counters (LinkStatusFields), then, while sharing is enabled,
// its state and counts (SharingStatusFields). Without a document, the first
// three with nothing counted.
std::vector<std::string> StatusFields(const CNobrelDoc* pDoc);

} // namespace nobrel::app
