/*
 * Runs ShareSender against an HTTP server inside the test process and follows frames from hand-in
 * to answer: how they are spelled, in what order they go, when they are tried again, and whether
 * they end up sent, set aside or still queued. Submit puts a frame into a queue file, and the
 * sender takes it from there to the server in its own time. The tests therefore wait for a state
 * before checking it, with Status() showing the sender's side and the received and answered
 * requests the server's. Numbered frames make a loss, a second copy or a wrong order visible. A
 * queue file has one holder, so a sender must stop before its file is opened again.
 */
#include "http_test_server.h"
#include "line_frames.h"
#include "send_once.h"
#include "share_queue.h"
#include "share_sender.h"
#include "sharing_fixture.h"
#include "sids_form.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nobrel::sharing;
using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

// Folder and server are new for each test. Calling FastOptions(m_folder) again names the same
// queue file, which is how a second sender or a ShareQueue finds what an earlier sender left.
class Sender : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestFolder();
        ASSERT_NE(m_server.Listen(), 0);
    }

    // Reports the sender's own error text here and returns the result, so that the caller can end
    // its test with ASSERT_TRUE.
    bool Start(ShareSender& sender, const QString& callsign = kCallsign)
    {
        QString error;
        const bool started = sender.Start(LocalSettings(m_server.Url()), callsign, &error);
        EXPECT_TRUE(started) << error.toStdString();
        return started;
    }

    // A failed ASSERT_TRUE leaves only this function: the rest of the range is not handed in, but
    // the calling test goes on.
    void SubmitRange(ShareSender& sender, int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            ASSERT_TRUE(sender.Submit(NumberedFrame(i)));
    }

    // True once at least n frames are sent, false if the wait runs out. Callers count n for the
    // given sender alone: when an earlier one sent 1 of 3 frames, its successor is waited on for
    // 2.
    static bool Sent(const ShareSender& sender, qint64 n)
    {
        return WaitFor([&] { return sender.Status().sent >= n; });
    }

    QString m_folder;
    HttpTestServer m_server;
};

// 1 lead byte, 9 zeros, 12 characters of text and a closing zero make 23 bytes, the length that a
// shortened copy is measured against further down.
QByteArray UptimeFrame()
{
    return QByteArray(1, kUptimeLead) + QByteArray(9, '\0') + QByteArray("012:04:33:51") + QByteArray(1, '\0');
}

} // namespace

