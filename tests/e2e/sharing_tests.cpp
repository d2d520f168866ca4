// The station sharing what it hears, run as a person runs it: nobrel
// --headless with [Sharing] on, fed by phtsim, against a telemetry server on
// 127.0.0.1 that the test starts, stops and slows down; nobrel
// --share-capture on a capture file.
#include "station_process.h"

#include "capture_frames.h"
#include "http_test_server.h"

#include "phtsim/frames.h"
#include "phtsim/terminal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

using namespace e2e;
using nobrel::test::HttpAnswer;
using nobrel::test::HttpRequest;
using nobrel::test::HttpTestServer;

namespace {

// Gives two uppercase digits a byte, so the bytes 02 01 become "0201". The tests compare this text
// exactly with the frame field of a request, so the case of the digits counts.
QByteArray Hex(const phtsim::Bytes& frame)
{
    // The length is handed over with the pointer, so a zero byte inside a frame does not end the
    // copy.
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()))
        .toHex()
        .toUpper();
}

// The expected side of the comparisons with SentFrames. Order and repeats are kept, so one vector
// comparison finds a frame lost, doubled or out of its turn.
std::vector<QByteArray> HexFrames(const std::vector<phtsim::Bytes>& frames)
{
    std::vector<QByteArray> hex;
    for (const phtsim::Bytes& f : frames)
        hex.push_back(Hex(f));
    return hex;
}

// Takes the field as the station sent it, without evening out its case: lowercase digits would
// fail against HexFrames.
std::vector<QByteArray> SentFrames(const std::vector<HttpRequest>& requests)
{
    std::vector<QByteArray> hex;
    for (const HttpRequest& r : requests)
        hex.push_back(r.Field("frame").toLatin1());
    return hex;
}

// The Z at the end of the field makes the result UTC, so it compares directly with
// currentDateTimeUtc() and with the times of a capture.
QDateTime SentTime(const HttpRequest& request)
{
    return QDateTime::fromString(request.Field("timestamp"), Qt::ISODateWithMs);
}

// Each frame carries a reading one higher than the last: VoltageFrames(7000, 25) runs from 7000 to
// 7024. As no two are alike, a swapped or repeated frame shows up in a comparison.
std::vector<phtsim::Bytes> VoltageFrames(int first, int count)
{
    std::vector<phtsim::Bytes> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(phtsim::MainVoltageFrame(first + i));
    return frames;
}

// Seconds since the epoch of a log line's clock columns (UTC offset 0).
long long LineSeconds(const std::string& line)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // sscanf returns how many fields it converted; with fewer than six the line has no whole clock
    // and gives -1. Columns after the sixth are not looked at.
    if (std::sscanf(line.c_str(), "%d, %d, %d, %d, %d, %d", &month, &day, &year, &hour, &minute, &second) != 6)
        return -1;
    // The log puts the month first, QDate wants the year first.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

bool Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// What the tests share: a telemetry server, a home folder, a simulated line and one station. The
// folder outlives a run of the station, so a test can stop m_nobrel, start it again and find the
// queue the first run left.
class Sharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listen() without an argument picks the port, and 0 means it got none. The number is kept
        // so that a test can close the server and bring it back where the settings already point.
        m_port = m_server.Listen();
        ASSERT_NE(m_port, 0);
    }

    // A complete [Sharing] section; tests that need something wrong or missing write their own.
    // Some tests call this while the server is closed, so Url() has to go on naming the same port
    // after Close().
    void WriteSettings() const
    {
        m_home.WriteSettings(m_pht.SlavePath(), "DL0ABC",
                             "[Sharing]\nEnabled=1\nUrl=" + m_server.Url().toString().toStdString() +
                                 "\nNoradId=99999\nLatitude=52.52\nLongitude=13.405\nAltitude=34\n");
    }
    // Returns once the station has the line open, so the frames a test sends next meet a station
    // that is reading. It writes the settings anew at each start, which leaves a restarted station
    // with the same callsign and server.
    void StartStation(const QStringList& extra = {})
    {
        WriteSettings();
        m_nobrel.StartNobrel(m_home, QStringList{"--headless", "--status-interval=1", "--log", LogPath()} + extra);
        ASSERT_TRUE(m_nobrel.WaitForOpen(m_pht.SlavePath())) << m_nobrel.Err();
    }
    QString LogPath() const { return QString::fromStdString(m_home.Path("pass.tlm")); }
    // The pause follows the last frame too, so 24 frames with a gap of 250 ms keep the caller here
    // for about six seconds.
    void Send(const std::vector<phtsim::Bytes>& frames, std::chrono::milliseconds gap = 20ms)
    {
        for (const phtsim::Bytes& f : frames) {
            m_pht.Send(f);
            std::this_thread::sleep_for(gap);
        }
    }
    // Searches everything the run has printed so far, not just its newest status line. A text that
    // already stood in an earlier line is found at once, so wait for counts that can only be true
    // after the step under test.
    bool WaitForStatus(const std::string& what, std::chrono::milliseconds timeout = 15s)
    {
        return m_nobrel.WaitForOut([&](const std::string& out) { return Has(out, what); }, timeout);
    }
    // Every request answered so far, once no more came for a while.
    std::vector<HttpRequest> SettledRequests(std::size_t expected)
    {
        // Waiting for the expected number alone would miss a request too many. The half second
        // after it lets a surplus one come in, and as all answers are returned, it then fails the
        // caller's comparison. EXPECT is used because an ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(m_server.WaitForAnswered(expected, 30s)) << m_server.Answered().size() << m_nobrel.Err();
        std::this_thread::sleep_for(500ms);
        return m_server.Answered();
    }

    // Destroyed last: the station ends before its server.
    HttpTestServer m_server;
    // Stays the same while the server is closed; Listen(m_port) reopens it there.
    quint16 m_port = 0;
    StationHome m_home;
    phtsim::Terminal m_pht;
    Program m_nobrel;
};

