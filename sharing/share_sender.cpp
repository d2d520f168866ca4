/*
 * Sends queued frames to the server one at a time from a thread of its own. Submit puts a frame
 * into Shared and posts a Flush to the Worker, which commits the batch to the queue and calls
 * Pump. Pump posts the oldest row; OnFinished then either starts the retry timer or has Settle
 * apply the answer to the queue, after which Pump goes on. Start waits until the thread has opened
 * the queue, and Stop until the request under way has ended and the rest is committed. What both
 * sides touch while running lives in Shared, under its mutex.
 */
#include "share_sender.h"

#include "line_frames.h"
#include "server_answer.h"
#include "share_queue.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace nobrel::sharing {

namespace {

// 16 * 2^20 = 16,777,216 bytes of frames waiting for a commit; Submit drops a frame that would go
// beyond.
constexpr qsizetype kMaxUncommittedBytes = qsizetype(16) << 20;
constexpr int kAhead = 64; // rows read from the queue at a time
constexpr std::chrono::seconds kQueueRetry{1};
// Frames in a row refused with the same answer that pause sharing.
constexpr std::size_t kSameRefusals = 5;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Doubles the wait with each failure up to maxRetry, then takes between half and all of it, so
// that many senders do not come back at the same moment. With a first wait of 2 s and a limit of
// 60 s, the fourth failure gives 2 * 8 = 16 s, and a jitter of 0.5 makes it 12 s. Zero failures
// count as one, and the limit of 40 doublings keeps the power within range.
std::chrono::milliseconds RetryDelay(int failures, std::chrono::milliseconds firstRetry,
                                     std::chrono::milliseconds maxRetry, double jitter)
{
    const int doublings = std::clamp(failures - 1, 0, 40);
    const double full = std::min(double(firstRetry.count()) * std::ldexp(1.0, doublings), double(maxRetry.count()));
    return std::chrono::milliseconds(std::llround(full * (0.5 + 0.5 * std::clamp(jitter, 0.0, 1.0))));
}

// Read and written under lock only. It outlives each Worker, so the status can still be asked for
// after a stop. status.uncommitted covers frames from Submit until their commit, including a batch
// that Flush has already taken out of handedIn.
struct ShareSender::Shared {
    mutable std::mutex lock;
    std::condition_variable committed;
    std::vector<QueuedFrame> handedIn;
    qsizetype handedInBytes = 0;
    // Set while a Flush is on its way to the worker, so a burst of frames costs one event.
    bool flushPosted = false;
    bool accepting = false;
    Worker* worker = nullptr; // alive while accepting
    SharingStatus status;
};

// Lives in the sender's thread with everything it owns.
class ShareSender::Worker : public QObject {
public:
    Worker(Shared& shared, const SenderOptions& options, const QString& path, QUrl url, StationIdentity station)
        : m_shared(shared), m_options(options), m_url(std::move(url)), m_station(std::move(station)), m_queue(path)
    {
        m_retry.setSingleShot(true);
        m_queueRetry.setSingleShot(true);
        m_queueRetry.setInterval(kQueueRetry);
        m_stopWait.setSingleShot(true);
        connect(&m_stopWait, &QTimer::timeout, this, [this] {
            if (m_reply)
                m_reply->abort(); // its frame stays queued
        });
        connect(&m_retry, &QTimer::timeout, this, [this] { Pump(); });
        connect(&m_queueRetry, &QTimer::timeout, this, [this] {
            // The pending answer comes first, because Pump sends nothing while m_settling holds
            // one.
            Settle();
            Flush();
        });
    }

    bool Open(QString* error) { return m_queue.Open(error); }
    qint64 Count() const { return m_queue.Count(); }

    // Commits what was handed in, then goes on sending.
    void Flush()
    {
        std::vector<QueuedFrame> batch;
        {
            // Only the swap is done under the lock, so Submit does not wait for the disk. Clearing
            // flushPosted in the same step makes the next frame handed in post a Flush of its own.
            std::lock_guard guard(m_shared.lock);
            batch.swap(m_shared.handedIn);
            m_shared.handedInBytes = 0;
            m_shared.flushPosted = false;
        }
        if (!batch.empty() && !Commit(batch))
            return;
        Pump();
    }

