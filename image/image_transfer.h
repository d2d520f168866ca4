// Sizes of the image exchange with the PHT.
#pragma once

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