// The arrival times are checked against a window: from just before the first write to two seconds
// after the last. Four frames and two stray bytes go down the line, and only the four frames may
// reach the server.
TEST_F(Sharing, EveryFrameGoesOutAsItWasOnTheLineWithItsArrivalTime)
{
    StartStation();
    const std::vector<phtsim::Bytes> frames{phtsim::MainVoltageFrame(7421), phtsim::UptimeFrame("012:04:33:51"),
                                            phtsim::MainCurrentFrame(312), phtsim::TelemetryFrame({})};
    const QDateTime before = QDateTime::currentDateTimeUtc();
    m_pht.Send(frames[0]);
    m_pht.Send({0x00, 0x7F}); // stray bytes: no frame, not shared
    Send({frames[1], frames[2], frames[3]});
    // The station stamps a frame when its reader has it: soon, but on a loaded
    // machine not within a fixed few milliseconds of the write.
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(2000);

    const std::vector<HttpRequest> requests = SettledRequests(frames.size());
    EXPECT_EQ(SentFrames(requests), HexFrames(frames));
    // Exactly three digits of milliseconds and a Z, as in 2026-12-22T03:14:05.123Z; regex_match
    // takes the whole field, so nothing may follow.
    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    for (const HttpRequest& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.Field("source"), "DL0ABC");
        EXPECT_EQ(r.Field("noradID"), "99999");
        // The settings hold plain degrees, 52.52 and 13.405; the request carries them with the
        // letter of the hemisphere.
        EXPECT_EQ(r.Field("latitude"), "52.52N");
        EXPECT_EQ(r.Field("longitude"), "13.405E");
        EXPECT_TRUE(std::regex_match(r.Field("timestamp").toStdString(), time)) << r.Field("timestamp").toStdString();
        // One millisecond of slack, as both times are whole milliseconds and may have been rounded
        // differently.
        EXPECT_GE(SentTime(r), before.addMSecs(-1));
        EXPECT_LE(SentTime(r), after);
    }
    // The count of 4 shows that the stray bytes were not taken for a frame either sent or
    // rejected.
    EXPECT_TRUE(WaitForStatus(", sharing on, 0 queued, 4 sent, 0 rejected, last answer 201 Created at "))
        << m_nobrel.Out();
}

// Sets two kinds of short frame apart: one whose bytes stop coming before its payload is complete,
// which is counted but not sent, and one that is complete on the line but carries too little for
// its kind, which is sent.
TEST_F(Sharing, AFrameCutShortOnTheLineIsNotSharedAndIsCounted)
{
    StartStation();
    const phtsim::Bytes whole = phtsim::MainVoltageFrame(7420);
    // A main-voltage frame whose payload stops after one of its five bytes.
    m_pht.Send(phtsim::Bytes(whole.begin(), whole.begin() + 4));
    // Waiting here also matters for what follows: the station must have given up the cut frame
    // before more bytes arrive, or the start of the next frame could be taken for the rest of its
    // payload.
    EXPECT_TRUE(WaitForStatus(", 0 rejected, 1 not shared (cut short), last answer ")) << m_nobrel.Out();
    // A frame whole on the line but too short for its kind is a frame heard: sent.
    const phtsim::Bytes tooShort{2, 1};
    const std::vector<phtsim::Bytes> frames{whole, phtsim::TelemetryFrame(tooShort)};
    Send(frames);
    EXPECT_EQ(SentFrames(SettledRequests(frames.size())), HexFrames(frames));
}

