// Fetching one image under the window: the file dialog, the progress dialog
// and its message pump around the window-free fetch (image_fetch.h).
#pragma once

#include "image_fetch.h"

// Stops the reader, asks the PHT for the image, runs up to 1452 block cycles
// into the file the user chooses while the progress dialog shows, and gives
// the line back its settings and the reader (posting to hReaderTarget) on
// every exit; a line lost during the cycles goes to the core's reconnect.
// TRUE when at least one block was stored and the file kept it. The
// listener (may be null) is told of every cycle; the outcome (may be null)
// says how the cycles ended.
BOOL RetrieveImage(CStationCore& core, HWND__* hReaderTarget, int nImage, nobrel::image::TransferListener* pListener,
                   ImageTransferOutcome* pOutcome = nullptr);

// The same into strFile, with no file dialog: filling an earlier download's
// holes, or a fetch nobody asked for.
BOOL RetrieveImageInto(CStationCore& core, HWND__* hReaderTarget, int nImage, const CString& strFile,
                       nobrel::image::TransferListener* pListener, ImageTransferOutcome* pOutcome = nullptr);
