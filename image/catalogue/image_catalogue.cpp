/*
 * Keeps one database row per image file and turns failures to open or write into one sentence for
 * the user. Open checks the path, connects and runs Setup, which creates or verifies the table; a
 * failure after connecting drops the connection again, so once Open has returned, a non-null m_pDb
 * means a database that passed those checks. Record and Reconcile load the image file themselves
 * and store the block count found there, each writing inside one transaction of CConnection. The
 * queries go through Select and give nothing while the database is closed.
 */
#include "image_catalogue.h"

#include "image_source.h"
#include "sqlite_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

// Setup refuses a file with a higher number and stamps a lower one, such as the 0 of a new
// database, with this one. It does not alter a table that already exists, so raising the number
// needs a converting step there.
constexpr int kSchemaVersion = 1;
constexpr int kBusyMs = 2000; // another connection of this station finishing its one write

using namespace nobrel::platform; // SQLite's result codes

// The order matters: EntryOf reads these columns by position and Record binds its values in the
// same order. A column added or moved here must change in both.
const QString kColumns = QStringLiteral("image, file, first_ms, last_ms, stored, downloads");

QString Until(const QString& sentence)
{
    return sentence + QStringLiteral("; images are not catalogued until it can be.");
}

// One sentence for the user: what, where, and what follows from it.
QString Trouble(const QString& path, const QSqlError& e)
{
    // The database's own text is preferred; the general text stands in when the database gave
    // none.
    const QString what = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    // SQLite's extended codes keep the primary code in the low byte: 517 (busy, snapshot) is 2 *
    // 256 + 5, and the mask leaves 5, busy. A code that is no number becomes 0 and ends in the
    // default case.
    switch (e.nativeErrorCode().toInt() & 0xff) {
    case Busy:
    case Locked:
        return Until(
            QStringLiteral("The image catalogue %1 is in use by another program (a second Nobrel?)").arg(path));
    case Full:
        return QStringLiteral("The disc holding the image catalogue %1 is full; images are not catalogued until "
                              "there is room.")
            .arg(path);
    case Corrupt:
    case NotADb:
        return QStringLiteral("The image catalogue %1 is damaged (%2); images are not catalogued until it is mended "
                              "or removed.")
            .arg(path, what);
    case Perm:
    case ReadOnly:
    case CantOpen:
        return Until(QStringLiteral("The image catalogue %1 cannot be written (%2)").arg(path, what));
    default:
        return Until(QStringLiteral("The image catalogue %1 cannot be used (%2)").arg(path, what));
    }
}

// What stands in the way before SQLite is asked; empty when nothing does.
QString PathTrouble(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // Tested before mkpath, so that a misplaced folder is reported without anything being created.
    if (file.isDir())
        return QStringLiteral("The image catalogue %1 is a folder, not a file; images are not catalogued until it "
                              "is moved aside.")
            .arg(path);
    // Also true when the folder is already there, so only a real failure ends here.
    if (!QDir().mkpath(folder))
        return Until(QStringLiteral("The folder %1 for the image catalogue cannot be created").arg(folder));
    // A file that does not exist yet is no trouble: SQLite creates it on opening.
    if (file.exists() && !file.isWritable())
        return Until(QStringLiteral("The image catalogue %1 is read-only").arg(path));
    // The rollback journal is made beside the database at every write.
    if (!QFileInfo(folder).isWritable())
        return Until(QStringLiteral("The folder %1 of the image catalogue is read-only").arg(folder));
    return {};
}

// Blocks of data the file holds, by its block map when it has a fitting one.
int StoredBlocks(const nobrel::image::ImageSource& source)
{
    // Without a map only the count is known. The cap keeps a longer file at kImageBlocks, the
    // exact number Whole compares with.
    if (!source.bMapped)
        return std::min(source.nStored, nobrel::image::kImageBlocks);
    return static_cast<int>(std::count(source.present.begin(), source.present.end(), true));
}