// NoradId=none stands for the missing piece. The log must still get its line from the frame, while
// the reason appears both in the status line and on the error output and no request reaches the
// server.
TEST_F(Sharing, EnabledWithoutWhatItNeedsIsToldAndTheStationRunsOnUnshared)
{
    m_home.WriteSettings(m_pht.SlavePath(), "DL0ABC",
                         "[Sharing]\nEnabled=1\nUrl=" + m_server.Url().toString().toStdString() +
                             "\nNoradId=none\nLatitude=52.52\nLongitude=13.405\n");
    m_nobrel.StartNobrel(m_home, {"--headless", "--status-interval=1", "--log", LogPath()});
    ASSERT_TRUE(m_nobrel.WaitForOpen(m_pht.SlavePath())) << m_nobrel.Err();
    m_pht.Send(phtsim::MainVoltageFrame(7500));
    EXPECT_TRUE(WaitFor([&] { return !DataLines(ReadText(m_home.Path("pass.tlm"))).empty(); }));
    EXPECT_TRUE(WaitForStatus(", sharing stopped (No NORAD id of the satellite is set.), 0 queued, 0 sent, "))
        << m_nobrel.Out();
    EXPECT_TRUE(Has(m_nobrel.Err(), "Sharing: Frames are not shared: No NORAD id of the satellite is set.\n"))
        << m_nobrel.Err();
    EXPECT_EQ(m_server.Received(), 0);
}

// Five of 25 frames go out, the server closes, and the other 20 are heard while it is away. They
// must wait in the queue and follow in order once the server is back on the same port.
TEST_F(Sharing, WhileTheServerIsAwayNothingIsLostAndEachFrameArrivesOnceInOrder)
{
    StartStation();
    const std::vector<phtsim::Bytes> frames = VoltageFrames(7000, 25);
    Send({frames.begin(), frames.begin() + 5});
    // The server closes only after these five are answered; otherwise the status awaited below, 20
    // queued and 5 sent, would not be certain.
    ASSERT_TRUE(m_server.WaitForAnswered(5, 15s));
    m_server.Close();
    Send({frames.begin() + 5, frames.end()}, 60ms);
    EXPECT_TRUE(WaitForStatus(", sharing retrying, 20 queued, 5 sent, ")) << m_nobrel.Out();
    // Taken before the server listens again, so a frame stamped when it was sent, not when it was
    // heard, would carry a later time and fail the check below.
    const QDateTime back = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(m_server.Listen(m_port), m_port);

    const std::vector<HttpRequest> requests = SettledRequests(frames.size());
    EXPECT_EQ(SentFrames(requests), HexFrames(frames));
    for (const HttpRequest& r : requests) // the time each was heard, not sent
        EXPECT_LT(SentTime(r), back) << r.Field("frame").toStdString();
    EXPECT_TRUE(WaitForStatus(", sharing on, 0 queued, 25 sent, ")) << m_nobrel.Out();
}

// SIGKILL leaves the station no chance to save anything on its way out, so a frame must already be
// stored by the time the status line counts it as queued. The server is closed first so that all
// ten are still waiting then.
TEST_F(Sharing, WhatAKilledStationHadQueuedIsSentWhenItStartsAgain)
{
    m_server.Close();
    StartStation();
    const std::vector<phtsim::Bytes> frames = VoltageFrames(7100, 10);
    Send(frames);
    ASSERT_TRUE(WaitForStatus(", 10 queued, 0 sent, ")) << m_nobrel.Out();
    m_nobrel.Signal(SIGKILL);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_server.Received(), 0);

    ASSERT_EQ(m_server.Listen(m_port), m_port);
    StartStation();
    EXPECT_EQ(SentFrames(SettledRequests(frames.size())), HexFrames(frames));
}

// Every answer takes three seconds while frames come in for about six. The log is read as soon as
// the sending ends, so its lines cover just the time in which the station was waiting for the
// server.
TEST_F(Sharing, ASlowServerLeavesTheLogItsLineEverySecond)
{
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{201, "{}", 3s}; });
    StartStation();
    Send(VoltageFrames(7200, 24), 250ms);

    const std::vector<std::string> lines = DataLines(ReadText(m_home.Path("pass.tlm")));
    // Guards the loop below, which would check nothing if the log held one line or none.
    ASSERT_GE(lines.size(), 4u) << ReadText(m_home.Path("pass.tlm"));
    // A one-second timer on a loaded machine may step over a second of the
    // clock now and then; a station held by the server would leave three.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(LineSeconds(lines[i]) - LineSeconds(lines[i - 1]), 2) << lines[i - 1] << "\n" << lines[i];
    // With one request at a time, begun at about 0, 3 and 6 seconds, no more than three fit. More
    // would mean requests sent side by side.
    EXPECT_LE(m_server.Received(), 3);
}