TEST_F(Sender, FramesArriveAsTheConventionSpellsThem)
{
    ShareSender sender(FastOptions(m_folder));
    // The spaces around the callsign must be gone in the source field below.
    ASSERT_TRUE(Start(sender, " DL1ABC/P "));
    const QDateTime heard = QDateTime::fromString("2026-12-22T03:14:05.123Z", Qt::ISODateWithMs);
    ASSERT_TRUE(sender.Submit(NumberedFrame(258), heard));
    // 1001 ms carry 05.123 over to 06.124, so the second timestamp shows both that milliseconds
    // are kept and that the time is the one handed in, not the time of sending.
    ASSERT_TRUE(sender.Submit(UptimeFrame(), heard.addMSecs(1001)));
    ASSERT_TRUE(m_server.WaitForAnswered(2, 20s));

    const std::vector<HttpRequest> requests = m_server.Answered();
    ASSERT_EQ(requests.size(), 2u);
    const HttpRequest& first = requests[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/api/telemetry/");
    EXPECT_EQ(first.Header("content-type"), "application/x-www-form-urlencoded");
    // Compared as an ordered list, so a missing, extra or displaced field fails. In the frame
    // field, 258 is 0x0102 and goes low byte first: after the leading 050500 comes the payload 02
    // 02 01 00 00. Longitude and latitude carry a letter for the hemisphere.
    const std::vector<std::pair<QString, QString>> expected = {{"noradID", "99999"},
                                                               {"source", "DL1ABC/P"},
                                                               {"timestamp", "2026-12-22T03:14:05.123Z"},
                                                               {"frame", "0505000202010000"},
                                                               {"locator", "longLat"},
                                                               {"longitude", "13.405E"},
                                                               {"latitude", "52.52N"},
                                                               {"version", "Nobrel-" NOBREL_VERSION}};
    EXPECT_EQ(first.Form(), expected);
    EXPECT_EQ(requests[1].Field("timestamp"), "2026-12-22T03:14:06.124Z");
    EXPECT_EQ(requests[1].Field("frame"), UptimeFrame().toHex().toUpper());

    // The server lists a request as answered before the sender has necessarily read that answer,
    // so its own count is waited for before the status is checked.
    EXPECT_TRUE(WaitFor([&] { return sender.Status().sent == 2; }));
    const SharingStatus status = sender.Status();
    EXPECT_TRUE(status.running);
    EXPECT_EQ(status.queued, 0);
    EXPECT_EQ(status.lastAnswer, "201 Created");
    EXPECT_LT(status.lastAnswerUtc.secsTo(QDateTime::currentDateTimeUtc()), 30);
    EXPECT_TRUE(status.problem.isEmpty());
}

TEST_F(Sender, WhatIsNoFrameIsNeverQueued)
{
    ShareSender sender(FastOptions(m_folder));
    EXPECT_FALSE(sender.Submit(NumberedFrame(1))) << "not started";
    ASSERT_TRUE(Start(sender));
    EXPECT_FALSE(sender.Submit(QByteArray::fromHex("07")));
    // One byte short of the 23 of a whole uptime frame.
    EXPECT_FALSE(sender.Submit(UptimeFrame().left(22)));
    EXPECT_FALSE(sender.Submit(QByteArray::fromHex("0503000102")));
    EXPECT_EQ(sender.Status().queued, 0);
    ASSERT_TRUE(sender.Submit(NumberedFrame(1)));
    ASSERT_TRUE(Sent(sender, 1));
    // Had one of the refused inputs been queued, it would have gone out ahead of frame 1 and stood
    // in this list.
    EXPECT_EQ(FrameNumbers(m_server.Answered()), std::vector<int>{1});
}

TEST_F(Sender, TheServerGoneMidPassLosesNothingAndGetsEachFrameOnceInOrder)
{
    ShareSender sender(FastOptions(m_folder));
    ASSERT_TRUE(Start(sender));
    SubmitRange(sender, 0, 10);
    ASSERT_TRUE(Sent(sender, 10));

    // The port is noted before closing, because the sender keeps the address it was started with
    // and the server has to come back on the same one.
    const quint16 port = m_server.Port();
    m_server.Close();
    SubmitRange(sender, 10, 20);
    // Refused again and again, waiting longer each time.
    ASSERT_TRUE(WaitFor([&] { return sender.Status().failures >= 4; }));
    SharingStatus status = sender.Status();
    EXPECT_TRUE(status.lastAnswer.contains("refused", Qt::CaseInsensitive)) << status.lastAnswer.toStdString();
    // The frame being tried stays in the queue while its attempts fail, so all 20 are still
    // counted.
    EXPECT_EQ(status.queued, 20);
    EXPECT_EQ(status.sent, 10);

    ASSERT_EQ(m_server.Listen(port), port);
    ASSERT_TRUE(Sent(sender, 30));
    std::this_thread::sleep_for(300ms); // room for a stray second copy
    EXPECT_EQ(FrameNumbers(m_server.Answered()), Range(0, 30));
    status = sender.Status();
    EXPECT_EQ(status.queued, 0);
    // A success sets the count of failures back to 0, although at least four had piled up.
    EXPECT_EQ(status.failures, 0);
    EXPECT_EQ(status.lastAnswer, "201 Created");
}

TEST_F(Sender, ARefusedFrameIsSetAsideWithTheAnswerAndTheRestGoOn)
{
    // The default HttpAnswer is a 201, so only frame 3 is refused.
    m_server.SetResponder([](const HttpRequest& r, int) {
        return FrameNumber(r) == 3 ? HttpAnswer{400, R"({"frame":["not valid"]})"} : HttpAnswer{};
    });
    ShareSender sender(FastOptions(m_folder));
    ASSERT_TRUE(Start(sender));
    SubmitRange(sender, 0, 10);
    // Nine of ten, because a refused frame does not count as sent. The server has answered all ten
    // nevertheless.
    ASSERT_TRUE(Sent(sender, 9));
    EXPECT_EQ(FrameNumbers(m_server.Answered()), Range(0, 10));
    const SharingStatus status = sender.Status();
    EXPECT_EQ(status.rejected, 1);
    EXPECT_EQ(status.queued, 0);
    // Stopping releases the queue file, which ShareQueue could not open while the sender holds it.
    sender.Stop();

    ShareQueue queue(FastOptions(m_folder).queuePath);
    QString error;
    ASSERT_TRUE(queue.Open(&error)) << error.toStdString();
    EXPECT_EQ(queue.Count(), 0);
    const std::vector<RejectedFrame> rejected = queue.Rejected(&error);
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].frame.frame, NumberedFrame(3));
    EXPECT_EQ(rejected[0].status, 400);
    EXPECT_EQ(rejected[0].answer, R"(400 Bad Request: {"frame":["not valid"]})");
    // The station is stored with each frame, latitude before longitude, so a frame set aside still
    // tells who received it and where.
    EXPECT_EQ(rejected[0].frame.station, (StationIdentity{99999, kCallsign, 52.52, 13.405}));
    EXPECT_GT(rejected[0].rejectedMsUtc, 0);
}