    // The one place where a request begins. It does nothing while stopping, paused, waiting for an
    // answer or for a timer, so callers need not check first. An answer still in m_settling blocks
    // it too: that frame is at the front yet and would be sent a second time.
    void Pump()
    {
        if (m_stopping || m_bPaused || m_reply || m_settling || m_retry.isActive() || m_queueRetry.isActive())
            return;
        if (m_ahead.empty() && m_nSettled > 0) {
            // A batch is through: the write-ahead log starts again from nothing.
            QString error;
            // A failure here is passed over: m_nSettled keeps its value, and the checkpoint is
            // tried again when Pump next finds m_ahead empty.
            if (m_queue.Checkpoint(&error))
                m_nSettled = 0;
        }
        // Count() includes the refusals held back, as they are still rows of the queue. With 3
        // rows and 3 held there is nothing to send; with 5 rows, the 2 after the last held one are
        // read.
        if (m_ahead.empty() && m_queue.Count() > qint64(m_refused.size())) {
            QString error;
            // The refusals held back are the oldest rows; ids are not reused while they are there.
            const qint64 after = m_refused.empty() ? std::numeric_limits<qint64>::min() : m_refused.back().first.id;
            // With nothing held, the search starts at the lowest possible id and not at 0, because
            // Requeue can give ids of 0 and less.
            std::vector<QueuedFrame> rows = m_queue.Oldest(after, kAhead, &error);
            if (!error.isEmpty())
                return Trouble(error);
            m_ahead.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        if (m_ahead.empty())
            return;
        // The frame stays at the front until its answer is applied. Settle and HoldRefused rely on
        // front() being the frame that was answered.
        const QueuedFrame& f = m_ahead.front();
        m_reply = PostForm(m_net, m_url, SidsForm(f.station, f.frame, f.receivedMsUtc), m_options.requestTimeout);
        connect(m_reply, &QNetworkReply::finished, this, [this] { OnFinished(); });
    }

    // No new request; the one under way is waited for (PostForm bounds it
    // by the time-out, answerWait may be shorter) and its answer applied,
    // then the thread's loop ends.
    void Stopping(std::chrono::milliseconds answerWait)
    {
        m_stopping = true;
        m_retry.stop();
        m_queueRetry.stop();
        if (!m_reply)
            return QThread::currentThread()->quit();
        // A wait as long as the time-out needs no timer, since PostForm's deadline ends the
        // request by then.
        if (answerWait < m_options.requestTimeout)
            m_stopWait.start(answerWait);
    }

    // After the loop: commits what was handed in and closes the queue.
    void Shutdown()
    {
        // Keeps Pump from sending and Trouble from starting its timer while the last answer and
        // the last frames are written below.
        m_stopping = true;
        m_retry.stop();
        m_queueRetry.stop();
        if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
            // Disconnected before the abort, which emits finished(): OnFinished would run with
            // m_reply already null and read through it.
            disconnect(reply, nullptr, this, nullptr);
            reply->abort();
            delete reply;
        }
        Settle();
        Flush();
        std::lock_guard guard(m_shared.lock);
        // What Flush could not commit is given up here and counted as dropped. Setting uncommitted
        // to zero then releases WaitUntilCommitted, also when frames were lost.
        m_shared.status.dropped += static_cast<qint64>(m_shared.handedIn.size());
        m_shared.handedIn.clear();
        m_shared.handedInBytes = 0;
        m_shared.status.uncommitted = 0;
        m_shared.status.queued = m_queue.Count();
        m_shared.committed.notify_all();
        m_queue.Close();
    }

private:
    // On failure the frames and their bytes go back to the front of handedIn, which may then hold
    // more than the limit until the next try. status.uncommitted stays as it is, because Flush did
    // not lower it when taking the batch.
    bool Commit(std::vector<QueuedFrame>& batch)
    {
        for (QueuedFrame& f : batch)
            f.station = m_station;
        QString error;
        qint64 nKnown = 0;
        if (!m_queue.Append(batch, &error, m_options.capture, &nKnown)) {
            {
                // Kept, ahead of what came since, for the next try.
                std::lock_guard guard(m_shared.lock);
                for (const QueuedFrame& f : batch)
                    m_shared.handedInBytes += f.frame.size();
                m_shared.handedIn.insert(m_shared.handedIn.begin(), std::make_move_iterator(batch.begin()),
                                         std::make_move_iterator(batch.end()));
            }
            Trouble(error);
            return false;
        }
        std::lock_guard guard(m_shared.lock);
        // Known frames leave this count without adding a row: of 10 handed in with 4 known,
        // status.queued ends up 4 lower than before the commit.
        m_shared.status.uncommitted -= static_cast<qint64>(batch.size());
        m_shared.status.queuedBefore += nKnown;
        Counted();
        m_shared.committed.notify_all();
        return true;
    }