// The living pass of phtsim, captured by the station as it shares it: the
// server gets exactly the frames the capture holds, each at its time.
TEST_F(Sharing, ADemoPassArrivesFrameForFrame)
{
    const std::string link = m_home.Path("pht");
    Program pht;
    pht.StartPhtsim({"--link", QString::fromStdString(link), "--rate", "20", "--seed", "17"});
    // The link appears once phtsim has its terminal; the station is started after that, as the
    // link is the line its settings name.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(link); }));
    m_home.WriteSettings(link, "DL0ABC",
                         "[Sharing]\nEnabled=1\nUrl=" + m_server.Url().toString().toStdString() +
                             "\nNoradId=99999\nLatitude=-33.9\nLongitude=18.4\n");
    const std::string capture = m_home.Path("pass.cap");
    m_nobrel.StartNobrel(m_home, {"--headless", "--status-interval=1", "--log", LogPath(), "--capture",
                                  QString::fromStdString(capture)});
    // Sixty answers make the pass long enough to compare. The simulator is then ended before the
    // station, so that the station can empty its queue with nothing new coming in.
    ASSERT_TRUE(m_server.WaitForAnswered(60, 20s)) << m_nobrel.Err();
    pht.Signal(SIGTERM);
    ASSERT_TRUE(pht.WaitForExit());
    // The line is gone: once a status line after that shows the queue empty, all is sent.
    std::this_thread::sleep_for(1500ms);
    // Status lines from during the pass may already have shown an empty queue. Only output after
    // this mark counts, which is why WaitForStatus, searching from the beginning, will not do
    // here.
    const std::size_t mark = m_nobrel.Out().size();
    ASSERT_TRUE(m_nobrel.WaitForOut([&](const std::string& out) {
        return Has(out.substr(mark), "sharing on, 0 queued");
    })) << m_nobrel.Out();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());

    std::vector<nobrel::sharing::TimedFrame> captured;
    // Splits the capture into frames again, each with the time it was received, and collects them
    // as the expected list.
    const auto summary = nobrel::sharing::SplitCapture(QString::fromStdString(capture), [&](const auto& f) {
        captured.push_back(f);
        return true;
    });
    ASSERT_TRUE(summary.error.isEmpty()) << summary.error.toStdString();
    const std::vector<HttpRequest> requests = m_server.Answered();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(requests.size(), captured.size());
    for (std::size_t i = 0; i < captured.size(); ++i) {
        ASSERT_EQ(requests[i].Field("frame").toLatin1(), captured[i].bytes.toHex().toUpper()) << i;
        // The time in the request less the time from the capture. The two may differ a little:
        // from 2 ms early to 499 ms late passes, so a frame captured at .100 and stamped .350 is
        // 250 ms late and passes.
        const qint64 late = captured[i].receivedUtc.msecsTo(SentTime(requests[i]));
        EXPECT_TRUE(late >= -2 && late < 500) << i << ": " << late << " ms";
    }
}

TEST_F(Sharing, AStopWaitsForTheAnswerInFlightSoAfterARestartTheServerHoldsEachFrameOnce)
{
    // The first request is answered late: SIGTERM comes while it is in flight.
    m_server.SetResponder([](const HttpRequest&, int index) { return HttpAnswer{201, "{}", index == 0 ? 2s : 0ms}; });
    // Closed while the frames come in, so that all five are queued and the first request, answered
    // late, has four more behind it.
    m_server.Close();
    StartStation();
    const std::vector<phtsim::Bytes> frames = VoltageFrames(7400, 5);
    Send(frames);
    ASSERT_TRUE(WaitForStatus(", 5 queued, 0 sent, ")) << m_nobrel.Out();
    ASSERT_EQ(m_server.Listen(m_port), m_port);
    // Waits for a request received, not answered: the signal has to arrive within the two seconds
    // in which the answer is still due.
    ASSERT_TRUE(m_server.WaitForReceived(1, 15s));
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit(40s));
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();

    StartStation();
    // The server's list covers both runs, so it does not matter how many frames went out before
    // the stop. A station that left without the pending answer would send the first frame again,
    // and the total would be six.
    EXPECT_EQ(SentFrames(SettledRequests(frames.size())), HexFrames(frames));
    // A server stores a frame as the request comes, before its answer.
    EXPECT_EQ(m_server.Received(), 5);
}