TEST_F(Sender, AnswersThatAskToComeBackAreRetriedInOrder)
{
    // Frame 2 meets two 503s, frame 4 a 429, frame 6 a server slower than the time-out.
    std::atomic<int> seen2{0}, seen4{0}, seen6{0};
    // The responder runs outside the test's thread, hence the atomic counters. Each counter lets a
    // frame fail a set number of times: ++seen2 <= 2 holds for the first two tries of frame 2, and
    // the third gets the default answer.
    m_server.SetResponder([&](const HttpRequest& r, int) {
        switch (FrameNumber(r)) {
        case 2:
            return ++seen2 <= 2 ? HttpAnswer{503, "busy"} : HttpAnswer{};
        case 4:
            return ++seen4 == 1 ? HttpAnswer{429, "slow down"} : HttpAnswer{};
        case 6:
            return ++seen6 == 1 ? HttpAnswer{201, "{}", 2s} : HttpAnswer{};
        default:
            return HttpAnswer{};
        }
    });
    SenderOptions options = FastOptions(m_folder);
    // Must stay well below the 2 s that frame 6 first waits for its answer, or that request would
    // not time out.
    options.requestTimeout = 300ms;
    ShareSender sender(options);
    ASSERT_TRUE(Start(sender));
    SubmitRange(sender, 0, 8);
    ASSERT_TRUE(Sent(sender, 8));
    // A frame's retries come before the next frame, so a frame in trouble holds up those behind it
    // instead of being overtaken.
    EXPECT_EQ(FrameNumbers(m_server.Answered()), (std::vector<int>{0, 1, 2, 2, 2, 3, 4, 4, 5, 6, 7}));
    // Eight frames plus two retries for frame 2 and one each for frames 4 and 6 are 12 requests.
    // The abandoned one is missing from the answered list, which has 11.
    EXPECT_EQ(m_server.Received(), 12) << "the timed-out request went unanswered";
    EXPECT_EQ(sender.Status().rejected, 0);
}

TEST_F(Sender, FailuresBackOffEachTimeLonger)
{
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{503, "down for maintenance"}; });
    ShareSender sender(FastOptions(m_folder)); // 20 ms doubling up to 200 ms, jitter halving at most
    ASSERT_TRUE(Start(sender));
    ASSERT_TRUE(sender.Submit(NumberedFrame(1)));
    std::this_thread::sleep_for(1s);
    const int attempts = m_server.Received();
    // Without a pause there would be hundreds; at the longest pauses 7, at the shortest 13.
    EXPECT_GE(attempts, 5);
    EXPECT_LE(attempts, 16);
    const SharingStatus status = sender.Status();
    EXPECT_EQ(status.lastAnswer, "503 Service Unavailable: down for maintenance");
    // One less than the attempts, since the last request may have reached the server without its
    // answer being counted yet.
    EXPECT_GE(status.failures, attempts - 1);
    EXPECT_EQ(status.queued, 1);
}