// Gives one spelling per path, so that "a/../b.RAW" and "b.RAW" meet in the same row. It works on
// the text alone: a symbolic link and its target remain two entries.
QString Absolute(const QString& file)
{
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

// The query must stand on a row and have selected kColumns. Times are stored as milliseconds since
// the epoch and come back as UTC.
CCatalogueEntry EntryOf(const QSqlQuery& q)
{
    CCatalogueEntry e;
    e.nImage = q.value(0).toInt();
    e.strFile = q.value(1).toString();
    e.first = QDateTime::fromMSecsSinceEpoch(q.value(2).toLongLong(), Qt::UTC);
    e.last = QDateTime::fromMSecsSinceEpoch(q.value(3).toLongLong(), Qt::UTC);
    e.nStored = q.value(4).toInt();
    e.nDownloads = q.value(5).toInt();
    return e;
}

} // namespace

bool CCatalogueEntry::Whole() const
{
    return nStored == nobrel::image::kImageBlocks;
}

struct CImageCatalogue::CConnection : nobrel::platform::CSqliteConnection {
    CConnection() : CSqliteConnection("nobrel-image-catalogue") {}

    // Runs body between BEGIN IMMEDIATE and COMMIT; rolls back when either fails.
    template <class Body> bool Transaction(Body body, QSqlError* pError)
    {
        // IMMEDIATE takes the write lock at once, so a busy database shows here, before body has
        // read or changed anything, and no other connection can write between body's steps.
        if (!Exec(QStringLiteral("BEGIN IMMEDIATE"), pError))
            return false;
        if (body(pError) && Exec(QStringLiteral("COMMIT"), pError))
            return true;
        // ROLLBACK gets an error object of its own, so that pError keeps the reason of the first
        // failure. It is needed after a failed COMMIT too, which can leave the transaction open.
        QSqlError ignored;
        Exec(QStringLiteral("ROLLBACK"), &ignored);
        return false;
    }

    // The where text becomes part of the statement, so it must be a constant of this file; values
    // fill its question marks in order. A query that fails gives an empty list, just as one that
    // matches nothing.
    std::vector<CCatalogueEntry> Select(const QString& where, const QVariantList& values) const
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT %1 FROM images %2 ORDER BY image, first_ms, file").arg(kColumns, where));
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        std::vector<CCatalogueEntry> entries;
        if (q.exec())
            while (q.next())
                entries.push_back(EntryOf(q));
        return entries;
    }
};

CImageCatalogue::CImageCatalogue() = default;

// Defined here, where CConnection is complete, because unique_ptr needs the full type to delete
// it.
CImageCatalogue::~CImageCatalogue() = default;

QString CImageCatalogue::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TAVRIK-1/Nobrel/images.sqlite");
}

bool CImageCatalogue::IsOpen() const
{
    return m_pDb != nullptr;
}

void CImageCatalogue::Close()
{
    m_pDb.reset();
}

bool CImageCatalogue::Open(const QString& strPath, QString* pError)
{
    // The old connection goes first, so a failed Open leaves the catalogue closed even if it was
    // open before. Path then names the file that was tried.
    Close();
    m_strPath = Absolute(strPath);
    if (const QString trouble = PathTrouble(m_strPath); !trouble.isEmpty()) {
        *pError = trouble;
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *pError = QStringLiteral("Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite); images are "
                                 "not catalogued.");
        return false;
    }
    m_pDb = std::make_unique<CConnection>();
    if (QSqlError e; !m_pDb->Open(m_strPath, kBusyMs, &e)) {
        *pError = Trouble(m_strPath, e);
        Close();
        return false;
    }
    if (!Setup(pError)) {
        Close();
        return false;
    }
    return true;
}