TEST_F(Sharing, ACallsignTheServerWouldRefuseOrAnEnabledNotUnderstoodIsSaidAndNothingIsSent)
{
    // One character over the limit of 45 that the message names.
    const std::string longCall(46, 'D');
    m_home.WriteSettings(m_pht.SlavePath(), longCall,
                         "[Sharing]\nEnabled=1\nUrl=" + m_server.Url().toString().toStdString() +
                             "\nNoradId=99999\nLatitude=52.52\nLongitude=13.405\n");
    m_nobrel.StartNobrel(m_home, {"--headless", "--status-interval=1", "--log", LogPath()});
    ASSERT_TRUE(m_nobrel.WaitForOpen(m_pht.SlavePath())) << m_nobrel.Err();
    m_pht.Send(phtsim::MainVoltageFrame(7500));
    const std::string why = "The callsign is 46 characters long; a telemetry server takes at most 45.";
    EXPECT_TRUE(WaitForStatus(", sharing stopped (" + why + "), 0 queued, 0 sent, ")) << m_nobrel.Out();
    EXPECT_TRUE(Has(m_nobrel.Err(), "Sharing: Frames are not shared: " + why + "\n")) << m_nobrel.Err();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());

    m_home.WriteSettings(m_pht.SlavePath(), "DL0ABC",
                         "[Sharing]\nEnabled=maybe\nUrl=" + m_server.Url().toString().toStdString() +
                             "\nNoradId=99999\nLatitude=52.52\nLongitude=13.405\n");
    m_nobrel.StartNobrel(m_home, {"--headless", "--status-interval=1", "--log", LogPath()});
    ASSERT_TRUE(m_nobrel.WaitForOpen(m_pht.SlavePath())) << m_nobrel.Err();
    m_pht.Send(phtsim::MainVoltageFrame(7501));
    // Waits for a whole line of output, because the check below that "sharing" does not appear
    // would also hold for a station that had printed nothing yet.
    ASSERT_TRUE(m_nobrel.WaitForOut([](const std::string& out) { return Has(out, "\n"); })) << m_nobrel.Out();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    const std::string note =
        "Enabled=maybe in [Sharing] is not understood (1, true, yes or on shares): sharing is off.";
    const std::string err = m_nobrel.Err();
    EXPECT_TRUE(Has(err, note)) << err;
    // The first and the last place of the note are the same only if it appears once.
    EXPECT_EQ(err.find(note), err.rfind(note)) << "said once: " << err;
    EXPECT_FALSE(Has(m_nobrel.Out(), "sharing")) << m_nobrel.Out();
    EXPECT_EQ(m_server.Received(), 0);
}

// Of eight frames the first is refused with "{}", the second accepted, and the next five refused
// with one and the same text. That pauses sharing after 7 requests. The five go back to waiting
// with the eighth, which makes 6 queued; only the first counts as rejected.
TEST_F(Sharing, TheSameRefusalForEveryFramePausesSharingAndRequeueBringsBackTheSingleOnes)
{
    // The first frame alone refused, then the same refusal for everything.
    const QByteArray refusal = R"({"noradID":["Satellite 99999 does not exist."]})";
    m_server.SetResponder([&](const HttpRequest&, int index) {
        return index == 1 ? HttpAnswer{} : HttpAnswer{400, index == 0 ? QByteArray("{}") : refusal};
    });
    StartStation();
    const std::vector<phtsim::Bytes> frames = VoltageFrames(7600, 8);
    Send(frames);
    EXPECT_TRUE(WaitForStatus(
        ", sharing paused (the server refuses every frame: 400 Bad Request: " + refusal.toStdString() +
        "), 6 queued, 1 sent, 1 rejected, last answer 400 Bad Request: " + refusal.toStdString() + " at "))
        << m_nobrel.Out();
    EXPECT_EQ(m_server.Received(), 7);
    // Requeue is refused while the station holds the queue.
    Program requeue;
    // Run with the same home, so it reaches for the queue the station has open. It must leave with
    // 1 and move nothing; the same command succeeds once the station has ended.
    requeue.StartNobrel(m_home, {"--share-requeue"});
    ASSERT_TRUE(requeue.WaitForExit());
    EXPECT_EQ(requeue.ExitCode(), 1);
    EXPECT_TRUE(Has(requeue.Err(), "nobrel: nothing is moved: The sharing queue ")) << requeue.Err();
    EXPECT_TRUE(Has(requeue.Err(), " is in use by another program")) << requeue.Err();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());

    requeue.StartNobrel(m_home, {"--share-requeue"});
    ASSERT_TRUE(requeue.WaitForExit());
    EXPECT_EQ(requeue.ExitCode(), 0) << requeue.Err();
    EXPECT_TRUE(Has(requeue.Out(), "nobrel: 1 rejected frames are back in the sharing queue ")) << requeue.Out();

    // Mended: the next start sends the refused ones and the rest, in the order heard.
    m_server.SetResponder({});
    StartStation();
    // Seven requests from the first run and seven from the second: the requeued frame and the six
    // that were still queued.
    const std::vector<HttpRequest> requests = SettledRequests(7 + 7);
    ASSERT_EQ(requests.size(), 14u);
    // The frame at index 1 was accepted and must not come again. The requeued one stands first,
    // since it was heard before the others, although it returned to the queue last.
    std::vector<phtsim::Bytes> expected{frames[0]};
    expected.insert(expected.end(), frames.begin() + 2, frames.end());
    EXPECT_EQ(SentFrames({requests.begin() + 7, requests.end()}), HexFrames(expected));
}

