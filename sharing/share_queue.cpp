/*
 * Keeps frames in an SQLite file until they are delivered or refused. Open makes the connection,
 * and Setup takes the lock, creates the tables, counts the rows and prepares the statements that
 * Append, Oldest, Remove and Reject then bind and run. These statements belong to one connection
 * and carry their bindings from call to call, so calls must not overlap. m_nCount mirrors the
 * number of rows in "queue" and is adjusted only after a write has succeeded. Sync chooses how
 * firmly commits reach the disk, and Trouble turns SQLite's errors into sentences for the user.
 */
#include "share_queue.h"

#include "sqlite_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <optional>

namespace nobrel::sharing {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kRejectedKept = 10000;
// The one column order for both tables. FrameOf reads by it and Append binds by it, so a change
// here must be made there too.
constexpr const char* kColumns = "received_ms, frame, norad_id, source, latitude, longitude";

constexpr int kWalPages = 64;               // checkpointed by SQLite beyond this
// With pages of 4096 bytes: 64 * 4096 = 262,144 bytes, or 256 KiB.
constexpr int kWalLimit = kWalPages * 4096; // bytes the log keeps after a checkpoint

// IsDiskFull knows the problem by this beginning, so a sentence about a full disk has to start
// with it.
const QString kDiskFull = QStringLiteral("not queued: disk full");

using namespace nobrel::platform; // SQLite's result codes

QString Trouble(const QString& path, const QSqlError& e)
{
    const QString what = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    switch (e.nativeErrorCode().toInt()) {
    case Busy:
    case Locked:
        return QStringLiteral("The sharing queue %1 is in use by another program (a second Nobrel?).").arg(path);
    case Full:
        return kDiskFull + QStringLiteral(" (%1)").arg(path);
    case Corrupt:
    case NotADb:
        return QStringLiteral("The sharing queue %1 is damaged or no sharing queue (%2); move it aside to start "
                              "a new one.")
            .arg(path, what);
    default:
        return QStringLiteral("The sharing queue %1 cannot be used: %2.").arg(path, what);
    }
}

// first is the index of received_ms in the row. Both callers select the id ahead of it, pass 1 and
// fill in the id themselves.
QueuedFrame FrameOf(const QSqlQuery& q, int first)
{
    QueuedFrame f;
    f.receivedMsUtc = q.value(first).toLongLong();
    f.frame = q.value(first + 1).toByteArray();
    f.station.noradId = q.value(first + 2).toLongLong();
    f.station.source = q.value(first + 3).toString();
    f.station.latitude = q.value(first + 4).toDouble();
    f.station.longitude = q.value(first + 5).toDouble();
    return f;
}

} // namespace

bool IsDiskFull(const QString& problem)
{
    return problem.startsWith(kDiskFull);
}

QString DefaultQueuePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TAVRIK-1/Nobrel/sharing-queue.sqlite");
}

// The prepared queries go before the connection closes.
struct ShareQueue::Connection : nobrel::platform::CSqliteConnection {
    Connection() : CSqliteConnection("nobrel-sharing") {}
    std::optional<QSqlQuery> insert, oldest, remove, reject, record;
};

ShareQueue::ShareQueue(QString path) : m_path(std::move(path)) {}

ShareQueue::~ShareQueue() = default;

void ShareQueue::Close()
{
    m_db.reset();
    // The synchronous mode belongs to the connection, so the next one has to set it anew. m_nCount
    // keeps its last value.
    m_nSyncFull = -1;
}

// Leaves the queue either fully set up or closed: a failure after the connection was made goes
// through Close(). That is why the other methods need to test only m_db. error must not be null.
bool ShareQueue::Open(QString* error)
{
    Close();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("The folder %1 for the sharing queue cannot be created.").arg(folder);
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *error = QStringLiteral("Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite).");
        return false;
    }
    m_db = std::make_unique<Connection>();
    // No waiting for a lock: a queue held by another program is reported at once.
    if (QSqlError e; !m_db->Open(m_path, 0, &e)) {
        *error = Trouble(m_path, e);
        Close();
        return false;
    }
    if (!Setup(error)) {
        Close();
        return false;
    }
    return true;
}

