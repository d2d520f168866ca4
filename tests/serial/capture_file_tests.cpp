// The capture file on a disk that fills up, also before it starts: whole
// lines only, none of them ever seen in part where the disk sets room aside,
// the failure told once and the end of it too, nothing lost once there is
// room again (past the limit of what may wait, a marked gap); and the files
// it will not empty.
#include "line_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using nobrel::platform::CaptureFileOptions;
using nobrel::platform::CaptureRefusal;
using nobrel::platform::LineCaptureFile;

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

template <typename Done> bool WaitFor(Done done, std::chrono::milliseconds timeout = 5s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

constexpr auto kInterval = 50ms;

// What a capture file holds, read by its documented format; every line must be whole.
struct Contents {
    bool whole = true;
    std::vector<int> chunks; // the first byte of each chunk, in order
    int gaps = 0;
    int starts = 0;
};

Contents Parse(const std::string& text)
{
    Contents contents;
    contents.whole = !text.empty() && text.back() == '\n' && text.rfind("nobrel-capture 1\n", 0) == 0;
    std::istringstream in(text.substr(text.find('\n') + 1));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# chunks lost", 0) == 0) {
            ++contents.gaps;
            continue;
        }
        if (line.rfind("start ", 0) == 0) {
            ++contents.starts;
            continue;
        }
        long long us = 0;
        std::size_t count = 0;
        std::string hex;
        std::istringstream fields(line);
        fields >> us >> count >> hex;
        if (!fields || hex.size() != 2 * count || count == 0) {
            contents.whole = false;
            continue;
        }
        contents.chunks.push_back(std::stoi(hex.substr(0, 2), nullptr, 16));
    }
    return contents;
}

Contents Read(const std::filesystem::path& path)
{
    return Parse(ReadAll(path));
}

// The file as a reader sees it at this moment holds nothing or whole lines.
bool WholeNow(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    return ::pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           (text.empty() || Parse(text).whole);
}

// A disk whose room the test sets. It sets room aside as a file system does,
// or, like one that cannot, only writes: a write reaching past the room is
// short, the next one fails. It looks at the file as a reader would, after
// each write and before each try.
struct Disk {
    bool reserves = true;
    std::atomic<off_t> room{0};
    std::atomic<int> failures{0};
    std::atomic<int> resumed{0};
    std::atomic<int> partSeen{0}; // writes after which a reader saw part of a line
    std::atomic<int> partLeft{0}; // tries that found part of a line left from the last
    CaptureFileOptions Options()
    {
        CaptureFileOptions options;
        options.reserve = [this](int fd, off_t offset, off_t length) {
            if (!WholeNow(fd))
                ++partLeft;
            if (!reserves)
                return EOPNOTSUPP;
            return offset + length <= room ? 0 : ENOSPC;
        };
        options.write = [this](int fd, const void* data, std::size_t size) -> ssize_t {
            struct stat info {};
            if (::fstat(fd, &info) != 0 || info.st_size >= room) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t n =
                ::write(fd, data, std::min<std::size_t>(size, static_cast<std::size_t>(room - info.st_size)));
            const int error = errno;
            if (!WholeNow(fd))
                ++partSeen;
            errno = error;
            return n;
        };
        options.onWriteFailure = [this] { ++failures; };
        options.onWriteResumed = [this] { ++resumed; };
        options.writeInterval = kInterval;
        return options;
    }
};

// Chunks of 24 bytes, all come at once: the first lines of a capture are "0 24 " and 48 hex digits.
void Feed(LineCaptureFile& capture, int first, int count)
{
    const auto arrived = std::chrono::steady_clock::now();
    for (int i = first; i < first + count; ++i) {
        const std::vector<BYTE> chunk(24, static_cast<BYTE>(i));
        capture.OnReceived(chunk.data(), chunk.size(), arrived);
    }
}

std::vector<int> Range(int first, int count)
{
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = first + i;
    return values;
}

class CaptureFile : public ::testing::Test {
protected:
    std::filesystem::path Path(const char* name) const { return m_dir / name; }
    std::filesystem::path m_dir = [] {
        char pattern[] = "/tmp/nobrel-capture-XXXXXX";
        return std::filesystem::path(::mkdtemp(pattern));
    }();
    void TearDown() override { std::filesystem::remove_all(m_dir); }
};

} // namespace

