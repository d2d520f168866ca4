// Frame sharing: frames handed in are committed to the durable queue and
// sent to the server one at a time, oldest first, by a thread of its own.
//
//   ShareSender sender;
//   QString error;
//   if (!sender.Start(settings, callsign, &error))             // sharing stays off
//       ShowMessage(error);
//   sender.Submit(TelemetryLineFrame(payload), receivedUtc);      // any thread, never waits
//   SharingStatus now = sender.Status();                          // for the status line
//   sender.Stop();                                                // or the destructor
//
// Handing in costs a copy of the frame under a lock; the frame is committed
// to the queue at once by the sender's thread (well within a quarter of a
// second), so a killed program loses at most what came in that last
// instant. A frame leaves the queue when the server answered with success,
// or moves to the queue's "rejected" table when it refused that frame (see
// server_answer.h); otherwise it is tried again after a pause that doubles
// with every failure, from firstRetry up to maxRetry, each drawn at random
// between half of it and all of it. Frames go out in the order handed in;
// a restart carries on with what is queued. When five frames in a row are
// refused with the same answer, the fault is the settings' or the server's:
// sending pauses until the next Start, and those frames stay queued.
#pragma once

#include "sharing_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace nobrel::sharing {

struct SenderOptions {
    QString queuePath; // empty: DefaultQueuePath()
    std::chrono::milliseconds firstRetry{std::chrono::seconds(2)};
    std::chrono::milliseconds maxRetry{std::chrono::minutes(5)};
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
    // The capture file whose frames are handed in: each is recorded under it
    // in the queue, and one it had queued before is not queued again.
    QString capture;
};

struct SharingStatus {
    bool running = false;
    bool paused = false;     // the server refused every frame of a run the same way; see problem
    QString problem;         // why sharing is off or its queue cannot be written; empty when all is well
    bool diskFull = false;   // the queue cannot be written for want of room (problem says so)
    qint64 queued = 0;       // waiting to be sent, committed or not (while the disk is full: committed)
    qint64 uncommitted = 0;  // handed in but not yet committed to the queue
    qint64 notQueued = 0;    // dropped, and while the disk is full the frames held waiting for room
    qint64 queuedBefore = 0; // since Start: handed in from a capture that had queued them before
    qint64 sent = 0;         // since Start: answered with success
    qint64 rejected = 0;     // since Start: refused by the server
    qint64 dropped = 0;      // since Start: handed in when 16 MiB were waiting for the queue (lost)
    int failures = 0;        // failed attempts in a row (0 after any answer that settles a frame)
    QString lastAnswer;      // "201 Created", "Connection refused", ... (ServerAnswer::Said); empty before the first
    QDateTime lastAnswerUtc; // invalid before the first
};

// The pause before attempt number failures + 1: firstRetry doubled for each
// failure after the first, at most maxRetry, times 0.5 + jitter / 2 (jitter in 0..1).
std::chrono::milliseconds RetryDelay(int failures, std::chrono::milliseconds firstRetry,
                                     std::chrono::milliseconds maxRetry, double jitter);

class ShareSender {
public:
    explicit ShareSender(SenderOptions options = {});
    ~ShareSender();
    ShareSender(const ShareSender&) = delete;
    ShareSender& operator=(const ShareSender&) = delete;

    // Opens the queue and starts sending what it holds; a sender that runs is
    // stopped first, so this also takes changed settings. False, with a
    // sentence for the user in *error and in Status().problem, when the
    // settings are incomplete (SharingProblem) or the queue cannot be used.
    // Enabled is the caller's to look at.
    bool Start(const SharingSettings& settings, const QString& callsign, QString* error = nullptr);
    // Starts no new request; waits for the answer to the one under way (at
    // most the request time-out, or answerWait when shorter: then the request
    // is abandoned and its frame stays queued) and applies it, so that a
    // frame the server took is not sent again; commits what was handed in.
    void Stop(std::optional<std::chrono::milliseconds> answerWait = std::nullopt);
    bool IsRunning() const;

    // A frame as it was on the line (IsLineFrame) and when it arrived. False
    // when it is none, sharing is not running, or the frames not yet
    // committed fill 16 MiB (then counted as dropped).
    bool Submit(const QByteArray& lineFrame, const QDateTime& receivedUtc = QDateTime::currentDateTimeUtc());
    // Waits until every frame handed in so far is committed (not for the UI thread).
    bool WaitUntilCommitted(std::chrono::milliseconds timeout);
    SharingStatus Status() const;
    QString QueuePath() const;

private:
    struct Shared;
    class Worker;
    class Thread;
    SenderOptions m_options;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Thread> m_pThread;
};

} // namespace nobrel::sharing
