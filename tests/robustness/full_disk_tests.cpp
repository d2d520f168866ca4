// A file system that really fills up: two 64 KiB tmpfs mounts, made in a
// private mount namespace by a child of this executable, which then runs
// the test's body there. The log and the line capture hold whole lines only,
// the capture says once that it could not write and once that it writes
// again, and both go on once there is room again; a capture started on a
// full disk starts once there is room.
#include "line_capture.h"
#include "log_file.h"
#include "telemetry_log.h"

#include "event_pump.h"
#include "message_boxes.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr char kMountedAt[] = "NOBREL_SMALL_FS";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Fill(const fs::path& path, std::size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'f');
}

// Each line of a log or capture ends with its "\n" and has the shape its kind has.
bool AllWhole(const std::string& text, bool (*whole)(const std::string& line))
{
    if (text.empty() || text.back() != '\n')
        return false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!whole(line))
            return false;
    return true;
}

bool WholeLogLine(const std::string& line)
{
    // 38 columns, the header's or a data line's.
    return std::count(line.begin(), line.end(), ',') == 37;
}

bool WholeCaptureLine(const std::string& line)
{
    if (line == "nobrel-capture 1" || line.rfind("start ", 0) == 0)
        return true;
    std::istringstream fields(line);
    long long us = -1;
    std::size_t count = 0;
    std::string hex;
    fields >> us >> count >> hex;
    return fields && us >= 0 && hex.size() == 2 * count;
}

void LogFillsUpAndGoesOn(const fs::path& dir)
{
    const fs::path filler = dir / "filler", log = dir / "pass.tlm";
    Fill(filler, 8 << 10);
    TelemetryRecord record{};
    record.nMainVoltage = 7421;
    const CString line = FormatTelemetryLogLine(record, CTime(1'800'000'000), 0, "012:04:33:51", "N0CALL");
    ASSERT_TRUE(AppendToFile(log.c_str(), kTelemetryLogHeader + line));
    int lines = 1;
    while (AppendToFile(log.c_str(), line))
        ASSERT_LT(++lines, 1000) << "the file system never filled";
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(AppendToFile(log.c_str(), line));
    const std::string full = ReadAll(log);
    EXPECT_EQ(full.size(), std::strlen(kTelemetryLogHeader) + lines * line.str().size());
    EXPECT_TRUE(AllWhole(full, WholeLogLine));

    fs::remove(filler);
    ASSERT_TRUE(AppendToFile(log.c_str(), line));
    EXPECT_EQ(ReadAll(log), full + line.str());
}

// Chunks of 64 bytes into the running capture, and into sent.
void Feed(std::vector<BYTE>& sent, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        const std::vector<BYTE> chunk(64, static_cast<BYTE>(i));
        nobrel::platform::CaptureReceived(chunk.data(), chunk.size());
        sent.insert(sent.end(), chunk.begin(), chunk.end());
    }
}

// The bytes of a capture's chunks, in order.
std::vector<BYTE> Captured(const std::string& text)
{
    std::vector<BYTE> captured;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long long us = 0;
        std::size_t count = 0;
        std::string hex;
        if (fields >> us >> count >> hex)
            for (std::size_t i = 0; i < count; ++i)
                captured.push_back(static_cast<BYTE>(std::stoi(hex.substr(2 * i, 2), nullptr, 16)));
    }
    return captured;
}

nobrel::test::ShownBox CaptureBox(const std::string& text, const fs::path& path)
{
    return {text + "\n" + path.string(), "Line Capture", MB_ICONEXCLAMATION, false};
}

constexpr char kCannotWrite[] = "Unable to write the line capture; it goes on once the file can be written again";
constexpr char kWritesAgain[] = "The line capture is recording again";

std::shared_ptr<nobrel::platform::LineCaptureFile> RunningCapture()
{
    return std::dynamic_pointer_cast<nobrel::platform::LineCaptureFile>(nobrel::platform::GetLineCapture());
}