TEST(RetryDelay, DoublesFromTheFirstUpToTheCapWithJitter)
{
    struct Case {
        int failures;
        double jitter;
        long long ms;
    };
    // The rows fit a pause of first * 2^(failures - 1), capped, then scaled by a half plus half
    // the jitter: 3 failures at jitter 0.5 give 4000 * 0.75 = 3000. The cap comes before the
    // jitter, so 7 failures at jitter 0 give 30000. The last three cover a doubling that would
    // overflow, 0 failures taken as 1, and a jitter above 1 taken as 1.
    const Case cases[] = {
        {1, 1.0, 1000},  {1, 0.0, 500},   {2, 1.0, 2000},     {3, 0.5, 3000}, {6, 1.0, 32000},
        {7, 1.0, 60000}, {7, 0.0, 30000}, {1000, 1.0, 60000}, {0, 1.0, 1000}, {2, 7.0, 2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryDelay(c.failures, 1s, 60s, c.jitter).count(), c.ms) << c.failures << " " << c.jitter;
}

TEST_F(Sender, ASlowServerNeverSlowsTheHandIn)
{
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{201, "{}", 3s}; });
    ShareSender sender(FastOptions(m_folder));
    ASSERT_TRUE(Start(sender));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(sender.Submit(NumberedFrame(i)));
        // Status() is asked each time as well, so neither call may wait for the request under way.
        sender.Status();
    }
    const auto handIn = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(m_server.WaitForReceived(1, 10s));
    // Had one hand-in waited for the server it would have taken three seconds.
    EXPECT_LT(handIn, 1s);
    EXPECT_EQ(m_server.Answered().size(), 0u);
    // The frame in flight still counts as queued, because it leaves the queue only when its answer
    // comes.
    EXPECT_EQ(sender.Status().queued, 300);
}

TEST_F(Sender, StopEndsWithinTheRequestTimeOutWhateverTheServerDoesAndARestartCarriesOn)
{
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{201, "{}", 60s}; });
    SenderOptions options = FastOptions(m_folder);
    options.requestTimeout = 1s;
    {
        ShareSender sender(options);
        ASSERT_TRUE(Start(sender));
        SubmitRange(sender, 0, 50);
        // Makes sure a request is hanging when Stop is called; without it Stop might find nothing
        // to wait for.
        ASSERT_TRUE(m_server.WaitForReceived(1, 10s));
        const auto start = std::chrono::steady_clock::now();
        sender.Stop();
        // Bounded by the time-out, not the server's minute; a loaded machine may add some.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_FALSE(sender.IsRunning());
        EXPECT_FALSE(sender.Submit(NumberedFrame(99)));
        const SharingStatus status = sender.Status();
        EXPECT_FALSE(status.running);
        EXPECT_EQ(status.queued, 50) << "the unanswered request's frame stays queued";
        EXPECT_EQ(status.sent, 0);
    }
    {
        // A restart waits a moment, not the time-out.
        SenderOptions patient = options;
        // With this time-out only the limit given to Stop can keep it under the 30 s allowed
        // below.
        patient.requestTimeout = 120s;
        ShareSender sender(patient);
        ASSERT_TRUE(Start(sender));
        // The server's count runs on across both senders, so the second request is the first one
        // of this sender.
        ASSERT_TRUE(m_server.WaitForReceived(2, 10s));
        const auto start = std::chrono::steady_clock::now();
        sender.Stop(100ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_EQ(sender.Status().queued, 50);
    }
    m_server.SetResponder({});
    ShareSender again(options);
    ASSERT_TRUE(Start(again));
    EXPECT_EQ(again.Status().queued, 50);
    ASSERT_TRUE(Sent(again, 50));
    // Frame 0 was received in each round but answered only in the last, and requests without an
    // answer are not listed, so it appears once.
    EXPECT_EQ(FrameNumbers(m_server.Answered()), Range(0, 50));
}

TEST_F(Sender, StopWaitsForTheAnswerInFlightSoTheServerGetsEachFrameOnce)
{
    // Only the very first request is slow, which leaves it in flight when Stop is called.
    m_server.SetResponder([](const HttpRequest&, int index) { return HttpAnswer{201, "{}", index == 0 ? 1s : 0ms}; });
    const SenderOptions options = FastOptions(m_folder);
    {
        ShareSender sender(options);
        ASSERT_TRUE(Start(sender));
        SubmitRange(sender, 0, 3);
        ASSERT_TRUE(m_server.WaitForReceived(1, 10s));
        sender.Stop();
        // Stop let the answer in and began no further request: one frame sent, two left. Had it
        // given up on the answer, frame 0 would go out again and the server would count a fourth
        // request.
        EXPECT_EQ(sender.Status().sent, 1);
        EXPECT_EQ(sender.Status().queued, 2);
    }
    ShareSender again(options);
    ASSERT_TRUE(Start(again));
    ASSERT_TRUE(Sent(again, 2));
    std::this_thread::sleep_for(300ms); // room for a stray second copy
    EXPECT_EQ(FrameNumbers(m_server.Answered()), Range(0, 3));
    EXPECT_EQ(m_server.Received(), 3) << "a server stores a frame as its request comes";
}

