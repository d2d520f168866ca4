// The window's side of fetching images by itself: the station's fetch
// (image_autofetch.h) run from the main window's one-second timer, never
// while a dialog of the user's is open. While it runs the main window takes
// no input (as under a transfer's progress dialog) and cannot close, the
// status bar's message pane says "fetching image 2: block 540 of 1452", and
// the window's messages are handled once a cycle; what was fetched is said
// there afterwards.
#pragma once

#include "image_autofetch.h"

class CFrameWnd;
class CNobrelDoc;

class CAutoFetchWindow {
public:
    // Reads [Image]; what stands in the way of fetching is said in a box.
    CAutoFetchWindow(CFrameWnd& frame, CNobrelDoc& doc);

    // From the frame's once-a-second timer; nothing while a fetch runs.
    void Tick();
    bool Running() const { return m_fetch.Running(); }

private:
    void Show(const std::string& strText);

    CFrameWnd& m_frame;
    CNobrelDoc& m_doc;
    CImageAutoFetch m_fetch;
    BOOL m_bWasEnabled = TRUE;
};
