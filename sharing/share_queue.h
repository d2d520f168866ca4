// The durable queue of frames waiting for the server: an SQLite database in
// WAL mode, by default $XDG_DATA_HOME/TAVRIK-1/Nobrel/sharing-queue.sqlite.
//
// Table "queue" holds the frames in the order they were handed in, each
// with who heard it and where; table "rejected" the frames a server refused,
// with its answer (the newest 10,000 are kept). New frames are committed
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

    // In one transaction; ids are given in order.
    bool Append(const std::vector<QueuedFrame>& frames, QString* error);
    // The oldest frames after the one with that id.
    std::vector<QueuedFrame> Oldest(qint64 afterId, int limit, QString* error);
    bool Remove(qint64 id, QString* error);
    // Moves the frame to "rejected" with the answer, in one transaction.
    bool Reject(qint64 id, const ServerAnswer& answer, qint64 nowMsUtc, QString* error);
    qint64 Count() const { return m_nCount; }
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
