// The line capture: the process-wide sink and the capture file.
#include "line_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

namespace nobrel::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMaxRecordBytes = 65536;
// The writer is woken early once this much waits, so a fast line never piles up a second's worth.
constexpr std::size_t kEarlyWrite = 1 << 20;
// More than this waiting means the disk has stopped taking it: the capture gives up.
constexpr std::size_t kMaxPending = 64u << 20;
constexpr std::chrono::seconds kWriteInterval{1};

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

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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
    explicit State(int file) : fd(file) {}

    const int fd;
    std::mutex lock; // everything below but the thread
    std::condition_variable wake;
    std::string pending;
    bool started = false;
    SteadyClock::time_point first;
    bool closing = false;
    bool failed = false;
    std::thread writer;

    void Run()
    {
        std::unique_lock guard(lock);
        for (;;) {
            wake.wait_for(guard, kWriteInterval, [this] { return closing || pending.size() >= kEarlyWrite; });
            // Nothing is added once closing is set, so the round that saw it writes the last of it.
            const bool last = closing;
            std::string out;
            out.swap(pending);
            guard.unlock();
            const bool ok = WriteAll(fd, out);
            guard.lock();
            failed = failed || !ok;
            if (last)
                return;
        }
    }
};

LineCaptureFile::LineCaptureFile(int fd) : m_state(std::make_unique<State>(fd))
{
    m_state->writer = std::thread(&State::Run, m_state.get());
}

std::shared_ptr<LineCaptureFile> LineCaptureFile::Create(const std::string& path)
{
    // Non-blocking, so a FIFO without a reader is refused at once instead of holding the caller.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0 ||
        !WriteAll(fd, "nobrel-capture 1\n")) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::shared_ptr<LineCaptureFile>(new LineCaptureFile(fd));
}

LineCaptureFile::~LineCaptureFile()
{
    Close();
}

void LineCaptureFile::OnReceived(const BYTE* data, std::size_t size, std::chrono::steady_clock::time_point arrived)
{
    State& s = *m_state;
    std::lock_guard guard(s.lock);
    if (s.closing || s.failed)
        return;
    if (!s.started) {
        s.started = true;
        s.first = arrived;
        s.pending += StartLine(arrived);
    }
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(arrived - s.first).count();
    for (std::size_t done = 0; done < size; done += kMaxRecordBytes)
        AppendRecord(s.pending, us, data + done, std::min(kMaxRecordBytes, size - done));
    if (s.pending.size() >= kMaxPending) {
        s.failed = true;
        s.pending.clear();
    }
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
    if (::close(s.fd) != 0) {
        std::lock_guard guard(s.lock);
        s.failed = true;
    }
}

bool LineCaptureFile::Failed() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->failed;
}

} // namespace nobrel::platform

namespace {

void EndCapture()
{
    using namespace nobrel::platform;
    const std::shared_ptr<LineCapture> running = GetLineCapture();
    SetLineCapture(nullptr);
    if (auto file = std::dynamic_pointer_cast<LineCaptureFile>(running))
        file->Close();
}

} // namespace

bool StartLineCapture(const CString& path)
{
    // The running capture ends first, so a capture restarted into the same file starts it afresh.
    EndCapture();
    auto file = nobrel::platform::LineCaptureFile::Create(path.str());
    if (!file)
        return false;
    nobrel::platform::SetLineCapture(std::move(file));
    return true;
}

void StopLineCapture()
{
    EndCapture();
}

bool LineCaptureActive()
{
    return nobrel::platform::GetLineCapture() != nullptr;
}
