/*
 * Sends the frames of a capture file to the sharing server from the command line, or puts rejected
 * frames back in the queue. Each entry point returns nullopt when its option is absent. For a
 * capture, the file is split into frames that are submitted to a sender, with regular waits for
 * commits; then the queue is drained, the sender stopped, and its final counts turned into a
 * report and an exit code. SIGINT and SIGTERM set one flag that the split callback, the drain and
 * the report read.
 */
#include "share_capture.h"

#include "command_line.h"
#include "image_options.h"
#include "station_sharing.h"

#include "app.h"
#include "capture_frames.h"
#include "share_sender.h"

#include "share_queue.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <thread>

namespace nobrel::app {

namespace {

using namespace std::chrono_literals;
using nobrel::sharing::SharingStatus;

// Failed attempts in a row (about a minute of retries) after which the
// server is taken to be away.
constexpr int kGiveUpFailures = 6;
// Handed in between waits for the queue: far below the sender's limit.
constexpr int kFramesPerCommit = 1000;

// Written by the signal handler and polled by the normal code: sig_atomic_t may be written from a
// handler, and volatile makes each poll read it again.
volatile std::sig_atomic_t g_nSignal = 0;

extern "C" void OnSignal(int nSignal)
{
    g_nSignal = nSignal;
}

void Print(std::FILE* pOut, const QString& text)
{
    std::fprintf(pOut, "nobrel: %s\n", text.toLocal8Bit().constData());
}

// Until the queue is empty, the server stopped answering, or a signal came.
void Drain(const nobrel::sharing::ShareSender& sender)
{
    for (;;) {
        const SharingStatus status = sender.Status();
        // Frames not yet committed count too, as a queue that reads 0 may still be about to grow.
        // Six failures in a row, a signal, or a stopped or paused sender also end the wait.
        if ((status.queued == 0 && status.uncommitted == 0) || status.failures >= kGiveUpFailures || g_nSignal != 0 ||
            !status.running || status.paused)
            return;
        std::this_thread::sleep_for(50ms);
    }
}

int Report(const QString& file, const nobrel::sharing::CaptureSummary& summary, const SharingStatus& status)
{
    QString line = QStringLiteral("%1: %2 frames read, %3 sent, %4 rejected")
                       .arg(file)
                       .arg(summary.frames)
                       .arg(status.sent)
                       .arg(status.rejected);
    if (status.queuedBefore > 0)
        line += QStringLiteral(", %1 queued by an earlier run").arg(status.queuedBefore);
    if (summary.strayBytes + summary.droppedFrames + summary.damagedLines > 0)
        line += QStringLiteral(" (%1 stray bytes, %2 frames cut short or oversized, %3 damaged lines skipped)")
                    .arg(summary.strayBytes)
                    .arg(summary.droppedFrames)
                    .arg(summary.damagedLines);
    Print(stdout, line);
    if (!summary.error.isEmpty())
        Print(stderr, summary.error);
    if (status.rejected > 0)
        Print(stderr, QStringLiteral("the server refused %1 frames; they are kept in the queue's rejected table")
                          .arg(status.rejected));
    if (status.notQueued > 0)
        Print(stderr, QStringLiteral("%1 frames were not queued (%2)").arg(status.notQueued).arg(status.problem));
    if (status.queued > 0) {
        // The reason is chosen in order: a signal first, then the sender's own problem, and last
        // the server's latest answer.
        const QString why = g_nSignal != 0 ? QStringLiteral("ended by a signal")
                            : !status.problem.isEmpty()
                                ? status.problem
                                : QStringLiteral("the server does not answer: ") + status.lastAnswer;
        Print(stderr, QStringLiteral("%1 frames stay queued (%2); the station sends them when it shares again")
                          .arg(status.queued)
                          .arg(why));
    }
    // A run with 100 frames read, 98 sent and 2 rejected gives 1. Stray bytes and damaged lines
    // are reported above but do not change the code by themselves.
    return summary.error.isEmpty() && status.queued == 0 && status.notQueued == 0 && status.rejected == 0 &&
                   g_nSignal == 0
               ? 0
               : 1;
}

int ShareCapture(const QString& file)
{
    CProfileStore& store = AfxGetApp()->GetProfileStore();
    nobrel::sharing::SenderOptions options;
    // The same file by any name is the same capture.
    const QFileInfo info(file);
    // The canonical path resolves links but is empty for a file that does not exist, so the
    // absolute path stands in then.
    options.capture = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    nobrel::sharing::ShareSender sender(options);
    QString error;
    if (!sender.Start(CStationSharing::ReadSettings(store), CStationSharing::ProfileCallsign(store), &error)) {
        Print(stderr, QStringLiteral("nothing is sent: %1").arg(error));
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    int nSinceCommit = 0;
    const nobrel::sharing::CaptureSummary summary =
        nobrel::sharing::SplitCapture(file, [&](const nobrel::sharing::TimedFrame& f) {
            // Counted before the submit: the first wait comes at the 1000th frame, with 999 handed
            // in, and the next at the 2000th, after 1000 more.
            if (++nSinceCommit >= kFramesPerCommit) {
                nSinceCommit = 0;
                sender.WaitUntilCommitted(60s);
            }
            sender.Submit(f.bytes, f.receivedUtc);
            return g_nSignal == 0;
        });
    sender.WaitUntilCommitted(60s);
    Drain(sender);
    sender.Stop(); // what is left is committed and stays queued
    // The status is read after Stop, so that the report reflects the last commit.
    return Report(file, summary, sender.Status());
}

int ShareRequeue()
{
    nobrel::sharing::ShareQueue queue(nobrel::sharing::DefaultQueuePath());
    QString error;
    qint64 moved = 0;
    if (!queue.Open(&error) || !queue.Requeue(&moved, &error)) {
        Print(stderr, QStringLiteral("nothing is moved: %1").arg(error));
        return 1;
    }
    Print(stdout, QStringLiteral("%1 rejected frames are back in the sharing queue %2").arg(moved).arg(queue.Path()));
    return 0;
}

} // namespace

std::optional<int> RunShareRequeue(const CNobrelCommandLineInfo& early, int argc, char** argv)
{
    if (!early.m_bShareRequeue)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    return ShareRequeue();
}

std::optional<int> RunShareCapture(const CNobrelCommandLineInfo& early, int argc, char** argv)
{
    if (early.m_strShareCaptureFile.IsEmpty())
        return std::nullopt;
    QCoreApplication app(argc, argv);
    CNobrelCommandLineInfo info;
    // The early parse only tells that the option is there; the line is parsed again once the Qt
    // application exists, and the file name comes from this second parse.
    ParseAfterQt(info);
    if (!info.m_strError.empty()) {
        ReportCommandLineError(info.m_strError);
        return 2;
    }
    UseStationSettings(TRUE);
    return ShareCapture(QString::fromUtf8(info.m_strShareCaptureFile.str()));
}

} // namespace nobrel::app