bool CImageCatalogue::Setup(QString* pError)
{
    // Works on the connection Open has just made and leaves closing it to Open when it returns
    // false.
    CConnection& c = *m_pDb;
    QSqlError e;
    int nVersion = 0;
    const auto fail = [&](const QSqlError& why) {
        *pError = Trouble(m_strPath, why);
        return false;
    };
    // Both come before the transaction: SQLite does not let the synchronous level change inside
    // one.
    if (!c.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"), &e) ||
        !c.Exec(QStringLiteral("PRAGMA synchronous=FULL"), &e))
        return fail(e);
    // The version is read and the tables are made under one write lock, so two programs opening a
    // new file cannot both find it half made.
    const bool bMade = c.Transaction(
        [&](QSqlError* pWhy) {
            QSqlQuery q(c.db);
            if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
                *pWhy = q.lastError();
                return false;
            }
            nVersion = q.value(0).toInt();
            // Ends in a rollback, which leaves the newer file as it was. No error is set:
            // nVersion, captured from outside, carries the reason to the test after the
            // transaction.
            if (nVersion > kSchemaVersion)
                return false;
            // The same user_version written again: every open proves the file can be written.
            return c.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS images (file TEXT PRIMARY KEY, image INTEGER NOT "
                                         "NULL, first_ms INTEGER NOT NULL, last_ms INTEGER NOT NULL, stored INTEGER "
                                         "NOT NULL, downloads INTEGER NOT NULL)"),
                          pWhy) &&
                   c.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS images_by_number ON images (image, first_ms)"),
                          pWhy) &&
                   c.Exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion), pWhy);
        },
        &e);
    // Must come before the test of bMade: bMade is false here as well, but e says nothing about
    // why.
    if (nVersion > kSchemaVersion) {
        *pError = QStringLiteral("The image catalogue %1 was written by a newer Nobrel; images are not catalogued "
                                 "by this one.")
                      .arg(m_strPath);
        return false;
    }
    if (!bMade)
        return fail(e);
    // Damage anywhere in the file shows now, not at the end of a download.
    QSqlQuery q(c.db);
    // The check gives the single row "ok" or its findings, so the first row is enough to decide.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return fail(q.lastError());
    if (const QString verdict = q.value(0).toString(); verdict != QStringLiteral("ok")) {
        // Its first finding, without the "*** in database main ***" heading.
        const QStringList lines = verdict.split(QLatin1Char('\n'));
        *pError = QStringLiteral("The image catalogue %1 is damaged (%2); images are not catalogued until it is "
                                 "mended or removed.")
                      .arg(m_strPath, lines.back().trimmed());
        return false;
    }
    return true;
}

bool CImageCatalogue::Record(int nImage, const QString& strFile, const QDateTime& utc, QString* pError)
{
    if (!m_pDb) {
        *pError = QStringLiteral("The image catalogue is not open; image %1 is not catalogued.").arg(nImage);
        return false;
    }
    // The file is loaded before the transaction begins, so the write lock is held only for the one
    // statement.
    const QString file = Absolute(strFile);
    const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(file);
    if (!source.bLoaded) {
        *pError = QStringLiteral("Image %1 is not catalogued: %2").arg(nImage).arg(source.note);
        return false;
    }
    const qint64 nMs = utc.toMSecsSinceEpoch();
    CConnection& c = *m_pDb;
    QSqlError e;
    const bool bDone = c.Transaction(
        [&](QSqlError* pWhy) {
            // A file that held another image was replaced by this download: its entry starts again.
            QSqlQuery q(c.db);
            // In the update, a bare column name means the old row and excluded the new values.
            // With image 2 stored after 3 downloads, recording image 2 again keeps first_ms and
            // makes downloads 4; recording image 5 into that file sets first_ms to now and
            // downloads to 1.
            q.prepare(QStringLiteral("INSERT INTO images (%1) VALUES (?, ?, ?, ?, ?, 1) ON CONFLICT (file) DO UPDATE "
                                     "SET first_ms = CASE WHEN image = excluded.image THEN first_ms ELSE "
                                     "excluded.first_ms END, downloads = CASE WHEN image = excluded.image THEN "
                                     "downloads + 1 ELSE 1 END, image = excluded.image, last_ms = excluded.last_ms, "
                                     "stored = excluded.stored")
                          .arg(kColumns));
            q.bindValue(0, nImage);
            q.bindValue(1, file);
            // A new row has the same first and last time; on a conflict the statement decides
            // which of them is taken.
            q.bindValue(2, nMs);
            q.bindValue(3, nMs);
            q.bindValue(4, StoredBlocks(source));
            if (q.exec())
                return true;
            *pWhy = q.lastError();
            return false;
        },
        &e);
    if (!bDone)
        *pError = Trouble(m_strPath, e);
    return bDone;
}

