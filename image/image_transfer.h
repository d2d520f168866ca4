// Fetching one image from the PHT, and the sizes of the exchange.
#pragma once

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

// Stops the reader, asks the PHT for the image, runs up to 1452 block cycles
// into the file the user chooses while the progress dialog shows, and gives
// the line back its settings and the reader (posting to hReaderTarget) on
// every exit. TRUE when at least one block was stored and the file kept it.
// The listener (may be null) is told of every cycle.
BOOL RetrieveImage(CStationCore& core, HWND__* hReaderTarget, int nImage, nobrel::image::TransferListener* pListener);