void CaptureFillsUpSaysSoOnceAndGoesOn(const fs::path& dir)
{
    using nobrel::platform::CaptureRefusal;
    const fs::path filler = dir / "filler", path = dir / "pass.cap";
    Fill(filler, 48 << 10);
    nobrel::test::MessageBoxes boxes;
    ASSERT_EQ(StartLineCapture(path.c_str()), CaptureRefusal::None);
    const auto capture = RunningCapture();
    ASSERT_TRUE(capture);
    std::vector<BYTE> sent;
    Feed(sent, 0, 200); // about 29 KiB of lines, for 16 KiB of room
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return capture->Failing() && boxes.Count() >= 1; }));
    EXPECT_TRUE(AllWhole(ReadAll(path), WholeCaptureLine));
    Feed(sent, 200, 20);
    nobrel::test::PumpFor(2500ms); // two more tries, failed too
    EXPECT_TRUE(capture->Failing());
    EXPECT_TRUE(AllWhole(ReadAll(path), WholeCaptureLine));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown().front(), CaptureBox(kCannotWrite, path));

    fs::remove(filler);
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return !capture->Failing() && boxes.Count() >= 2; }));
    StopLineCapture();
    const std::string text = ReadAll(path);
    EXPECT_TRUE(AllWhole(text, WholeCaptureLine));
    EXPECT_EQ(Captured(text), sent);
    EXPECT_EQ(boxes.Shown(), (std::vector{CaptureBox(kCannotWrite, path), CaptureBox(kWritesAgain, path)}));
}

void CaptureStartedOnAFullDiskStartsOnceThereIsRoom(const fs::path& dir)
{
    using nobrel::platform::CaptureRefusal;
    const fs::path filler = dir / "filler", path = dir / "pass.cap";
    Fill(filler, 68 << 10); // more than all of it
    nobrel::test::MessageBoxes boxes;
    ASSERT_EQ(StartLineCapture(path.c_str()), CaptureRefusal::None);
    const auto capture = RunningCapture();
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->Failing());
    std::vector<BYTE> sent;
    Feed(sent, 0, 20);
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return boxes.Count() >= 1; }));
    EXPECT_EQ(fs::file_size(path), 0u);

    fs::remove(filler);
    ASSERT_TRUE(nobrel::test::PumpUntil([&] { return !capture->Failing() && boxes.Count() >= 2; }));
    Feed(sent, 20, 5);
    StopLineCapture();
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("nobrel-capture 1\nstart ", 0), 0u) << text;
    EXPECT_TRUE(AllWhole(text, WholeCaptureLine));
    EXPECT_EQ(Captured(text), sent);
    EXPECT_EQ(boxes.Shown(), (std::vector{CaptureBox(kCannotWrite, path), CaptureBox(kWritesAgain, path)}));
}

// Runs body on the two small file systems (log and capture under the folder
// it is given): in a child, which this test starts, or, in that child, here.
void OnSmallFileSystems(void (*body)(const fs::path& dir))
{
    if (const char* mounted = std::getenv(kMountedAt)) {
        body(mounted);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root; the write seam tests cover the same rules";
    char pattern[] = "/tmp/nobrel-small-fs-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const fs::path dir(pattern);
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    using namespace nobrel::test;
    const int status =
        RunOnSmallFileSystems({{dir / "log", "64k"}, {dir / "capture", "64k"}},
                              std::string(test.test_suite_name()) + "." + test.name(), kMountedAt, dir.string());
    fs::remove_all(dir);
    if (status == kNoNamespace)
        GTEST_SKIP() << "no private mount namespace can be made here (unshare refused)";
    if (status == kNoMount)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0) << "the run on the small file systems failed; its output is above";
}

} // namespace

TEST(SmallFileSystem, LogAndCaptureHoldWholeLinesWhenItFillsAndGoOnWhenThereIsRoom)
{
    OnSmallFileSystems([](const fs::path& dir) {
        LogFillsUpAndGoesOn(dir / "log");
        CaptureFillsUpSaysSoOnceAndGoesOn(dir / "capture");
    });
}

TEST(SmallFileSystem, ACaptureStartedOnAFullDiskStartsOnceThereIsRoomAndSaysSo)
{
    OnSmallFileSystems([](const fs::path& dir) { CaptureStartedOnAFullDiskStartsOnceThereIsRoom(dir / "capture"); });
}
