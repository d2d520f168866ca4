// Fetching one image from the PHT without a window: the request, the answer,
// the block cycles with their check byte and acknowledgement, and the block
// map beside the file. What a window adds (the file dialog, the progress
// dialog, its message pump) comes in through CImageFetchObserver.
#pragma once

#include "text.h"
#include "win_types.h"

#include <QString>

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

// What one fetch did, for the box at its end.
struct ImageTransferOutcome {
    ImageTransferEnd nEnd = IMAGE_END_NONE;
    CString strFile; // the image file written, with its folder
    int nStored = 0; // blocks the file holds, from this download and those before
    // Blocks this download did not get: after every cycle ran, all not
    // received good; after an early end, those the PHT had gone past.
    int nLost = 0;
    // Downloads that delivered the file's blocks: 1 for a file of its own,
    // more when this one added to a file holding the image's earlier ones.
    int nDownloads = 0;
    // Why no cycle ran, or how they ended, as a sentence; empty when whole.
    CString strWhy;
    bool bRefused = false; // the PHT answered the request with the no-image byte
};

// What the fetch asks of whoever runs it. Every call comes on the fetching
// thread; the defaults are those of a fetch nobody watches.
class CImageFetchObserver {
public:
    virtual ~CImageFetchObserver() = default;
    // The file to write, once the PHT has taken the request; strFile holds
    // the file given to the fetch, if any. False: no image (cancelled).
    virtual bool ChooseFile(CString& strFile) { return !strFile.IsEmpty(); }
    // The block cycles begin and end; progress comes between.
    virtual void CyclesBegin() {}
    virtual void CyclesEnd() {}
    // A good block came: stored, or one the file already held.
    virtual void BlockStored() {}
    // Blocks the PHT has gone past, those of them lost, and the seconds left
    // at the line's pace.
    virtual void Progress(int /*nPassed*/, int /*nLost*/, int /*nSecondsLeft*/) {}
    // Any other word on the progress ("Ending the transfer...").
    virtual void Note(LPCSTR /*lpszText*/) {}
    // Asked at every cycle boundary; true ends the cycles as a cancel.
    virtual bool CancelRequested() { return false; }
    // Called once a cycle, and often while the PHT is put back to telemetry:
    // the rest of the program runs here (a window's messages, a loop's timers).
    virtual void LetTheRestRun() {}
    // An expected end of an unattended fetch (the PHT silent or refusing, the
    // line lost, the file refused or unwritable, a cancel), as a sentence, in
    // place of a box.
    virtual void Report(const CString& /*strSentence*/) {}
    // The callsign the block map records; empty for none.
    virtual QString CallSign() { return {}; }
    // Told of every cycle (a live view); null for none.
    virtual nobrel::image::TransferListener* Listener() { return nullptr; }
};

// How a fetch runs. A file that already holds a download of the same image
// (its block map says so) keeps its blocks: the new download adds those it
// lacks. Any other file is replaced when the observer chose it (its dialog
// has asked), and refused, left as it is, when it was given.
struct ImageFetchRequest {
    int nImage = 0;
    CString strFile; // empty: the observer chooses it
    // No box for an expected outcome: the observer's Report says it.
    bool bUnattended = false;
};

// Stops the reader, asks the PHT for the image, runs up to 1452 block cycles
// into the file, and gives the line back its settings and the reader (posting
// to hReaderTarget) on every exit; a line lost during the cycles goes to the
// core's reconnect. TRUE when at least one block was stored and the file
// kept it. The outcome (may be null) says how the cycles ended.
BOOL FetchImage(CStationCore& core, HWND__* hReaderTarget, const ImageFetchRequest& request,
                CImageFetchObserver& observer, ImageTransferOutcome* pOutcome = nullptr);

// The fetch nobody watches, into strFile: no box for an expected outcome,
// each reported to the observer as a sentence (and kept in the outcome).
BOOL FetchImageUnattended(CStationCore& core, HWND__* hReaderTarget, int nImage, const CString& strFile,
                          CImageFetchObserver& observer, ImageTransferOutcome* pOutcome = nullptr);
