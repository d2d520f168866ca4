// The durable queue of frames waiting for the server: an SQLite database in
// WAL mode, by default $XDG_DATA_HOME/TAVRIK-1/Nobrel/sharing-queue.sqlite.
//
// Table "queue" holds the frames in the order they were handed in, each
// with who heard it and where; table "rejected" the frames a server refused,
// with its answer (the newest 10,000 are kept); table "capture_frames" what
// each capture file shared had queued. The write-ahead log is checkpointed
// after 64 pages and cut back to 256 KiB, so that it never fills a small disk. New frames are committed
// with a sync to disk; removals without one, so a power cut at worst sends
// a frame twice, never loses one. The database is held exclusively while it
// is open: a second program gets "in use".
//
// One object per thread, as Qt's SQL connections are.
#pragma once

#include "server_answer.h"
#include "sids_form.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace nobrel::sharing {

struct QueuedFrame {
    qint64 id = 0; // given by the queue
    QByteArray frame;
    qint64 receivedMsUtc = 0;
    StationIdentity station;
};

struct RejectedFrame {
    QueuedFrame frame;
    int status = 0;
    QString answer; // the status line and what the server said
    qint64 rejectedMsUtc = 0;
};

QString DefaultQueuePath();
// The queue's sentence is that of a full disk: "not queued: disk full (PATH)".
bool IsDiskFull(const QString& problem);

class ShareQueue {
public:
    explicit ShareQueue(QString path);
    ~ShareQueue();
    ShareQueue(const ShareQueue&) = delete;
    ShareQueue& operator=(const ShareQueue&) = delete;

    // Creates the folder and the tables as needed; false with a sentence for
    // the user when the file cannot be used (unwritable, damaged, in use).
    bool Open(QString* error);
    void Close();
    const QString& Path() const { return m_path; }

    // In one transaction; ids are given in order. With a capture named, each
    // frame is recorded under it, and one recorded there before (the same
    // time and bytes) is not queued again but counted in *pnKnown.
    bool Append(const std::vector<QueuedFrame>& frames, QString* error, const QString& capture = {},
                qint64* pnKnown = nullptr);
    // The oldest frames after the one with that id.
    std::vector<QueuedFrame> Oldest(qint64 afterId, int limit, QString* error);
    bool Remove(qint64 id, QString* error);
    // Moves the frame to "rejected" with the answer, in one transaction.
    bool Reject(qint64 id, const ServerAnswer& answer, qint64 nowMsUtc, QString* error);
    qint64 Count() const { return m_nCount; }
    // Empties the write-ahead log into the database and cuts it to nothing.
    bool Checkpoint(QString* error);
    // Every rejected frame back into the queue, ahead of what is there, in its order.
    bool Requeue(qint64* pnMoved, QString* error);
    std::vector<RejectedFrame> Rejected(QString* error);

private:
    struct Connection;
    bool Setup(QString* error);
    bool Sync(bool full, QString* error);

    QString m_path;
    std::unique_ptr<Connection> m_db;
    qint64 m_nCount = 0;
    int m_nSyncFull = -1; // the synchronous mode set, -1 before the first
};

} // namespace nobrel::sharing
