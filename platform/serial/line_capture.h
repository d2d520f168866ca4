// Capture of the line: every chunk the port layer pulls from a device, with
// the time it arrived, for decoding a pass again later (phtsim --replay).
//
// The capture file is text, each line ended by "\n":
//
//   nobrel-capture 1
//   start 2026-12-22T03:14:05.123456Z
//   0 23 550000000000000000003031323a30343a33333a353100
//   250113 8 05050002fd1c0000
//
// The first line names the format and its version. "start" is the UTC
// wall-clock time of the first chunk; it comes with that chunk, so a capture
// that saw no byte holds the first line only. Then one line per chunk, in
// arrival order: microseconds since the first chunk (steady clock, never
// decreasing), the byte count (1 to 65536), and the bytes as two lowercase
// hex digits each. Lines beginning with '#' are comments.
//
// One capture serves every port of the process, so it goes on across a
// close and re-open of the port. The file is written by a thread of its own
// (at least once a second, and at the end), never by the reading thread.
#pragma once

#include "../framework/text.h"
#include "../framework/win_types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace nobrel::platform {

class LineCapture {
public:
    virtual ~LineCapture() = default;
    // On the reading thread, under the port's read lock: must not block.
    virtual void OnReceived(const BYTE* data, std::size_t size, std::chrono::steady_clock::time_point arrived) = 0;
};

// The sink for the bytes every port receives from now on; null ends capturing.
void SetLineCapture(std::shared_ptr<LineCapture> capture);
std::shared_ptr<LineCapture> GetLineCapture();
// The port layer's hook for a chunk just read from a device; next to nothing
// when no capture is set.
void CaptureReceived(const BYTE* data, std::size_t size);

// The write call a capture file makes; a test puts in one that writes short or fails.
using CaptureWriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
// Sets aside room in the file for length bytes at offset, its length left as
// it is; 0, or the error number (ENOSPC: no room). A test puts in one for a
// disk it fills.
using CaptureReserveFunction = std::function<int(int fd, off_t offset, off_t length)>;
int ReserveCaptureRoom(int fd, off_t offset, off_t length);

struct CaptureFileOptions {
    CaptureWriteFunction write = ::write;
    CaptureReserveFunction reserve = ReserveCaptureRoom;
    // Past this much waiting to be written, it is dropped.
    std::size_t maxPending = 64u << 20;
    // What has come is written at least this often (and soon after much has come).
    std::chrono::milliseconds writeInterval{1000};
    // Called when a write fails after the last one went in (a full disk), once
    // for each such spell, and when all that waited went in after such a
    // spell; on the file's writer thread (in Create for the first line); must
    // not block.
    std::function<void()> onWriteFailure;
    std::function<void()> onWriteResumed;
};

enum class CaptureRefusal { None, CannotCreate, NotACapture };

// A capture file in the format above. It only ever holds whole lines, and a
// reader never sees part of one: room for them is set aside before they are
// written, and only the whole lines that have room are. Where the file system
// cannot set room aside, a write that fails or stays short is cut back after
// its last whole line. What was not written waits, in order before what comes
// later, for the next try a write interval later. Past maxPending waiting the
// chunks are dropped and a comment line marks the gap; the first line and the
// start line are kept.
class LineCaptureFile final : public LineCapture {
public:
    // Creates the file, or takes an existing regular file that is empty or
    // holds a capture (begins with "nobrel-capture"): empties it and writes
    // the first line, or leaves it waiting like any line when the disk is
    // full. Null otherwise, the file left as it was, with the reason in
    // *pRefusal: no regular file (a FIFO, opened without blocking, or a
    // device), unwritable, or some other file (NotACapture).
    static std::shared_ptr<LineCaptureFile> Create(const std::string& path, CaptureFileOptions options = {},
                                                   CaptureRefusal* pRefusal = nullptr);
    ~LineCaptureFile() override;
    LineCaptureFile(const LineCaptureFile&) = delete;
    LineCaptureFile& operator=(const LineCaptureFile&) = delete;

    void OnReceived(const BYTE* data, std::size_t size, std::chrono::steady_clock::time_point arrived) override;
    // Writes what is left and closes the file; chunks after it are dropped.
    void Close();
    // The last write failed: what it did not take waits for the next.
    bool Failing() const;
    // The file is this one (device and inode).
    bool Is(dev_t device, ino_t inode) const;

private:
    struct State;
    LineCaptureFile(int fd, CaptureFileOptions options, const struct stat& info);
    std::unique_ptr<State> m_state;
};

} // namespace nobrel::platform

// For the station's command line and menu: ends any capture running, then
// captures the line into path (emptied first); nothing is captured when it
// is refused. A write that fails (a full disk, also at the start) is told
// once in a message box, shown by the GUI thread without holding the
// capture; the capture goes on when the file takes it again, and says so.
nobrel::platform::CaptureRefusal StartLineCapture(const CString& path);
// Ends the capture, its file written out and closed.
void StopLineCapture();
bool LineCaptureActive();
// The running capture writes this file (same device and inode): the
// telemetry log never writes into it.
bool IsLineCaptureFile(dev_t device, ino_t inode);