TEST_F(Sender, FramesHandedInRightBeforeStopAreKept)
{
    const quint16 port = m_server.Port();
    // With nobody listening no frame can leave, so the count after Stop must be exactly what was
    // handed in.
    m_server.Close();
    const SenderOptions options = FastOptions(m_folder);
    {
        ShareSender sender(options);
        ASSERT_TRUE(Start(sender));
        // Enough that some are still waiting to be committed when it stops.
        SubmitRange(sender, 0, 2000);
        // Stop has to write out what is still uncommitted before it ends; otherwise fewer than
        // 2000 would be queued, or some would be dropped.
        sender.Stop();
        EXPECT_EQ(sender.Status().queued, 2000);
        EXPECT_EQ(sender.Status().dropped, 0);
    }
    ASSERT_EQ(m_server.Listen(port), port);
    ShareSender again(options);
    ASSERT_TRUE(Start(again));
    ASSERT_TRUE(Sent(again, 2000));
    EXPECT_EQ(FrameNumbers(m_server.Answered()), Range(0, 2000));
}

TEST_F(Sender, AHandedInFrameIsCommittedWithinAQuarterSecond)
{
    m_server.Close(); // nothing leaves the queue meanwhile
    ShareSender sender(FastOptions(m_folder));
    ASSERT_TRUE(Start(sender));
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(sender.Submit(NumberedFrame(i)));
        ASSERT_TRUE(sender.WaitUntilCommitted(5s));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms) << i;
        EXPECT_EQ(sender.Status().uncommitted, 0);
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(sender.Status().queued, 5);
    // Kept in WAL mode: the log file sits beside the queue while it is open.
    EXPECT_TRUE(QFile::exists(FastOptions(m_folder).queuePath + "-wal"));
}

TEST_F(Sender, TheQueueLivesInTheUsersDataFolder)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The test relies on the environment naming a data folder and fails if it does not.
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(DefaultQueuePath(), data + "/TAVRIK-1/Nobrel/sharing-queue.sqlite");
    // This path is not in the test's own folder, so a file left by an earlier run could bring old
    // frames along.
    QFile::remove(DefaultQueuePath());
    SenderOptions options = FastOptions(m_folder);
    // An empty path selects the default one.
    options.queuePath.clear();
    ShareSender sender(options);
    EXPECT_EQ(sender.QueuePath(), DefaultQueuePath());
    ASSERT_TRUE(Start(sender));
    ASSERT_TRUE(sender.Submit(NumberedFrame(7)));
    ASSERT_TRUE(Sent(sender, 1));
    EXPECT_TRUE(QFile::exists(DefaultQueuePath()));
}

TEST_F(Sender, AQueueThatCannotBeUsedLeavesSharingOffWithAClearMessage)
{
    const QString inUse = m_folder + "/held.sqlite";
    SenderOptions holderOptions = FastOptions(m_folder);
    holderOptions.queuePath = inUse;
    // Keeps its queue open throughout the test, which makes that file the one in use in the table
    // below.
    ShareSender holder(holderOptions);
    ASSERT_TRUE(Start(holder));

    QFile garbage(m_folder + "/garbage.sqlite");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QFile blocker(m_folder + "/a-file");
    // Opening for writing creates an empty file, so a folder of that name cannot be made and the
    // path beneath it must fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        // A queue of a later format.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(m_folder + "/newer.sqlite");
        ASSERT_TRUE(db.open());
        // user_version is kept in the database file itself, so it is still there when the sender
        // opens the file. The query is a temporary and is gone before the connection closes.
        QSqlQuery(db).exec("PRAGMA user_version=7");
        db.close();
    }
    // Called after the block has ended, since Qt wants no QSqlDatabase object left on a connection
    // that is removed.
    QSqlDatabase::removeDatabase("newer");

    struct Case {
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {m_folder + "/a-file/sub/queue.sqlite", "cannot be created"},
        {m_folder + "/garbage.sqlite", "damaged or no sharing queue"},
        {inUse, "in use by another program"},
        {m_folder + "/newer.sqlite", "newer Nobrel"},
        {m_folder, "cannot be used"}, // a folder
    };
    for (const Case& c : cases) {
        SenderOptions options = FastOptions(m_folder);
        options.queuePath = c.path;
        ShareSender sender(options);
        QString error;
        EXPECT_FALSE(sender.Start(LocalSettings(m_server.Url()), kCallsign, &error)) << c.says;
        EXPECT_TRUE(error.contains(c.says)) << c.says << ": " << error.toStdString();
        EXPECT_FALSE(sender.IsRunning());
        EXPECT_FALSE(sender.Submit(NumberedFrame(1)));
        const SharingStatus status = sender.Status();
        EXPECT_FALSE(status.running);
        // The reason stays in the status after the failed start, so it can be shown later as well
        // as at the call.
        EXPECT_EQ(status.problem, error);
    }
    QString error;
    // Here the settings are at fault instead of the queue: without a URL the start has to fail
    // with a message too.
    ShareSender incomplete(FastOptions(m_folder));
    SharingSettings noUrl = LocalSettings(m_server.Url());
    noUrl.url.clear();
    EXPECT_FALSE(incomplete.Start(noUrl, kCallsign, &error));
    EXPECT_EQ(error, incomplete.Status().problem);
    EXPECT_FALSE(error.isEmpty());

    // The holder was never disturbed.
    ASSERT_TRUE(holder.Submit(NumberedFrame(5)));
    ASSERT_TRUE(Sent(holder, 1));
}

