// The line capture: the process-wide sink and the capture file.
#include "line_capture.h"

#include "../framework/messages.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <thread>

namespace nobrel::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMaxRecordBytes = 65536;
// The writer is woken early once this much waits, so a fast line never piles up a second's worth.
constexpr std::size_t kEarlyWrite = 1 << 20;
constexpr char kGapNote[] = "# chunks lost here: the capture file could not be written\n";
constexpr char kFormatWord[] = "nobrel-capture";
constexpr std::string_view kFirstLine = "nobrel-capture 1\n";

struct Registry {
    std::mutex lock;
    std::shared_ptr<LineCapture> capture;
    std::atomic<bool> active{false};
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Writes as much of the text as the file takes; how much that was.
std::size_t WriteSome(int fd, std::string_view text, const CaptureWriteFunction& write)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void CutTo(int fd, off_t length)
{
    while (::ftruncate(fd, length) != 0 && errno == EINTR) {
    }
    ::lseek(fd, length, SEEK_SET);
}

// An existing file the capture may empty: an empty one, or a capture.
bool MayEmpty(int fd, const struct stat& info)
{
    if (info.st_size == 0)
        return true;
    char head[sizeof kFormatWord - 1];
    return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, kFormatWord, sizeof head) == 0;
}

std::string StartLine(SteadyClock::time_point arrived)
{
    const auto wall = std::chrono::system_clock::now() -
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(SteadyClock::now() - arrived);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(us / 1'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "start %Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%06lldZ\n", static_cast<long long>(us % 1'000'000));
    return text;
}

void AppendRecord(std::string& out, long long us, const BYTE* data, std::size_t size)
{
    static const char kHex[] = "0123456789abcdef";
    char head[48];
    const int n = std::snprintf(head, sizeof head, "%lld %zu ", us, size);
    out.append(head, static_cast<std::size_t>(n));
    const std::size_t at = out.size();
    out.resize(at + 2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        out[at + 2 * i] = kHex[data[i] >> 4];
        out[at + 2 * i + 1] = kHex[data[i] & 0xF];
    }
    out += '\n';
}

} // namespace

int ReserveCaptureRoom(int fd, off_t offset, off_t length)
{
    int result = 0;
    while ((result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length)) != 0 && errno == EINTR) {
    }
    return result == 0 ? 0 : errno;
}

void SetLineCapture(std::shared_ptr<LineCapture> capture)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    registry.active.store(capture != nullptr);
    registry.capture = std::move(capture);
}

std::shared_ptr<LineCapture> GetLineCapture()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    return registry.capture;
}

void CaptureReceived(const BYTE* data, std::size_t size)
{
    if (size == 0 || !TheRegistry().active.load(std::memory_order_relaxed))
        return;
    const SteadyClock::time_point arrived = SteadyClock::now();
    if (const std::shared_ptr<LineCapture> capture = GetLineCapture())
        capture->OnReceived(data, size, arrived);
}

struct LineCaptureFile::State {
    State(int file, CaptureFileOptions o, const struct stat& info)
        : fd(file), options(std::move(o)), device(info.st_dev), inode(info.st_ino)
    {
    }

    const int fd;
    const CaptureFileOptions options;
    const dev_t device;
    const ino_t inode;
    // The writer's alone: the file's length (whole lines only, the first line
    // in it once it is not 0) and whether the start line is in it.
    off_t written = 0;
    bool startInFile = false;
    std::mutex lock; // everything below but the thread
    std::condition_variable wake;
    std::string startLine; // set with the first chunk
    std::string pending;   // whole chunk lines not yet in the file
    SteadyClock::time_point first;
    bool closing = false;
    bool failing = false;
    std::thread writer;

    // Whether the file has room for size more bytes; yes where it cannot say.
    bool HasRoom(std::size_t size) const
    {
        const int error = options.reserve(fd, written, static_cast<off_t>(size));
        return error != ENOSPC && error != EDQUOT && error != EFBIG;
    }

    // How much of the text, in whole lines from its start, the file has room for.
    std::size_t Room(std::string_view text) const
    {
        if (HasRoom(text.size()))
            return text.size();
        // Halving the lines in doubt: [from, to) holds the starts of the lines not yet
        // known to fit or not; those before from fit, the one at to does not.
        std::size_t from = 0;
        std::size_t to = text.size() < 2 ? 0 : text.rfind('\n', text.size() - 2) + 1;
        while (from < to) {
            const std::size_t at = from + (to - from) / 2;
            const std::size_t end = text.find('\n', at) + 1;
            if (HasRoom(end))
                from = end;
            else
                to = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
        }
        return from;
    }

    // Writes the whole lines of the text that have room; how much went in.
    // After a write that failed all the same, the file is cut back to the
    // end of the last whole line.
    std::size_t WriteLines(std::string_view text)
    {
        if (text.empty())
            return 0;
        const std::size_t room = Room(text);
        std::size_t done = WriteSome(fd, text.substr(0, room), options.write);
        if (done < room) {
            const std::size_t end = done == 0 ? std::string_view::npos : text.rfind('\n', done - 1);
            done = end == std::string_view::npos ? 0 : end + 1;
            CutTo(fd, written + static_cast<off_t>(done));
        }
        written += static_cast<off_t>(done);
        return done;
    }

