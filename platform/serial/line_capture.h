// Capture of the line: every chunk the port layer pulls from a device, with
// the time it arrived, for decoding a pass again later (phtsim --replay).
//
// The capture file is text, each line ended by "\n":
//
//   nobrel-capture 1
//   start 2026-12-22T03:14:05.123456Z
//   0 23 55000000000000000000003031323a30343a33333a353100
//   250113 5 0502000ab4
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
#include <memory>
#include <string>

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

// A capture file in the format above.
class LineCaptureFile final : public LineCapture {
public:
    // Creates or empties a regular file and writes the first line; null
    // (with errno set) when the path is no regular file or cannot be written.
    static std::shared_ptr<LineCaptureFile> Create(const std::string& path);
    ~LineCaptureFile() override;
    LineCaptureFile(const LineCaptureFile&) = delete;
    LineCaptureFile& operator=(const LineCaptureFile&) = delete;

    void OnReceived(const BYTE* data, std::size_t size, std::chrono::steady_clock::time_point arrived) override;
    // Writes what is left and closes the file; chunks after it are dropped.
    void Close();
    // A write failed (disk full, file system gone): the capture stopped there.
    bool Failed() const;

private:
    struct State;
    explicit LineCaptureFile(int fd);
    std::unique_ptr<State> m_state;
};

} // namespace nobrel::platform

// For the station's command line and menu: ends any capture running, then
// captures the line into path (emptied first); false, and nothing captured,
// when it cannot be created.
bool StartLineCapture(const CString& path);
// Ends the capture, its file written out and closed.
void StopLineCapture();
bool LineCaptureActive();