bool ShareQueue::Setup(QString* error)
{
    Connection& c = *m_db;
    QSqlError e;
    QSqlQuery q(c.db);
    const auto fail = [&](const QSqlError& why) {
        *error = Trouble(m_path, why);
        return false;
    };
    // Set before the log is first used: SQLite then keeps the index of the log in its own memory
    // instead of a shared-memory file, and does not let go of its lock between transactions.
    if (!c.Exec("PRAGMA locking_mode=EXCLUSIVE", &e) ||
        !c.Exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kWalLimit), &e) ||
        !c.Exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kWalPages), &e))
        return fail(e);
    if (!q.exec("PRAGMA journal_mode=WAL") || !q.next())
        return fail(q.lastError());
    if (q.value(0).toString().toLower() != QStringLiteral("wal")) {
        *error = QStringLiteral("The sharing queue %1 cannot be kept in WAL mode.").arg(m_path);
        return false;
    }
    q.finish();
    // Takes the lock, held from now on until the queue is closed.
    if (!c.Exec("BEGIN IMMEDIATE", &e))
        return fail(e);
    if (!q.exec("PRAGMA user_version") || !q.next())
        return fail(q.lastError());
    // A new file reports 0. Versions 0 and 1 go on and end as 1; a 2 is turned away here, before
    // any table is created or changed.
    const int version = q.value(0).toInt();
    q.finish();
    if (version > kSchemaVersion) {
        c.Exec("ROLLBACK", &e);
        *error = QStringLiteral("The sharing queue %1 was written by a newer Nobrel.").arg(m_path);
        return false;
    }
    // Both tables have these columns, so that Reject and Requeue can move a row with a single
    // INSERT ... SELECT.
    const QString common =
        QStringLiteral("received_ms INTEGER NOT NULL, frame BLOB NOT NULL, norad_id INTEGER NOT "
                       "NULL, source TEXT NOT NULL, latitude REAL NOT NULL, longitude REAL NOT NULL");
    // The tables and the version number are written in one transaction, so a crash halfway leaves
    // all of them or none.
    if (!c.Exec("CREATE TABLE IF NOT EXISTS queue (id INTEGER PRIMARY KEY, " + common + ")", &e) ||
        !c.Exec("CREATE TABLE IF NOT EXISTS rejected (id INTEGER PRIMARY KEY, " + common +
                    ", status INTEGER NOT NULL, answer TEXT NOT NULL, rejected_ms INTEGER NOT NULL)",
                &e) ||
        // What each capture file had queued (its path; each frame's time and bytes), so that
        // sharing a capture again queues nothing twice. Older versions pass the table by.
        !c.Exec("CREATE TABLE IF NOT EXISTS capture_frames (capture TEXT NOT NULL, received_ms INTEGER NOT NULL, "
                "frame BLOB NOT NULL, PRIMARY KEY (capture, received_ms, frame)) WITHOUT ROWID",
                &e) ||
        !c.Exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion), &e) || !c.Exec("COMMIT", &e)) {
        c.Exec("ROLLBACK", &e);
        return fail(e);
    }
    // Reads the whole queue table, so damage in it shows now, not in the middle of a pass.
    if (!q.exec("SELECT count(*) FROM queue") || !q.next())
        return fail(q.lastError());
    // From here on the count is kept by arithmetic. That works because the exclusive lock keeps
    // other programs from changing the table.
    m_nCount = q.value(0).toLongLong();
    q.finish();

    c.insert.emplace(c.db);
    c.oldest.emplace(c.db);
    c.remove.emplace(c.db);
    c.reject.emplace(c.db);
    c.record.emplace(c.db);
    const QString cols = QString::fromLatin1(kColumns);
    // Prepared only now, since SQLite looks up the tables while preparing. The SELECT goes on from
    // an id instead of an offset, so rows removed in the meantime do not shift the next batch.
    if (!c.insert->prepare("INSERT INTO queue (" + cols + ") VALUES (?, ?, ?, ?, ?, ?)") ||
        !c.oldest->prepare("SELECT id, " + cols + " FROM queue WHERE id > ? ORDER BY id LIMIT ?") ||
        !c.remove->prepare("DELETE FROM queue WHERE id = ?") ||
        !c.reject->prepare("INSERT INTO rejected (" + cols + ", status, answer, rejected_ms) SELECT " + cols +
                           ", ?, ?, ? FROM queue WHERE id = ?") ||
        !c.record->prepare("INSERT OR IGNORE INTO capture_frames (capture, received_ms, frame) VALUES (?, ?, ?)"))
        return fail(c.insert->lastError().isValid() ? c.insert->lastError() : c.reject->lastError());
    return true;
}

bool ShareQueue::Sync(bool full, QString* error)
{
    if (m_nSyncFull == int(full))
        return true;
    QSqlError e;
    if (!m_db->Exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", &e)) {
        *error = Trouble(m_path, e);
        return false;
    }
    m_nSyncFull = int(full);
    return true;
}