TEST_F(CaptureFile, WaitsThroughAFullDiskWithWholeLinesAndLosesNothingOnceThereIsRoom)
{
    for (const bool reserves : {true, false}) {
        SCOPED_TRACE(reserves ? "room set aside before writing" : "a file system that cannot set room aside");
        Disk disk;
        disk.reserves = reserves;
        // The first line, the start line, three chunks' lines and part of one more.
        disk.room = 17 + 34 + 3 * 54 + 20;
        const auto capture = LineCaptureFile::Create(Path("pass.cap"), disk.Options());
        ASSERT_TRUE(capture);
        Feed(*capture, 0, 40);
        ASSERT_TRUE(WaitFor([&] { return capture->Failing() && disk.failures == 1; }));
        if (reserves) { // else a reader may find a try under way
            EXPECT_EQ(Read(Path("pass.cap")).chunks, Range(0, 3)) << "the whole lines that fit go in";
        }
        Feed(*capture, 40, 40);
        std::this_thread::sleep_for(4 * kInterval); // more tries, failed too
        EXPECT_TRUE(capture->Failing());

        disk.room = 1 << 30;
        ASSERT_TRUE(WaitFor([&] { return !capture->Failing(); }));
        Feed(*capture, 80, 5);
        capture->Close();
        const Contents contents = Read(Path("pass.cap"));
        EXPECT_TRUE(contents.whole);
        EXPECT_EQ(contents.gaps, 0);
        EXPECT_EQ(contents.starts, 1);
        EXPECT_EQ(contents.chunks, Range(0, 85));
        EXPECT_EQ(disk.failures, 1);
        EXPECT_EQ(disk.resumed, 1);
        EXPECT_EQ(disk.partLeft, 0);
        EXPECT_TRUE(!reserves || disk.partSeen == 0) << disk.partSeen << " writes showed part of a line";
    }
}

TEST_F(CaptureFile, StartedOnAFullDiskItWritesItsFirstLineOnceThereIsRoomAndSaysSo)
{
    Disk disk;
    CaptureRefusal refusal = CaptureRefusal::CannotCreate;
    const auto capture = LineCaptureFile::Create(Path("pass.cap"), disk.Options(), &refusal);
    ASSERT_TRUE(capture);
    EXPECT_EQ(refusal, CaptureRefusal::None);
    EXPECT_TRUE(capture->Failing());
    EXPECT_EQ(disk.failures, 1);
    Feed(*capture, 0, 10);
    std::this_thread::sleep_for(2 * kInterval); // more tries, failed too
    EXPECT_EQ(ReadAll(Path("pass.cap")), "");

    disk.room = 1 << 30;
    ASSERT_TRUE(WaitFor([&] { return !capture->Failing(); }));
    Feed(*capture, 10, 5);
    capture->Close();
    const Contents contents = Read(Path("pass.cap"));
    EXPECT_TRUE(contents.whole) << ReadAll(Path("pass.cap"));
    EXPECT_EQ(contents.starts, 1);
    EXPECT_EQ(contents.chunks, Range(0, 15));
    EXPECT_EQ(disk.failures, 1);
    EXPECT_EQ(disk.resumed, 1);
    EXPECT_EQ(disk.partSeen + disk.partLeft, 0);
}

TEST_F(CaptureFile, PastWhatMayWaitTheOldestIsDroppedAndTheGapMarked)
{
    Disk disk;
    disk.room = 17; // the first line only
    CaptureFileOptions options = disk.Options();
    options.maxPending = 4096;
    const auto capture = LineCaptureFile::Create(Path("pass.cap"), std::move(options));
    ASSERT_TRUE(capture);
    Feed(*capture, 0, 150);
    ASSERT_TRUE(WaitFor([&] { return capture->Failing(); }));
    Feed(*capture, 150, 100); // while it fails
    disk.room = 1 << 30;
    Feed(*capture, 250, 3);
    capture->Close();

    const Contents contents = Read(Path("pass.cap"));
    EXPECT_TRUE(contents.whole) << ReadAll(Path("pass.cap"));
    EXPECT_EQ(contents.gaps, 1);
    EXPECT_EQ(contents.starts, 1); // kept, as the time the chunks count from
    // After the gap, the newest chunks, in order, up to the last.
    ASSERT_FALSE(contents.chunks.empty());
    const int first = contents.chunks.front();
    EXPECT_GT(first, 0);
    EXPECT_EQ(contents.chunks, Range(first, 253 - first));
}

TEST_F(CaptureFile, EmptiesOnlyANewOrEmptyFileOrACapture)
{
    const std::string log = " Month, Day\n12, 22, N0CALL\n";
    const struct {
        const char* name;
        std::string text;
        CaptureRefusal refusal;
    } cases[] = {
        {"a telemetry log", log, CaptureRefusal::NotACapture},
        {"the format word cut short", "nobrel-captur", CaptureRefusal::NotACapture},
        {"an empty file", "", CaptureRefusal::None},
        {"an earlier capture", "nobrel-capture 1\n0 1 00\n", CaptureRefusal::None},
    };
    for (const auto& c : cases) {
        WriteAll(Path("file"), c.text);
        CaptureRefusal refusal = CaptureRefusal::CannotCreate;
        const auto capture = LineCaptureFile::Create(Path("file"), {}, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.name;
        EXPECT_EQ(capture != nullptr, c.refusal == CaptureRefusal::None) << c.name;
        if (capture)
            capture->Close();
        EXPECT_EQ(ReadAll(Path("file")), capture ? "nobrel-capture 1\n" : c.text) << c.name;
    }
    // A symlink is judged by its target, which is left as it is.
    WriteAll(Path("pass.tlm"), log);
    std::filesystem::create_symlink(Path("pass.tlm"), Path("link.cap"));
    CaptureRefusal refusal = CaptureRefusal::None;
    EXPECT_FALSE(LineCaptureFile::Create(Path("link.cap"), {}, &refusal));
    EXPECT_EQ(refusal, CaptureRefusal::NotACapture);
    EXPECT_EQ(ReadAll(Path("pass.tlm")), log);
}