    // One try at all that waits, the first and start lines before the
    // chunks; what does not go in waits for the next. The start of a
    // failing spell is told, and its end.
    void WriteWaiting(std::unique_lock<std::mutex>& guard)
    {
        std::string out(written == 0 ? kFirstLine : std::string_view());
        const bool withStart = !startInFile && !startLine.empty();
        if (withStart)
            out += startLine;
        const std::size_t kept = out.size(); // never dropped, so kept out of pending
        out += pending;
        pending.clear();
        guard.unlock();
        const std::size_t done = WriteLines(out);
        guard.lock();
        startInFile = startInFile || (withStart && done >= kept);
        const bool ok = done == out.size();
        if (!ok)
            pending.insert(0, out, std::max(done, kept)); // before what came meanwhile
        const bool tell = ok == failing;
        failing = !ok;
        const std::function<void()>& told = ok ? options.onWriteResumed : options.onWriteFailure;
        if (tell && told) {
            guard.unlock();
            told();
            guard.lock();
        }
    }

    void Run()
    {
        std::unique_lock guard(lock);
        for (;;) {
            // While failing, one try an interval: a full disk is not hammered.
            wake.wait_for(guard, options.writeInterval,
                          [this] { return closing || (!failing && pending.size() >= kEarlyWrite); });
            // Nothing is added once closing is set, so the round that saw it writes the last of it.
            const bool last = closing;
            WriteWaiting(guard);
            if (last)
                return;
        }
    }
};

LineCaptureFile::LineCaptureFile(int fd, CaptureFileOptions options, const struct stat& info)
    : m_state(std::make_unique<State>(fd, std::move(options), info))
{
    {
        std::unique_lock guard(m_state->lock);
        m_state->WriteWaiting(guard);
    }
    m_state->writer = std::thread(&State::Run, m_state.get());
}

std::shared_ptr<LineCaptureFile> LineCaptureFile::Create(const std::string& path, CaptureFileOptions options,
                                                         CaptureRefusal* pRefusal)
{
    CaptureRefusal refusal = CaptureRefusal::CannotCreate;
    // Non-blocking, so a FIFO without a reader is refused at once instead of
    // holding the caller; not truncated before it is known to be a capture.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (!MayEmpty(fd, info))
            refusal = CaptureRefusal::NotACapture;
        else if (::fcntl(fd, F_SETFL, 0) == 0 && ::ftruncate(fd, 0) == 0) {
            if (pRefusal)
                *pRefusal = CaptureRefusal::None;
            return std::shared_ptr<LineCaptureFile>(new LineCaptureFile(fd, std::move(options), info));
        }
    }
    if (fd >= 0)
        ::close(fd);
    if (pRefusal)
        *pRefusal = refusal;
    return nullptr;
}

LineCaptureFile::~LineCaptureFile()
{
    Close();
}

void LineCaptureFile::OnReceived(const BYTE* data, std::size_t size, std::chrono::steady_clock::time_point arrived)
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    if (s.closing)
        return;
    if (s.startLine.empty()) {
        s.first = arrived;
        s.startLine = StartLine(arrived);
    }
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(arrived - s.first).count();
    for (std::size_t done = 0; done < size; done += kMaxRecordBytes)
        AppendRecord(s.pending, us, data + done, std::min(kMaxRecordBytes, size - done));
    // The disk has not taken it for long: what waits is given up, the gap marked.
    if (s.pending.size() >= s.options.maxPending)
        s.pending = kGapNote;
    if (s.pending.size() >= kEarlyWrite)
        s.wake.notify_one();
}

void LineCaptureFile::Close()
{
    State& s = *m_state;
    {
        std::lock_guard guard(s.lock);
        if (s.closing)
            return;
        s.closing = true;
    }
    s.wake.notify_one();
    s.writer.join();
    ::close(s.fd);
}

bool LineCaptureFile::Failing() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->failing;
}

bool LineCaptureFile::Is(dev_t device, ino_t inode) const
{
    return m_state->device == device && m_state->inode == inode;
}

} // namespace nobrel::platform

namespace {

// A box from the capture's writer thread, shown by the GUI thread while the writer goes on.
void TellLater(const std::string& text)
{
    auto show = [text] { MessageBoxA(nullptr, text.c_str(), "Line Capture", MB_OK | MB_ICONEXCLAMATION); };
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

void EndCapture()
{
    using namespace nobrel::platform;
    const std::shared_ptr<LineCapture> running = GetLineCapture();
    SetLineCapture(nullptr);
    if (auto file = std::dynamic_pointer_cast<LineCaptureFile>(running))
        file->Close();
}

} // namespace

nobrel::platform::CaptureRefusal StartLineCapture(const CString& path)
{
    using namespace nobrel::platform;
    // The running capture ends first, so a capture restarted into the same file starts it afresh.
    EndCapture();
    CaptureFileOptions options;
    options.onWriteFailure = [text =
                                  "Unable to write the line capture; it goes on once the file can be written again\n" +
                                  path.str()] { TellLater(text); };
    options.onWriteResumed = [text = "The line capture is recording again\n" + path.str()] { TellLater(text); };
    CaptureRefusal refusal = CaptureRefusal::None;
    if (auto file = LineCaptureFile::Create(path.str(), std::move(options), &refusal))
        SetLineCapture(std::move(file));
    return refusal;
}

void StopLineCapture()
{
    EndCapture();
}

bool LineCaptureActive()
{
    return nobrel::platform::GetLineCapture() != nullptr;
}

bool IsLineCaptureFile(dev_t device, ino_t inode)
{
    const auto file = std::dynamic_pointer_cast<nobrel::platform::LineCaptureFile>(nobrel::platform::GetLineCapture());
    return file && file->Is(device, inode);
}
