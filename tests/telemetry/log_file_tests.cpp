// Appending to the log's file: whole lines only, whatever the disk does, and
// nothing but a regular file is ever written, nor the line capture's file.
#include "line_capture.h"
#include "log_file.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A disk with room for kRoom bytes in the file: a write that reaches past it
// is short, the next one fails, as on a full file system.
template <off_t kRoom> ssize_t FullDisk(int fd, const void* data, std::size_t size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size >= kRoom) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, static_cast<std::size_t>(kRoom - info.st_size)));
}

ssize_t WritesNothing(int, const void*, std::size_t)
{
    return 0;
}

class LogFile : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LogFile, AFailedOrShortWriteLeavesTheFileAsItWasAndTheNextLineFollowsWhole)
{
    const std::string earlier = "12, 22, 2026, 3, 14, 5, 7421, N0CALL\n";
    const CString header = "Month, CallSign\n ";
    const CString line = "12, 22, 2026, 3, 14, 6, 7422, N0CALL\n";
    const struct {
        const char* name;
        FileWriteFunction write;
    } disks[] = {
        {"full", FullDisk<0>},
        {"room for part of the header", FullDisk<40>},
        {"room for the header, not the line", FullDisk<54>},
        {"room for all but the line end", FullDisk<90>},
        {"a write that takes nothing", WritesNothing},
    };
    for (const auto& disk : disks) {
        const std::string path = Path("pass.tlm");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << earlier;
        EXPECT_FALSE(AppendToFile(path.c_str(), header + line, disk.write)) << disk.name;
        EXPECT_EQ(ReadAll(path), earlier) << disk.name;
        ASSERT_TRUE(AppendToFile(path.c_str(), header + line)) << disk.name;
        EXPECT_EQ(ReadAll(path), earlier + (header + line).str()) << disk.name;
    }
}

TEST_F(LogFile, WritesOnlyARegularFileOrANewOneAndNeverWaitsForAReader)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = Path("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : {fifo, folder, std::string("/dev/null"), Path("no/such/folder.tlm")})
        EXPECT_FALSE(AppendToFile(path.c_str(), "line\n")) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // A FIFO that has a reader is no log either: the reader gets nothing.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(AppendToFile(fifo.c_str(), "line\n"));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    const std::string fresh = Path("new.tlm");
    EXPECT_TRUE(AppendToFile(fresh.c_str(), "line\n"));
    EXPECT_EQ(ReadAll(fresh), "line\n");
}

TEST_F(LogFile, NeverWritesIntoTheRunningLineCapture)
{
    const std::string capture = Path("pass.cap");
    const std::string link = Path("link.tlm");
    ASSERT_EQ(StartLineCapture(capture.c_str()), nobrel::platform::CaptureRefusal::None);
    ASSERT_EQ(::symlink(capture.c_str(), link.c_str()), 0);
    EXPECT_FALSE(AppendToFile(capture.c_str(), "line\n"));
    EXPECT_FALSE(AppendToFile(link.c_str(), "line\n"));
    StopLineCapture();
    EXPECT_EQ(ReadAll(capture), "nobrel-capture 1\n");
    EXPECT_TRUE(AppendToFile(link.c_str(), "line\n")); // once the capture has ended, it is a file like any other
}