std::vector<CCatalogueEntry> CImageCatalogue::Entries() const
{
    return m_pDb ? m_pDb->Select({}, {}) : std::vector<CCatalogueEntry>{};
}

std::vector<CCatalogueEntry> CImageCatalogue::WithHoles() const
{
    return m_pDb ? m_pDb->Select(QStringLiteral("WHERE stored < ?"), {nobrel::image::kImageBlocks})
                 : std::vector<CCatalogueEntry>{};
}

bool CImageCatalogue::HoldsWhole(int nImage) const
{
    return m_pDb &&
           !m_pDb->Select(QStringLiteral("WHERE image = ? AND stored >= ?"), {nImage, nobrel::image::kImageBlocks})
                .empty();
}

std::optional<CCatalogueEntry> CImageCatalogue::Holed(int nImage) const
{
    // Once no whole entry exists, each row selected below has holes, so that query needs no test
    // of stored.
    if (!m_pDb || HoldsWhole(nImage))
        return std::nullopt;
    std::vector<CCatalogueEntry> entries = m_pDb->Select(QStringLiteral("WHERE image = ?"), {nImage});
    // Newest goes by the last download, whereas Select sorts by the first. A file begun earlier
    // but continued later therefore wins.
    const auto newest =
        std::max_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.last < b.last; });
    if (newest == entries.end())
        return std::nullopt;
    return *newest;
}

void CImageCatalogue::Reconcile()
{
    QString ignored;
    Reconcile(&ignored);
}

bool CImageCatalogue::Reconcile(QString* pError)
{
    // A closed catalogue has nothing to bring in line, which counts as success.
    if (!m_pDb)
        return true;
    CConnection& c = *m_pDb;
    const std::vector<CCatalogueEntry> entries = Entries();
    QSqlError e;
    // One transaction covers the whole pass: if one statement fails, the drops and updates before
    // it are undone too. The write lock is held while the files are read.
    const bool bDone = c.Transaction(
        [&](QSqlError* pWhy) {
            QSqlQuery drop(c.db), update(c.db);
            drop.prepare(QStringLiteral("DELETE FROM images WHERE file = ?"));
            update.prepare(QStringLiteral("UPDATE images SET stored = ? WHERE file = ?"));
            for (const CCatalogueEntry& entry : entries) {
                const QFileInfo info(entry.strFile);
                if (!info.exists()) {
                    drop.bindValue(0, entry.strFile);
                    if (!drop.exec()) {
                        *pWhy = drop.lastError();
                        return false;
                    }
                    continue;
                }
                const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(entry.strFile);
                if (!source.bLoaded || StoredBlocks(source) == entry.nStored)
                    continue; // unchanged, or unreadable for now: the entry stays as it was
                // Only the count is corrected. The times and the number of downloads stay, since
                // no download took place.
                update.bindValue(0, StoredBlocks(source));
                update.bindValue(1, entry.strFile);
                if (!update.exec()) {
                    *pWhy = update.lastError();
                    return false;
                }
            }
            return true;
        },
        &e);
    if (!bDone)
        *pError = Trouble(m_strPath, e);
    return bDone;
}