// All or nothing: when one frame fails, the rollback takes back the capture_frames rows as well,
// so a second try with the same batch does not take its own frames for known ones. An empty batch
// succeeds without touching the disk.
bool ShareQueue::Append(const std::vector<QueuedFrame>& frames, QString* error, const QString& capture, qint64* pnKnown)
{
    if (pnKnown)
        *pnKnown = 0;
    if (!m_db) {
        *error = QStringLiteral("The sharing queue is not open.");
        return false;
    }
    if (frames.empty())
        return true;
    if (!Sync(true, error))
        return false;
    Connection& c = *m_db;
    QSqlError e;
    if (!c.Exec("BEGIN", &e)) {
        *error = Trouble(m_path, e);
        return false;
    }
    qint64 nAdded = 0, nKnown = 0;
    const auto fail = [&](const QSqlQuery& q) {
        *error = Trouble(m_path, q.lastError());
        c.Exec("ROLLBACK", &e);
        return false;
    };
    for (const QueuedFrame& f : frames) {
        if (!capture.isEmpty()) {
            QSqlQuery& r = *c.record;
            r.bindValue(0, capture);
            r.bindValue(1, f.receivedMsUtc);
            r.bindValue(2, f.frame);
            if (!r.exec())
                return fail(r);
            // INSERT OR IGNORE changes no row when capture, time and bytes are there already. This
            // also catches repeats within one batch: of three new frames whose first and third are
            // equal, two are added and one is known.
            if (r.numRowsAffected() == 0) {
                ++nKnown; // queued before, by an earlier run
                continue;
            }
        }
        QSqlQuery& q = *c.insert;
        q.bindValue(0, f.receivedMsUtc);
        q.bindValue(1, f.frame);
        q.bindValue(2, f.station.noradId);
        q.bindValue(3, f.station.source);
        q.bindValue(4, f.station.latitude);
        q.bindValue(5, f.station.longitude);
        if (!q.exec())
            return fail(q);
        ++nAdded;
    }
    if (!c.Exec("COMMIT", &e)) {
        *error = Trouble(m_path, e);
        c.Exec("ROLLBACK", &e);
        return false;
    }
    // Waits for the COMMIT, as rows that were rolled back must not be counted. Known frames added
    // no row and are left out.
    m_nCount += nAdded;
    if (pnKnown)
        *pnKnown = nKnown;
    return true;
}

// Without an open connection there is nothing to empty, and that counts as success.
bool ShareQueue::Checkpoint(QString* error)
{
    QSqlError e;
    if (!m_db || m_db->Exec("PRAGMA wal_checkpoint(TRUNCATE)", &e))
        return true;
    *error = Trouble(m_path, e);
    return false;
}

bool ShareQueue::Requeue(qint64* pnMoved, QString* error)
{
    *pnMoved = 0;
    if (!m_db) {
        *error = QStringLiteral("The sharing queue is not open.");
        return false;
    }
    if (!Sync(true, error))
        return false;
    Connection& c = *m_db;
    QSqlError e;
    QSqlQuery q(c.db);
    // Ahead of what is queued, in the order they were refused (that of the queue then).
    const QString cols = QString::fromLatin1(kColumns);
    // The highest rejected id lands just below the lowest queued one, and the others keep their
    // distance to it. With 3 and 7 rejected and 10 first in the queue, 3 becomes 3 - 7 + 10 - 1 =
    // 5 and 7 becomes 9. With an empty queue they become -4 and 0, so readers must expect ids
    // below 1.
    const QString move = QStringLiteral("INSERT INTO queue (id, %1) SELECT id - (SELECT max(id) FROM rejected) + "
                                        "coalesce((SELECT min(id) FROM queue), 1) - 1, %1 FROM rejected ORDER BY id")
                             .arg(cols);
    if (!c.Exec("BEGIN", &e) || !q.exec(move)) {
        *error = Trouble(m_path, q.lastError().isValid() ? q.lastError() : e);
        c.Exec("ROLLBACK", &e);
        return false;
    }
    // Read before the DELETE, which replaces the connection's number of changed rows.
    const qint64 moved = q.numRowsAffected();
    q.finish();
    if (!c.Exec("DELETE FROM rejected", &e) || !c.Exec("COMMIT", &e)) {
        *error = Trouble(m_path, e);
        c.Exec("ROLLBACK", &e);
        return false;
    }
    m_nCount += moved;
    *pnMoved = moved;
    return true;
}