// For runs that read a capture file and end by themselves. The line of the base fixture is only
// named in the settings here; the frames come from the file.
class ShareCapture : public Sharing {
protected:
    // Three frames and a stray byte, a second apart from 03:14:05.123456 on.
    std::string WriteCapture() const
    {
        const std::string path = m_home.Path("old.cap");
        // WriteOnly empties an existing file, so a second call in one test leaves the same
        // capture. The file is closed as the function returns, before the caller can hand its path
        // to the program.
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nobrel-capture 1\nstart 2026-12-22T03:14:05.123456Z\n");
        const std::vector<phtsim::Bytes> chunks{kFrames[0], {0x42}, kFrames[1], kFrames[2]};
        // Each line holds the microseconds since the start, the number of bytes and their hex
        // digits; the stray byte becomes "1000000 1 42". It takes the place at one second, so the
        // three frames stand at 0, 2 and 3 seconds.
        for (std::size_t i = 0; i < chunks.size(); ++i)
            f.write(QByteArray::number(qint64(i) * 1'000'000) + ' ' + QByteArray::number(qsizetype(chunks[i].size())) +
                    ' ' + Hex(chunks[i]) + '\n');
        return path;
    }
    const std::vector<phtsim::Bytes> kFrames{phtsim::MainVoltageFrame(7300), phtsim::UptimeFrame("001:00:00:07"),
                                             phtsim::MainCurrentFrame(250)};
};

TEST_F(ShareCapture, SendsTheFramesWithTheirRecordedTimesAndEndsWhenTheyAreDelivered)
{
    WriteSettings();
    m_nobrel.StartNobrel(m_home, {"--share-capture", QString::fromStdString(WriteCapture())});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    EXPECT_TRUE(Has(m_nobrel.Out(), "old.cap: 3 frames read, 3 sent, 0 rejected (1 stray bytes, ")) << m_nobrel.Out();
    // No settling wait is needed, since the program has ended and can send nothing more.
    const std::vector<HttpRequest> requests = m_server.Answered();
    EXPECT_EQ(SentFrames(requests), HexFrames(kFrames));
    std::vector<QString> times;
    for (const HttpRequest& r : requests)
        times.push_back(r.Field("timestamp"));
    // The recorded .123456 is cut to .123, and the step from 05 to 07 is the second taken by the
    // stray byte.
    EXPECT_EQ(times, (std::vector<QString>{"2026-12-22T03:14:05.123Z", "2026-12-22T03:14:07.123Z",
                                           "2026-12-22T03:14:08.123Z"}));
}