    void OnFinished()
    {
        // Emptied first, because the Pump that follows a settled answer does nothing while m_reply
        // is set.
        QNetworkReply* reply = std::exchange(m_reply, nullptr);
        ServerAnswer answer = ReadAnswer(*reply);
        // Not deleted on the spot, as this runs inside a signal of the reply.
        reply->deleteLater();
        {
            std::lock_guard guard(m_shared.lock);
            m_shared.status.lastAnswer = answer.Said();
            m_shared.status.lastAnswerUtc = QDateTime::currentDateTimeUtc();
            if (answer.outcome == Outcome::Retry)
                m_shared.status.failures = ++m_failures;
        }
        if (answer.outcome != Outcome::Retry) {
            // Parked in a member so that the answer survives when the queue cannot be written; the
            // queue's retry timer then calls Settle again without asking the server twice.
            m_settling = std::move(answer);
            Settle();
        } else if (!m_stopping) {
            // The frame is still a row of the queue, so only the time of the next attempt has to
            // be set. When stopping, even that is left out and the next start sends it again.
            const double jitter = QRandomGenerator::global()->generateDouble();
            m_retry.start(RetryDelay(m_failures, m_options.firstRetry, m_options.maxRetry, jitter));
        }
        if (m_stopping)
            QThread::currentThread()->quit();
    }

    // Applies the answer for the oldest frame to the queue. A refusal is
    // held back while the same one may follow: a run of them is the
    // station's or the server's fault, not the frames'.
    void Settle()
    {
        if (!m_settling)
            return;
        if (m_settling->outcome == Outcome::Rejected)
            return HoldRefused();
        // A delivery shows that the server does take frames, so the run of refusals ends here. It
        // is moved first, while the delivered frame still waits in m_settling.
        if (!SetAsideRefused())
            return;
        QString error;
        // Until the row is gone, neither m_ahead nor m_settling changes, so a later try finds the
        // same frame and the same answer.
        if (!m_queue.Remove(m_ahead.front().id, &error))
            return Trouble(error);
        m_ahead.pop_front();
        m_settling.reset();
        m_failures = 0;
        ++m_nSettled;
        {
            std::lock_guard guard(m_shared.lock);
            ++m_shared.status.sent;
            m_shared.status.failures = 0;
            Counted();
        }
        Pump();
    }

    // Adds the front frame to the run of equal refusals, compared by what Said() shows. Two frames
    // refused with one answer and a third with another: the first two move to "rejected" and the
    // third starts a new run. The fifth equal refusal in a row pauses sending. An answer that asks
    // for a retry does not end a run. If moving the old run fails, the new answer stays in
    // m_settling for the next try.
    void HoldRefused()
    {
        if (!m_refused.empty() && m_refused.back().second.Said() != m_settling->Said() && !SetAsideRefused())
            return;
        m_refused.emplace_back(std::move(m_ahead.front()), std::move(*m_settling));
        m_ahead.pop_front();
        m_settling.reset();
        m_failures = 0;
        {
            std::lock_guard guard(m_shared.lock);
            m_shared.status.failures = 0;
        }
        if (m_refused.size() < kSameRefusals)
            return Pump();
        // The refused frames never left the queue; they go again with the next start.
        m_bPaused = true;
        m_strPause = QStringLiteral("the server refuses every frame: ") + m_refused.back().second.Said();
        std::lock_guard guard(m_shared.lock);
        m_shared.status.paused = true;
        m_shared.status.problem = m_strPause;
    }

    // The refusals held back were single ones: moved to "rejected", in order.
    bool SetAsideRefused()
    {
        while (!m_refused.empty()) {
            QString error;
            // The time recorded is that of the move, which can be later than the refusal itself.
            if (!m_queue.Reject(m_refused.front().first.id, m_refused.front().second, NowMs(), &error)) {
                Trouble(error);
                return false;
            }
            // Taken off one by one as each is moved, so after a failure halfway the next try goes
            // on with the first frame still held.
            m_refused.pop_front();
            ++m_nSettled;
            std::lock_guard guard(m_shared.lock);
            ++m_shared.status.rejected;
            Counted();
        }
        return true;
    }

    // Under the lock, after the queue took or gave up frames.
    void Counted()
    {
        // Frames not yet committed count as queued, too. A write that worked also ends any trouble
        // with the queue, and the problem shown falls back to the reason for the pause, which is
        // empty when there is none.
        m_shared.status.queued = m_queue.Count() + m_shared.status.uncommitted;
        if (m_bTrouble) {
            m_bTrouble = false;
            m_shared.status.problem = m_strPause;
            m_shared.status.diskFull = false;
        }
    }