// An empty result can mean that no rows are left or that the read failed. Only *error tells them
// apart, and success does not clear it, so the caller has to pass an empty string.
std::vector<QueuedFrame> ShareQueue::Oldest(qint64 afterId, int limit, QString* error)
{
    std::vector<QueuedFrame> frames;
    if (!m_db) {
        *error = QStringLiteral("The sharing queue is not open.");
        return frames;
    }
    QSqlQuery& q = *m_db->oldest;
    q.bindValue(0, afterId);
    q.bindValue(1, limit);
    if (!q.exec()) {
        *error = Trouble(m_path, q.lastError());
        return frames;
    }
    while (q.next()) {
        QueuedFrame f = FrameOf(q, 1);
        f.id = q.value(0).toLongLong();
        frames.push_back(std::move(f));
    }
    // Ends the read, since a SELECT left open on the connection would stand in the way of a
    // checkpoint.
    q.finish();
    return frames;
}

bool ShareQueue::Remove(qint64 id, QString* error)
{
    if (!m_db) {
        *error = QStringLiteral("The sharing queue is not open.");
        return false;
    }
    if (!Sync(false, error))
        return false;
    QSqlQuery& q = *m_db->remove;
    q.bindValue(0, id);
    if (!q.exec()) {
        *error = Trouble(m_path, q.lastError());
        return false;
    }
    // An id that is not in the table removes 0 rows: the count stays right and the call still
    // succeeds.
    m_nCount -= q.numRowsAffected();
    return true;
}

bool ShareQueue::Reject(qint64 id, const ServerAnswer& answer, qint64 nowMsUtc, QString* error)
{
    if (!m_db) {
        *error = QStringLiteral("The sharing queue is not open.");
        return false;
    }
    if (!Sync(false, error))
        return false;
    Connection& c = *m_db;
    QSqlError e;
    // The body is stored as ReadAnswer passed it on, with all its lines, while Said() keeps only
    // the first.
    QString said = answer.text;
    if (!answer.body.isEmpty())
        said += QStringLiteral(": ") + QString::fromUtf8(answer.body);
    QSqlQuery& q = *c.reject;
    q.bindValue(0, answer.status);
    q.bindValue(1, said);
    q.bindValue(2, nowMsUtc);
    q.bindValue(3, id);
    QSqlQuery& r = *c.remove;
    r.bindValue(0, id);
    // Counts back from the newest id: with 10,001 as the highest, id 1 goes and 2 to 10,001 stay,
    // which is 10,000 rows.
    const QString trim =
        QStringLiteral("DELETE FROM rejected WHERE id <= (SELECT max(id) FROM rejected) - %1").arg(kRejectedKept);
    // The count of changed rows is the connection's latest: taken right after the removal.
    int removed = 0;
    const auto removeRow = [&] {
        if (!r.exec())
            return false;
        removed = r.numRowsAffected();
        return true;
    };
    if (!c.Exec("BEGIN", &e) || !q.exec() || !removeRow() || !c.Exec(trim, &e) || !c.Exec("COMMIT", &e)) {
        // A prepared query keeps its error to itself and does not fill e, so the two queries are
        // asked first.
        QSqlError why = e;
        if (q.lastError().isValid())
            why = q.lastError();
        else if (r.lastError().isValid())
            why = r.lastError();
        *error = Trouble(m_path, why);
        c.Exec("ROLLBACK", &e);
        return false;
    }
    m_nCount -= removed;
    return true;
}

// Loads the whole table into memory, the earliest refusal first. As with Oldest, an empty result
// is a failure only if *error was filled.
std::vector<RejectedFrame> ShareQueue::Rejected(QString* error)
{
    std::vector<RejectedFrame> frames;
    if (!m_db) {
        *error = QStringLiteral("The sharing queue is not open.");
        return frames;
    }
    QSqlQuery q(m_db->db);
    if (!q.exec(QStringLiteral("SELECT id, %1, status, answer, rejected_ms FROM rejected ORDER BY id").arg(kColumns))) {
        *error = Trouble(m_path, q.lastError());
        return frames;
    }
    while (q.next()) {
        RejectedFrame r;
        r.frame = FrameOf(q, 1);
        r.frame.id = q.value(0).toLongLong();
        // The id is column 0 and the six shared columns are 1 to 6, so those of the refusal begin
        // at 7.
        r.status = q.value(7).toInt();
        r.answer = q.value(8).toString();
        r.rejectedMsUtc = q.value(9).toLongLong();
        frames.push_back(std::move(r));
    }
    return frames;
}

} // namespace nobrel::sharing
