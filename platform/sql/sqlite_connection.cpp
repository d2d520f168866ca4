/*
 * Gives an object its own entry in Qt's table of named connections, opens a SQLite file through
 * it, and takes the entry out again on destruction.
 */
#include "sqlite_connection.h"

#include <QSqlQuery>

#include <atomic>

namespace nobrel::platform {

CSqliteConnection::CSqliteConnection(const char* pszPrefix)
{
    // One counter serves all prefixes: "a" then "b" become "a-0" and "b-1".
    static std::atomic<int> next{0};
    m_strName = QStringLiteral("%1-%2").arg(QLatin1String(pszPrefix)).arg(next++);
}

// A derived connection's prepared queries are gone before this runs.
CSqliteConnection::~CSqliteConnection()
{
    if (db.isValid())
        db.close();
    // Qt wants no QSqlDatabase still referring to a connection when it is removed, so the member
    // lets go first.
    db = QSqlDatabase();
    if (QSqlDatabase::contains(m_strName))
        QSqlDatabase::removeDatabase(m_strName);
}

bool CSqliteConnection::Open(const QString& strPath, int nBusyMs, QSqlError* pError)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_strName);
    db.setDatabaseName(strPath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(nBusyMs));
    if (db.open())
        return true;
    *pError = db.lastError();
    return false;
}

bool CSqliteConnection::Exec(const QString& sql, QSqlError* pError)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *pError = q.lastError();
    return false;
}

} // namespace nobrel::platform