    // The queue could not be read or written: tried again in a second.
    void Trouble(const QString& error)
    {
        m_bTrouble = true;
        {
            std::lock_guard guard(m_shared.lock);
            m_shared.status.problem = error;
            m_shared.status.diskFull = IsDiskFull(error);
        }
        // No timer while stopping, as Shutdown makes the last try itself.
        if (!m_stopping)
            m_queueRetry.start();
    }

    Shared& m_shared;
    const SenderOptions m_options;
    const QUrl m_url;
    const StationIdentity m_station;
    ShareQueue m_queue;
    QNetworkAccessManager m_net;
    QNetworkReply* m_reply = nullptr; // owned by m_net until finished
    std::deque<QueuedFrame> m_ahead;  // the oldest rows of the queue, in order
    std::optional<ServerAnswer> m_settling;
    std::deque<std::pair<QueuedFrame, ServerAnswer>> m_refused; // the latest run of one refusal, still queued
    bool m_bPaused = false;
    int m_nSettled = 0; // frames sent or set aside since the last checkpoint
    QString m_strPause; // why, while paused
    QTimer m_retry;
    QTimer m_queueRetry;
    QTimer m_stopWait;
    int m_failures = 0;
    bool m_bTrouble = false;
    bool m_stopping = false;
};

// One run of the sender. Start makes a new object each time, because the promise can be fulfilled
// only once. The Worker is a local variable of run(), so its timers and network manager belong to
// the new thread.
class ShareSender::Thread : public QThread {
public:
    Thread(std::shared_ptr<Shared> shared, SenderOptions options, QString path, QUrl url, StationIdentity station)
        : m_shared(std::move(shared)), m_options(std::move(options)), m_path(std::move(path)), m_url(std::move(url)),
          m_station(std::move(station))
    {
        setObjectName(QStringLiteral("nobrel-sharing"));
    }

