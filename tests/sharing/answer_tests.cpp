// What the server says and how it says it: an answer trickled or without
// end, the first line of a refusal for people, a run of the same refusal
// that is the station's fault, and a callsign as the server's validation
// of `source` takes it.
#include "http_test_server.h"
#include "server_answer.h"
#include "share_queue.h"
#include "share_sender.h"
#include "sharing_fixture.h"
#include "sids_form.h"

#include <gtest/gtest.h>

#include <thread>

using namespace nobrel::sharing;
using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

// Gives each test a folder of its own and a server that is already listening. Listen() returns the
// port, so 0 means failure, and a failed assertion in SetUp keeps the test body from running.
class Answers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestFolder();
        ASSERT_NE(m_server.Listen(), 0);
    }

    QString m_folder;
    HttpTestServer m_server;
};

} // namespace

TEST_F(Answers, ATrickledOrEndlessAnswerEndsTheExchangeInTimeAndCountsAsWhatCame)
{
    // The first case is ended by time: 1000 bytes at 100 ms each would take 100 s against a
    // time-out of 1 s. The two endless ones must be ended by size, which is why their time-out is
    // a long 120 s.
    struct Case {
        const char* name;
        HttpAnswer first;
        std::chrono::milliseconds timeout;
        // Only the beginning of the expected text, since it is compared with startsWith.
        const char* said;
    };
    // Each would hold the request far beyond the test's wait without its bound.
    const Case cases[] = {
        {"a byte every 100 ms of a 1000-byte body", HttpAnswer{201, QByteArray(1000, ' '), 0ms, 100ms}, 1s,
         "201 Created (answer not finished within 1 s)"},
        {"an endless chunked body", HttpAnswer{201, {}, 0ms, 0ms, true}, 120s, "201 Created (answer cut at 64 KiB)"},
        {"an endless refusal", HttpAnswer{503, {}, 0ms, 0ms, true}, 120s,
         "503 Service Unavailable (answer cut at 64 KiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server counts requests across all the cases. Only the request whose index equals the
        // count so far gets the odd answer; the ones after it, a retry included, get the default
        // one.
        const int first = m_server.Received();
        m_server.SetResponder(
            [&c, first](const HttpRequest&, int index) { return index == first ? c.first : HttpAnswer{}; });
        // The pointer difference is the index of the case, 0 to 2, so that each sender starts on a
        // queue of its own.
        SenderOptions options = FastOptions(TestFolder() + "/" + QString::number(&c - cases));
        options.requestTimeout = c.timeout;
        ShareSender sender(options);
        ASSERT_TRUE(sender.Start(LocalSettings(m_server.Url()), kCallsign));
        ASSERT_TRUE(sender.Submit(NumberedFrame(1)));
        ASSERT_TRUE(WaitFor([&] { return !sender.Status().lastAnswer.isEmpty(); }));
        EXPECT_TRUE(sender.Status().lastAnswer.startsWith(c.said)) << sender.Status().lastAnswer.toStdString();
        // Each case ends with frame 1 counted once. An unfinished 201 already counts as taken,
        // while the unfinished 503 leads to a retry that meets the default answer.
        ASSERT_TRUE(WaitFor([&] { return sender.Status().sent == 1; }));
        ASSERT_TRUE(sender.Submit(NumberedFrame(2)));
        ASSERT_TRUE(WaitFor([&] { return sender.Status().sent == 2; }));
        // A complete answer carries no remark about being cut, so nothing is left over from the
        // one before.
        EXPECT_EQ(sender.Status().lastAnswer, "201 Created");
    }
}

// The rows fix the rules: leading blank lines are skipped, an HTML page is reduced to its title,
// control characters become spaces and the ends are trimmed. The bell turns into a space next to
// the one already there, hence two spaces in that result. A 201 is shown without its body.
TEST(ServerAnswer, PeopleAreShownTheFirstLineOfWhatTheServerSaid)
{
    struct Case {
        int status;
        QByteArray body;
        const char* said;
    };
    // 12 characters, 300 times x and 3 more make 315, well over the 200 that are shown.
    const QByteArray longLine = "{\"source\":[\"" + QByteArray(300, 'x') + "\"]}";
    const Case cases[] = {
        {400, R"({"source":["Ensure this field has no more than 45 characters."]})",
         R"(400 Bad Request: {"source":["Ensure this field has no more than 45 characters."]})"},
        {404, "<!DOCTYPE html>\n<html><head>\n<title>\n  Not Found\n</title></head><body>...</body></html>",
         "404 Not Found: Not Found"},
        {400, "\n\n  first line  \nsecond line\n", "400 Bad Request: first line"},
        {400, "bell\a and tab\t", "400 Bad Request: bell  and tab"},
        {400, "", "400 Bad Request"},
        {201, R"({"id": 17})", "201 Created"},
    };
    for (const Case& c : cases) {
        ServerAnswer answer{c.status,
                            QStringLiteral("%1 %2").arg(c.status).arg(c.status == 201   ? "Created"
                                                                      : c.status == 404 ? "Not Found"
                                                                                        : "Bad Request"),
                            c.body, OutcomeOf(c.status)};
        EXPECT_EQ(answer.Said(), c.said) << c.body.toStdString();
    }
    // The first 200 characters are kept, here the 12 leading ones and 188 times x, with no mark
    // for the cut.
    const ServerAnswer cut{400, "400 Bad Request", longLine, Outcome::Rejected};
    EXPECT_EQ(cut.Said(), "400 Bad Request: " + QString::fromLatin1(longLine.left(200)));
}

TEST_F(Answers, TheSameRefusalFiveTimesInARowPausesSharingAndKeepsTheFramesQueued)
{
    const QByteArray tooLong = R"({"source":["Ensure this field has no more than 45 characters."]})";
    // Three refused one way and three another, then one taken: single refusals, set aside.
    // Then the same refusal for all.
    m_server.SetResponder([&](const HttpRequest& r, int) {
        const int n = FrameNumber(r);
        return n == 6  ? HttpAnswer{}
               : n < 6 ? HttpAnswer{400, n < 3 ? QByteArray("{\"frame\":[\"bad\"]}") : QByteArray("no")}
                       : HttpAnswer{400, tooLong};
    });
    const SenderOptions options = FastOptions(m_folder);
    {
        // The inner block ends this sender before the queue file is opened again below, because a
        // queue can be held by only one user at a time.
        ShareSender sender(options);
        ASSERT_TRUE(sender.Start(LocalSettings(m_server.Url()), kCallsign));
        for (int i = 0; i < 14; ++i)
            ASSERT_TRUE(sender.Submit(NumberedFrame(i)));
        ASSERT_TRUE(WaitFor([&] { return sender.Status().paused; }));
        std::this_thread::sleep_for(300ms); // room for a request that should not come
        const SharingStatus status = sender.Status();
        // Twelve requests are frames 0 to 5 refused, 6 taken and 7 to 11 refused alike, the fifth
        // of which brings the pause. Those last five count as queued and not as rejected, so 14 -
        // 1 - 6 = 7 frames remain.
        EXPECT_EQ(m_server.Received(), 12);
        EXPECT_EQ(status.sent, 1);
        EXPECT_EQ(status.rejected, 6);
        EXPECT_EQ(status.queued, 7);
        EXPECT_EQ(status.problem, "the server refuses every frame: 400 Bad Request: " + QString::fromLatin1(tooLong));
        // New frames are still queued while paused.
        ASSERT_TRUE(sender.Submit(NumberedFrame(14)));
        // Submit only hands the frame over; waiting for the commit makes sure it is in the file
        // that is read next.
        ASSERT_TRUE(sender.WaitUntilCommitted(10s));
        EXPECT_EQ(sender.Status().queued, 8);
    }
    ShareQueue queue(options.queuePath);
    QString error;
    ASSERT_TRUE(queue.Open(&error)) << error.toStdString();
    EXPECT_EQ(queue.Count(), 8);
    std::vector<int> rejected;
    for (const RejectedFrame& f : queue.Rejected(&error))
        rejected.push_back(NumberFromFrame(f.frame.frame));
    EXPECT_EQ(rejected, Range(0, 6));
    // Closed here so that the next sender can take the file.
    queue.Close();

    // Mended: the next start sends them all, in order.
    m_server.SetResponder({});
    ShareSender again(options);
    ASSERT_TRUE(again.Start(LocalSettings(m_server.Url()), kCallsign));
    ASSERT_TRUE(WaitFor([&] { return again.Status().sent == 8; }));
    // Answered() also holds the earlier refusals of frames 7 to 11, so only the last eight entries
    // are compared. Range takes a first number and a count: 7 to 14.
    const std::vector<int> numbers = FrameNumbers(m_server.Answered());
    EXPECT_EQ(std::vector<int>(numbers.end() - 8, numbers.end()), Range(7, 8));
}

// The station's rule for a callsign and the server's validation of `source` agree.
TEST(ServerAnswer, ACallsignIsRefusedByTheStationExactlyWhenTheServerWouldRefuseIt)
{
    // The limit is 45 characters, and the two entries with U+1F4E1 lie on either side of it. That
    // character takes two UTF-16 units in a QString, so DL1, the sign and 41 times x are 45
    // characters but have a size() of 46; counting units on one side only would show up here.
    const QString callsigns[] = {
        "DL1ABC",
        "  DL1ABC  ",
        QString(45, 'A'),
        " " + QString(45, 'A') + " ",
        QString(46, 'A'),
        QStringLiteral("DL1\U0001F4E1") + QString(41, 'x'),
        QStringLiteral("DL1\U0001F4E1") + QString(42, 'x'),
        "   ",
        QStringLiteral("DL") + QChar(0) + "1",
    };
    for (const QString& callsign : callsigns) {
        HttpRequest request;
        // The form gets the trimmed callsign, as the sender transmits it, while CallsignProblem
        // below gets the raw one and has to allow for the spaces itself.
        request.body = SidsForm(StationIdentity{99999, callsign.trimmed(), 52.5, 13.4}, NumberedFrame(1), 0);
        const HttpAnswer answer = SidsServerAnswer(request);
        // Only agreement is checked. An entry that both sides refuse passes just as one that both
        // accept.
        EXPECT_EQ(CallsignProblem(callsign).isEmpty(), answer.status == 201)
            << callsign.toStdString() << ": " << answer.body.toStdString();
    }
}
