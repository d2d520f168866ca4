// The window's side of fetching images by itself: the station's fetch
// (image_autofetch.h) run from the main window's one-second timer, never
// while a dialog of the user's is open. While it runs the main window takes
// no input and cannot close, a progress dialog shows the blocks and offers
// Cancel (which also ends fetching for the pass), the status bar's message
// pane says "fetching image 2: block 540 of 1452", and the window's messages
// are handled once a cycle; what was fetched is said there afterwards.
#pragma once

#include "image_autofetch.h"
#include "image_progress_dlg.h"

#include <memory>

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
    void Running(bool bRunning);

    CFrameWnd& m_frame;
    CNobrelDoc& m_doc;
    CImageAutoFetch m_fetch;
    BOOL m_bWasEnabled = TRUE;
    std::unique_ptr<CImageProgressDlg> m_pProgress; // while a fetch runs
};
