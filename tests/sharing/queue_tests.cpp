// The queue's own records: rejected frames put back in their order, what a
// capture had queued kept so that it is not queued twice, and a write-ahead
// log that stays small however many frames go through.
#include "http_test_server.h"
#include "share_queue.h"
#include "share_sender.h"
#include "sharing_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace nobrel::sharing;
using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

std::vector<QueuedFrame> Frames(int first, int count)
{
    std::vector<QueuedFrame> frames;
    for (int i = first; i < first + count; ++i)
        frames.push_back(QueuedFrame{0, NumberedFrame(i), 1000 + i, StationIdentity{1, "X", 0, 0}});
    return frames;
}

std::vector<int> Numbers(const std::vector<QueuedFrame>& frames)
{
    std::vector<int> numbers;
    for (const QueuedFrame& f : frames)
        numbers.push_back(NumberFromFrame(f.frame));
    return numbers;
}

} // namespace

TEST(ShareQueue, RejectedFramesGoBackAheadOfTheQueueInTheirOrder)
{
    ShareQueue queue(TestFolder() + "/queue.sqlite");
    QString error;
    ASSERT_TRUE(queue.Open(&error)) << error.toStdString();
    ASSERT_TRUE(queue.Append(Frames(0, 8), &error)) << error.toStdString();
    const ServerAnswer refused{400, "400 Bad Request", "no", Outcome::Rejected};
    for (const QueuedFrame& f : queue.Oldest(0, 8, &error)) {
        const int n = NumberFromFrame(f.frame);
        ASSERT_TRUE(n == 2 || n == 5 || n == 6 ? queue.Reject(f.id, refused, 0, &error)
                                               : n > 6 || queue.Remove(f.id, &error))
            << error.toStdString();
    }
    ASSERT_EQ(queue.Count(), 1);

    qint64 moved = 0;
    ASSERT_TRUE(queue.Requeue(&moved, &error)) << error.toStdString();
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_TRUE(queue.Rejected(&error).empty());
    const std::vector<QueuedFrame> back = queue.Oldest(std::numeric_limits<qint64>::min(), 10, &error);
    EXPECT_EQ(Numbers(back), (std::vector<int>{2, 5, 6, 7}));
    EXPECT_EQ(back[0].receivedMsUtc, 1002);
    EXPECT_EQ(back[0].station, (StationIdentity{1, "X", 0, 0}));

    // Nothing to move is no fault; the queue as it was survives a reopening.
    ASSERT_TRUE(queue.Requeue(&moved, &error));
    EXPECT_EQ(moved, 0);
    queue.Close();
    ASSERT_TRUE(queue.Open(&error));
    EXPECT_EQ(Numbers(queue.Oldest(std::numeric_limits<qint64>::min(), 10, &error)), (std::vector<int>{2, 5, 6, 7}));
}

TEST(ShareQueue, ACaptureQueuesEachOfItsFramesOnceWhateverWasSentSince)
{
    ShareQueue queue(TestFolder() + "/queue.sqlite");
    QString error;
    ASSERT_TRUE(queue.Open(&error)) << error.toStdString();
    qint64 known = -1;
    ASSERT_TRUE(queue.Append(Frames(0, 5), &error, "/data/pass.cap", &known)) << error.toStdString();
    EXPECT_EQ(known, 0);
    for (const QueuedFrame& f : queue.Oldest(0, 2, &error))
        ASSERT_TRUE(queue.Remove(f.id, &error)); // two sent, three still queued

    // Again, cut short and then whole: only what it never had goes in.
    ASSERT_TRUE(queue.Append(Frames(0, 3), &error, "/data/pass.cap", &known));
    EXPECT_EQ(known, 3);
    ASSERT_TRUE(queue.Append(Frames(0, 7), &error, "/data/pass.cap", &known));
    EXPECT_EQ(known, 5);
    EXPECT_EQ(Numbers(queue.Oldest(0, 10, &error)), (std::vector<int>{2, 3, 4, 5, 6}));

    // The same bytes at another time, or from another capture, are other frames.
    std::vector<QueuedFrame> later = Frames(0, 1);
    later[0].receivedMsUtc += 1;
    ASSERT_TRUE(queue.Append(later, &error, "/data/pass.cap", &known));
    EXPECT_EQ(known, 0);
    ASSERT_TRUE(queue.Append(Frames(0, 1), &error, "/data/other.cap", &known));
    EXPECT_EQ(known, 0);
    // Live frames belong to no capture.
    ASSERT_TRUE(queue.Append(Frames(0, 1), &error));
    ASSERT_TRUE(queue.Append(Frames(0, 1), &error));
    EXPECT_EQ(queue.Count(), 9);
}

TEST(ShareQueue, TheWriteAheadLogStaysSmallWhileThousandsOfFramesGoThrough)
{
    HttpTestServer server;
    ASSERT_NE(server.Listen(), 0);
    const SenderOptions options = FastOptions(TestFolder());
    ShareSender sender(options);
    ASSERT_TRUE(sender.Start(LocalSettings(server.Url()), kCallsign));
    qint64 largest = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(sender.Submit(NumberedFrame(round * 500 + i)));
        ASSERT_TRUE(WaitFor([&] { return sender.Status().sent == (round + 1) * 500; }, 60s));
        largest = std::max(largest, QFileInfo(options.queuePath + "-wal").size());
    }
    EXPECT_LE(largest, 512 * 1024) << "the log's own limit is 256 KiB after each checkpoint";
    EXPECT_EQ(FrameNumbers(server.Answered()), Range(0, 3000));
}
