// Fetching one image from the PHT, and the sizes of the exchange.
#pragma once

#include "text.h"
#include "win_types.h"

class CStationCore;
struct HWND__;
namespace nobrel::image {
class TransferListener;
}

constexpr int IMAGE_BLOCK_DATA = 256;
constexpr int IMAGE_BLOCK_SIZE = IMAGE_BLOCK_DATA + 1; // data and check byte
constexpr int IMAGE_BLOCKS = 1452;
constexpr int IMAGE_BUFFER_SIZE = 768;
constexpr unsigned char IMAGE_REQUEST = 'D';
constexpr unsigned char IMAGE_NONE = 0xFF; // no image: the user cancelled, or the PHT refuses
constexpr unsigned char IMAGE_ACK = 0x00;
constexpr unsigned char IMAGE_NAK = 0x20;

// The program is ending (a signal): a running transfer ends its block cycles
// at the next cycle boundary, acknowledging nothing more, and so does any
// transfer started later. Safe to call from a signal handler.
void RequestImageTransferStop();

// How a transfer's block cycles ended.
enum ImageTransferEnd {
    IMAGE_END_NONE,      // no block cycle ran (file choice cancelled, PHT silent or refusing)
    IMAGE_END_WHOLE,     // every cycle ran
    IMAGE_END_CANCELLED, // the user's Cancel, or the program ending
    IMAGE_END_LINE_LOST, // the device went away during the cycles
};

// What one call of RetrieveImage did, for the box at its end.
struct ImageTransferOutcome {
    ImageTransferEnd nEnd = IMAGE_END_NONE;
    CString strFile; // the image file written, with its folder
    int nStored = 0; // blocks stored
    // Blocks missing from the file: after every cycle ran, all not stored;
    // after an early end, those the PHT had gone past without one stored.
    int nLost = 0;
};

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
