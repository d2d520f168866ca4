// A named Qt connection to one SQLite file, closed and removed with this
// object, so that several may be open at once and none outlives its owner.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace nobrel::platform {

// SQLite's primary result codes, as QSqlError::nativeErrorCode gives them.
enum SqliteCode { Perm = 3, Busy = 5, Locked = 6, ReadOnly = 8, Corrupt = 11, Full = 13, CantOpen = 14, NotADb = 26 };

class CSqliteConnection {
public:
    // pszPrefix names the connection ("nobrel-sharing-3").
    explicit CSqliteConnection(const char* pszPrefix);
    virtual ~CSqliteConnection();
    CSqliteConnection(const CSqliteConnection&) = delete;
    CSqliteConnection& operator=(const CSqliteConnection&) = delete;

    // Opens strPath, waiting up to nBusyMs for another connection's lock;
    // false with the reason in *pError.
    bool Open(const QString& strPath, int nBusyMs, QSqlError* pError);
    bool Exec(const QString& sql, QSqlError* pError);

    QSqlDatabase db;

private:
    QString m_strName;
};

} // namespace nobrel::platform