    // Starts the thread; the queue's trouble when it cannot be opened, else empty.
    QString Begin()
    {
        std::future<QString> opened = m_opened.get_future();
        start();
        // Not running and no word from it: the thread could not be made.
        if (!isRunning() && opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return QStringLiteral("The sharing thread cannot be started.");
        // Blocks until run() has opened the queue or failed to.
        QString error = opened.get();
        // run() is on its way out, but a QThread must have ended before Start destroys the object.
        if (!error.isEmpty())
            wait();
        return error;
    }

    void End(std::chrono::milliseconds answerWait)
    {
        Worker* worker = nullptr;
        {
            std::lock_guard guard(m_shared->lock);
            m_shared->accepting = false;
            // Taking the pointer away under the lock keeps Submit from posting more. The worker
            // itself is still there for the call below, since its loop runs until Stopping ends
            // it.
            worker = std::exchange(m_shared->worker, nullptr);
        }
        if (worker)
            QMetaObject::invokeMethod(
                worker, [worker, answerWait] { worker->Stopping(answerWait); }, Qt::QueuedConnection);
        else
            quit();
        wait();
    }

protected:
    void run() override
    {
        Worker worker(*m_shared, m_options, m_path, m_url, m_station);
        QString error;
        if (!worker.Open(&error)) {
            // Begin takes an empty string for success, so a failure has to carry some text.
            m_opened.set_value(error.isEmpty() ? QStringLiteral("The sharing queue cannot be opened.") : error);
            return;
        }
        {
            std::lock_guard guard(m_shared->lock);
            m_shared->status = SharingStatus();
            m_shared->status.running = true;
            m_shared->status.queued = worker.Count();
            m_shared->handedIn.clear();
            m_shared->handedInBytes = 0;
            m_shared->flushPosted = false;
            m_shared->worker = &worker;
            m_shared->accepting = true;
        }
        // Queued, so that frames left from an earlier run are taken up as soon as the loop runs.
        QMetaObject::invokeMethod(
            &worker, [&worker] { worker.Pump(); }, Qt::QueuedConnection);
        // Released only after Shared is filled in, so that Submit is accepted by the time Start
        // returns.
        m_opened.set_value(QString());
        exec();
        {
            std::lock_guard guard(m_shared->lock);
            // From here on Submit cannot reach the worker, which ends with this function. A Flush
            // posted but not yet run is no loss, as Shutdown collects the same frames.
            m_shared->accepting = false;
            m_shared->worker = nullptr;
        }
        // Called without the lock, which Shutdown takes itself; a std::mutex cannot be locked
        // twice by one thread.
        worker.Shutdown();
        std::lock_guard guard(m_shared->lock);
        m_shared->status.running = false;
    }

private:
    std::shared_ptr<Shared> m_shared;
    const SenderOptions m_options;
    const QString m_path;
    const QUrl m_url;
    const StationIdentity m_station;
    std::promise<QString> m_opened;
};

ShareSender::ShareSender(SenderOptions options) : m_options(std::move(options)), m_shared(std::make_shared<Shared>()) {}

ShareSender::~ShareSender()
{
    Stop();
}

bool ShareSender::Start(const SharingSettings& settings, const QString& callsign, QString* error)
{
    Stop();
    QString problem = SharingProblem(settings, callsign);
    if (problem.isEmpty()) {
        // The optionals are dereferenced only after SharingProblem has found nothing to object to,
        // so its check has to cover all three.
        const StationIdentity station{*settings.place.noradId, callsign.trimmed(), *settings.place.latitude,
                                      *settings.place.longitude};
        auto thread = std::make_unique<Thread>(m_shared, m_options, QueuePath(),
                                               QUrl(settings.url.trimmed(), QUrl::StrictMode), station);
        problem = thread->Begin();
        if (problem.isEmpty())
            m_pThread = std::move(thread);
    }
    if (!problem.isEmpty()) {
        std::lock_guard guard(m_shared->lock);
        m_shared->status.running = false;
        m_shared->status.problem = problem;
    }
    if (error)
        *error = problem;
    return problem.isEmpty();
}

// Blocks until the thread has ended, and does nothing when none is running. Without an argument,
// the request under way may use its full time-out; the destructor stops in this way.
void ShareSender::Stop(std::optional<std::chrono::milliseconds> answerWait)
{
    if (!m_pThread)
        return;
    m_pThread->End(answerWait.value_or(m_options.requestTimeout));
    m_pThread.reset();
}

bool ShareSender::IsRunning() const
{
    // Turns false as soon as a stop begins, while status.running stays true until the last frames
    // are written.
    std::lock_guard guard(m_shared->lock);
    return m_shared->accepting;
}

// True means that the frame is held in memory, not yet on disk; WaitUntilCommitted waits for that.
// Only a frame turned away for lack of room counts as dropped, not one that is malformed or comes
// while no sender is running.
bool ShareSender::Submit(const QByteArray& lineFrame, const QDateTime& receivedUtc)
{
    if (!IsLineFrame(lineFrame))
        return false;
    Shared& s = *m_shared;
    std::lock_guard guard(s.lock);
    if (!s.accepting)
        return false;
    if (s.handedInBytes + lineFrame.size() > kMaxUncommittedBytes) {
        ++s.status.dropped;
        return false;
    }
    QueuedFrame f;
    f.frame = lineFrame;
    f.receivedMsUtc = receivedUtc.toMSecsSinceEpoch();
    s.handedIn.push_back(std::move(f));
    s.handedInBytes += lineFrame.size();
    ++s.status.uncommitted;
    ++s.status.queued;
    if (!s.flushPosted) {
        s.flushPosted = true;
        // Posted with the lock still held: run() clears this pointer under the same lock before
        // the Worker is destroyed, so it is alive here.
        Worker* worker = s.worker;
        QMetaObject::invokeMethod(
            worker, [worker] { worker->Flush(); }, Qt::QueuedConnection);
    }
    return true;
}

// False when the time runs out first. A stop also ends the wait with true, even if it had to drop
// frames, so status.dropped tells whether all were kept.
bool ShareSender::WaitUntilCommitted(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m_shared->lock);
    return m_shared->committed.wait_for(guard, timeout, [this] { return m_shared->status.uncommitted == 0; });
}

SharingStatus ShareSender::Status() const
{
    std::lock_guard guard(m_shared->lock);
    SharingStatus status = m_shared->status;
    status.notQueued = status.dropped;
    // With a full disk, the uncommitted frames are shown as not queued. For example, 12 queued
    // with 3 of them uncommitted and 2 dropped are reported as 9 queued and 5 not queued. Only the
    // copy is changed, so the shared counts stay as they are.
    if (status.diskFull) {
        status.queued -= status.uncommitted;
        status.notQueued += status.uncommitted;
    }
    return status;
}

QString ShareSender::QueuePath() const
{
    return m_options.queuePath.isEmpty() ? DefaultQueuePath() : m_options.queuePath;
}

} // namespace nobrel::sharing
