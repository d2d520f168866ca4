// The queue on a file system that really fills up: a 1 MiB tmpfs, mounted
// in a private mount namespace by a child of this executable, which then
// runs the test's body there. Frames that find no room are said and
// counted, held, and queued by themselves once there is room again.
#include "http_test_server.h"
#include "share_sender.h"
#include "sharing_fixture.h"
#include "small_file_system.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace nobrel::sharing;
using namespace nobrel::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr char kMountedAt[] = "NOBREL_SMALL_FS";

// Writes until the file system has no room left.
void FillUp(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void QueueFillsUpSaysSoAndGoesOn(const fs::path& dir)
{
    HttpTestServer server;
    const quint16 port = server.Listen();
    ASSERT_NE(port, 0);
    const QUrl url = server.Url();
    server.Close(); // the frames stay queued meanwhile
    const SenderOptions options = FastOptions(QString::fromStdString(dir.string()));
    ShareSender sender(options);
    ASSERT_TRUE(sender.Start(LocalSettings(url), kCallsign));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(sender.Submit(NumberedFrame(i)));
    ASSERT_TRUE(sender.WaitUntilCommitted(20s));

    FillUp(dir / "filler");
    for (int i = 50; i < 250; ++i)
        ASSERT_TRUE(sender.Submit(NumberedFrame(i)));
    ASSERT_TRUE(WaitFor([&] { return sender.Status().diskFull; })) << sender.Status().problem.toStdString();
    SharingStatus status = sender.Status();
    EXPECT_EQ(status.problem, "not queued: disk full (" + options.queuePath + ")");
    EXPECT_EQ(status.notQueued, 200);
    EXPECT_EQ(status.queued, 50);
    EXPECT_EQ(status.dropped, 0);

    fs::remove(dir / "filler");
    ASSERT_TRUE(WaitFor([&] { return !sender.Status().diskFull && sender.Status().uncommitted == 0; }));
    status = sender.Status();
    EXPECT_EQ(status.problem, QString());
    EXPECT_EQ(status.notQueued, 0);
    EXPECT_EQ(status.queued, 250);

    ASSERT_EQ(server.Listen(port), port);
    ASSERT_TRUE(WaitFor([&] { return sender.Status().sent == 250; }, 60s)) << sender.Status().sent;
    EXPECT_EQ(FrameNumbers(server.Answered()), Range(0, 250));
    EXPECT_LE(QFileInfo(options.queuePath + "-wal").size(), 512 * 1024);
}

} // namespace

TEST(SmallFileSystem, AFullDiskUnderTheQueueIsSaidCountedAndOutlived)
{
    if (const char* mounted = std::getenv(kMountedAt)) {
        QueueFillsUpSaysSoAndGoesOn(mounted);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    char pattern[] = "/tmp/nobrel-small-fs-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const fs::path dir(pattern);
    const int status = RunOnSmallFileSystems(
        {{dir, "1m"}}, "SmallFileSystem.AFullDiskUnderTheQueueIsSaidCountedAndOutlived", kMountedAt, dir.string());
    fs::remove_all(dir);
    if (status == kNoNamespace)
        GTEST_SKIP() << "no private mount namespace can be made here (unshare refused)";
    if (status == kNoMount)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0) << "the run on the small file system failed; its output is above";
}