// Answers of 503 leave the frames queued, where a 400 would reject them. The second run has to
// deliver those three without queueing them again from the file, and the third has to find nothing
// left to do.
TEST_F(ShareCapture, RunTwiceItSendsNothingTwice)
{
    // The first run is ended while the server fails: its frames stay queued.
    m_server.SetResponder([](const HttpRequest&, int) { return HttpAnswer{503}; });
    WriteSettings();
    const QString capture = QString::fromStdString(WriteCapture());
    m_nobrel.StartNobrel(m_home, {"--share-capture", capture});
    ASSERT_TRUE(m_server.WaitForReceived(1, 15s)) << m_nobrel.Err();
    m_nobrel.Signal(SIGTERM);
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 1);
    EXPECT_TRUE(Has(m_nobrel.Err(), "3 frames stay queued (ended by a signal)")) << m_nobrel.Err();

    // Again, by another name for the same file, and once more after all went out.
    m_server.SetResponder({});
    // How often the first run tried is not fixed, so the requests are counted from here on:
    // exactly three may be added by the two runs that follow.
    const int failed = m_server.Received();
    // The path is spelled differently on purpose: the capture has to be recognised as the same one
    // even so.
    m_nobrel.StartNobrel(m_home, {"--share-capture", QString::fromStdString(m_home.Path("./old.cap"))});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    EXPECT_TRUE(Has(m_nobrel.Out(), "old.cap: 3 frames read, 3 sent, 0 rejected, 3 queued by an earlier run"))
        << m_nobrel.Out();
    m_nobrel.StartNobrel(m_home, {"--share-capture", capture});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 0) << m_nobrel.Err();
    EXPECT_TRUE(Has(m_nobrel.Out(), "3 frames read, 0 sent, 0 rejected, 3 queued by an earlier run")) << m_nobrel.Out();
    EXPECT_EQ(m_server.Received() - failed, 3);
    const std::vector<HttpRequest> answered = m_server.Answered();
    // The answers of 503 stand earlier in the list, so only its last three are the deliveries.
    EXPECT_EQ(SentFrames({answered.end() - 3, answered.end()}), HexFrames(kFrames));
}

// Three ways to end with 1: a frame refused, a capture that cannot be found, and sharing not set
// up. The count of three requests after the first part shows that the refused frame was not tried
// again.
TEST_F(ShareCapture, SaysWhyNotAllWasDeliveredWithItsExitCode)
{
    // The second frame refused: the others still go out.
    m_server.SetResponder([](const HttpRequest&, int index) { return HttpAnswer{index == 1 ? 400 : 201}; });
    WriteSettings();
    m_nobrel.StartNobrel(m_home, {"--share-capture", QString::fromStdString(WriteCapture())});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 1);
    EXPECT_TRUE(Has(m_nobrel.Out(), "3 frames read, 2 sent, 1 rejected")) << m_nobrel.Out();
    EXPECT_TRUE(Has(m_nobrel.Err(), "the server refused 1 frames")) << m_nobrel.Err();
    EXPECT_EQ(m_server.Answered().size(), 3u);

    // A capture that is not there: nothing is sent.
    m_nobrel.StartNobrel(m_home, {"--share-capture", QString::fromStdString(m_home.Path("missing.cap"))});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 1);
    EXPECT_TRUE(Has(m_nobrel.Err(), "missing.cap")) << m_nobrel.Err();
    EXPECT_EQ(m_server.Received(), 3);

    // Sharing not set up: nothing is sent, and it says so.
    m_home.WriteSettings(m_pht.SlavePath(), "DL0ABC");
    m_nobrel.StartNobrel(m_home, {"--share-capture", QString::fromStdString(WriteCapture())});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_EQ(m_nobrel.ExitCode(), 1);
    EXPECT_TRUE(Has(m_nobrel.Err(), "nobrel: nothing is sent: No server address is set.")) << m_nobrel.Err();
}

} // namespace

namespace {

// Mistakes in the command line end with 2, unlike the 1 of a run that could not deliver. The
// settings and the capture are good, so a request sent too early would really reach the server and
// be counted.
TEST_F(ShareCapture, AMistakenCommandLineEndsItBeforeAnythingIsSent)
{
    WriteSettings();
    const QString capture = QString::fromStdString(WriteCapture());
    // One command line and a piece of the message it must bring on the error output.
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"--share-capture", capture, "--headless"}, "--share-capture goes alone: the station does not start"},
        {{"--share-capture", capture, "--view", "x.raw"}, "goes alone"},
        {{"--share-capture"}, "--share-capture needs a value"},
        {{"--share-capture", QString::fromStdString(m_home.Path("data"))}, "not a regular file"},
    };
    // The last case needs a path that exists without being a file; a missing one would be refused
    // for another reason.
    QDir().mkpath(QString::fromStdString(m_home.Path("data")));
    for (const Case& c : cases) {
        m_nobrel.StartNobrel(m_home, c.args);
        ASSERT_TRUE(m_nobrel.WaitForExit());
        EXPECT_EQ(m_nobrel.ExitCode(), 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(Has(m_nobrel.Err(), c.says)) << m_nobrel.Err();
    }
    EXPECT_EQ(m_server.Received(), 0);
    m_nobrel.StartNobrel(m_home, {"--help"});
    ASSERT_TRUE(m_nobrel.WaitForExit());
    EXPECT_TRUE(Has(m_nobrel.Out(), "       nobrel --share-capture FILE\n")) << m_nobrel.Out();
    EXPECT_TRUE(
        Has(m_nobrel.Out(), "  --share-capture FILE\n                  send the frames of the line capture FILE"))
        << m_nobrel.Out();
}

} // namespace