TEST_F(Sender, ATestFrameSentAtOnceReportsTheServersAnswer)
{
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{400, "unknown satellite"}; });
    QObject context;
    std::optional<ServerAnswer> answer;
    const auto wait = [&] {
        return WaitFor([&] {
            // The answer is delivered through this thread's event loop, which nothing else runs
            // here. Without this call the callback would not be reached and the wait would run
            // out.
            QCoreApplication::processEvents();
            return answer.has_value();
        });
    };
    const QByteArray frame = NumberedFrame(42);
    // An empty string means the request is on its way, and the outcome follows through the
    // callback; otherwise the string says what is wrong.
    EXPECT_EQ(SendOnce(LocalSettings(m_server.Url()), kCallsign, frame, QDateTime::currentDateTimeUtc(), &context,
                       [&](const ServerAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(wait());
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(answer->text, "400 Bad Request");
    EXPECT_EQ(answer->body, "unknown satellite");
    EXPECT_EQ(FrameNumbers(m_server.Answered()), std::vector<int>{42});

    const QUrl url = m_server.Url();
    m_server.Close();
    // Cleared so that the next wait cannot be satisfied by the answer before.
    answer.reset();
    SharingSettings settings = LocalSettings(url);
    EXPECT_EQ(SendOnce(settings, kCallsign, frame, QDateTime::currentDateTimeUtc(), &context,
                       [&](const ServerAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(wait());
    // Status 0 stands for no HTTP answer at all; the text then holds the connection's error.
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->text.contains("refused", Qt::CaseInsensitive)) << answer->text.toStdString();

    // Without the satellite's number no form can be made, so the fault is returned at once and the
    // callback must stay unused.
    settings.place.noradId.reset();
    EXPECT_FALSE(
        SendOnce(settings, kCallsign, frame, QDateTime::currentDateTimeUtc(), &context, [](const ServerAnswer&) {
            ADD_FAILURE() << "nothing is sent";
        }).isEmpty());
}

TEST(ShareQueue, TheRejectedTableKeepsTheNewestTenThousand)
{
    ShareQueue queue(TestFolder() + "/queue.sqlite");
    QString error;
    ASSERT_TRUE(queue.Open(&error)) << error.toStdString();
    std::vector<QueuedFrame> frames;
    for (int i = 0; i < 10005; ++i)
        frames.push_back(QueuedFrame{0, NumberedFrame(i), i, StationIdentity{1, "X", 0, 0}});
    ASSERT_TRUE(queue.Append(frames, &error)) << error.toStdString();
    const ServerAnswer refused{400, "400 Bad Request", "no", Outcome::Rejected};
    // The limit of 20000 exceeds the 10005 frames, so one call fetches them all before the first
    // is taken out of the queue.
    for (const QueuedFrame& f : queue.Oldest(0, 20000, &error))
        ASSERT_TRUE(queue.Reject(f.id, refused, 0, &error)) << error.toStdString();
    EXPECT_EQ(queue.Count(), 0);
    const std::vector<RejectedFrame> rejected = queue.Rejected(&error);
    ASSERT_EQ(rejected.size(), 10000u);
    // Five over the limit push out the five oldest, 0 to 4. The payload holds 16 bits of the
    // number, so numbers up to 10004 stay distinct.
    EXPECT_EQ(rejected.front().frame.frame, NumberedFrame(5));
    EXPECT_EQ(rejected.back().frame.frame, NumberedFrame(10004));
}