namespace {

// The bytes a line capture recorded, in order, whatever their times.
std::string CapturedHex(const std::string& path)
{
    // Only the hex column is joined, so it makes no difference how the bytes were split: "0 2
    // 0201" and "5 1 42" give the same text as "0 3 020142". The heading, the start time and notes
    // are passed over.
    std::istringstream in(ReadText(path));
    std::string all;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        long long us = 0;
        std::size_t count = 0;
        std::string hex;
        if (line.starts_with("nobrel-capture") || line.starts_with("start ") || line.starts_with("#"))
            continue;
        fields >> us >> count >> hex;
        all += hex;
    }
    return all;
}

} // namespace

// The window's station (offscreen) and nobreld hear one pass alike: the same
// log values, the same bytes captured, the same frames shared.
TEST_F(Sharing, TheWindowAndNobreldLogCaptureAndShareAPassAlike)
{
    // Both runs use the same settings, line and server, one after the other. What is compared
    // leaves out all times, as those differ between two runs.
    WriteSettings();
    const std::vector<phtsim::Bytes> pass{phtsim::UptimeFrame("003:10:20:30"), phtsim::MainVoltageFrame(7421),
                                          phtsim::TemperaturesFrame({21, 22, 18, 25, 19, 20, 15, 16, 99, -10}),
                                          phtsim::ResetCountFrame(4)};
    struct Run {
        std::vector<std::string> values;
        std::string captured;
        std::vector<QByteArray> shared;
    };
    // Plays the pass to one station with files named after it, and ends that station before
    // returning, so that the next one has the line and the queue to itself. The checks are EXPECT
    // because the lambda returns a value.
    auto hear = [&](const QString& name, const QStringList& args, const QStringList& env) {
        // The server keeps the answers of earlier runs too; this count marks where those of the
        // present run begin.
        const std::size_t before = m_server.Answered().size();
        const std::string log = m_home.Path(name.toStdString() + ".tlm");
        const std::string capture = m_home.Path(name.toStdString() + ".cap");
        Program station;
        station.StartNobrel(
            m_home,
            args + QStringList{"--log", QString::fromStdString(log), "--capture", QString::fromStdString(capture)},
            env);
        EXPECT_TRUE(station.WaitForOpen(m_pht.SlavePath())) << station.Err();
        Send(pass, 1500ms); // a log line each
        EXPECT_TRUE(WaitFor([&] { return DataLines(ReadText(log)).size() >= pass.size() - 1; })) << station.Err();
        EXPECT_TRUE(m_server.WaitForAnswered(before + pass.size(), 30s));
        station.Signal(SIGTERM);
        EXPECT_TRUE(station.WaitForExit());
        EXPECT_EQ(station.ExitCode(), 0) << station.Err();
        Run run;
        for (const std::string& line : DataLines(ReadText(log)))
            run.values.push_back(Values(line));
        run.captured = CapturedHex(capture);
        const std::vector<HttpRequest> answered = m_server.Answered();
        run.shared = SentFrames(std::vector<HttpRequest>(answered.begin() + static_cast<long>(before), answered.end()));
        return run;
    };
    // Without --headless the window starts; the offscreen platform of Qt lets it run where there
    // is no display.
    const Run window = hear("window", {}, {"QT_QPA_PLATFORM=offscreen"});
    const Run daemon = hear("nobreld", {"--headless"}, {});
    EXPECT_EQ(daemon.values, window.values);
    EXPECT_EQ(daemon.captured, window.captured);
    EXPECT_EQ(daemon.shared, window.shared);
    EXPECT_EQ(window.shared, HexFrames(pass));
    // Two empty lists would compare equal above, so at least one logged line is required.
    EXPECT_FALSE(window.values.empty());
}

// nobreld is the station without any window: it links no window library.
TEST(Nobreld, LinksNoWindowLibrary)
{
    // ldd also lists the libraries that other libraries bring in, so a window library pulled in
    // indirectly is found as well.
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(NOBRELD_EXE)});
    ASSERT_TRUE(ldd.waitForFinished(10'000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    // Shows that ldd did list the program's libraries; with empty output the two checks below
    // would hold for nothing.
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
}
