// The profile store: sections of named string and integer values.
//
// Kept with QSettings under organisation = the registry key and application =
// the application name, i.e. ~/.config/<key>/<app>.conf on Linux; each section
// is a group. Until a registry key is set, reads give the default and writes
// are dropped. Integers are stored as signed 32-bit numbers; a stored value
// that is no whole number in 32 bits (a hand-edited file) reads as the default.
// Where the file should be, only a regular file (or none yet) is used: a FIFO
// would hold the reader, a device or a folder is no settings file. Anything
// else there is refused, seen before each access: reads give the default,
// writes are dropped, and it is never written over. A hand-written binary
// value ("@Variant(...)", "@DateTime(...)", or one spelt with \x or octal
// escapes) would have QSettings trust counts read from it, a few bytes asking
// for gigabytes: its line is left out of the file, and said so on standard
// error, before QSettings reads it. The station writes no such value.
//
// Writes are held by the store and go to the file together, with one sync:
// at Flush, at the next turn of the GUI thread's event loop after a write
// there, and when the store is destroyed. Reads see them meanwhile; an edit of
// the file made meanwhile is merged at that write. Held writes are dropped
// once the file is refused.
#pragma once

#include "text.h"
#include "win_types.h"

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

class QObject;
class QSettings;

class CProfileStore {
public:
    CProfileStore();
    ~CProfileStore();
    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetApplicationName(LPCSTR lpszAppName);
    BOOL HasRegistryKey() const { return !m_strKey.IsEmpty(); }
    // Something other than a regular file is where the settings file should be
    // (looked at now, as before any access).
    BOOL IsRefused()
    {
        Synced();
        return m_bRefused;
    }

    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    // Writes the held writes to the file; FALSE when that failed.
    BOOL Flush();

    // Path of the settings file, empty while no key is set.
    CString GetFileName() const { return m_strFile; }

private:
    void Reopen();
    // The settings, re-read if the file changed; null while no key is set or the file is refused.
    QSettings* Synced();
    // Holds a write (no value: a removal) until the next flush.
    BOOL Hold(LPCSTR lpszSection, LPCSTR lpszEntry, std::optional<QVariant> value);
    // The value of an entry: held, or in the file.
    QVariant Value(QSettings& settings, LPCSTR lpszSection, LPCSTR lpszEntry) const;
    CString m_strKey;
    CString m_strFile;
    BOOL m_bRefused = FALSE;
    long long m_nCheckedTime = -1; // the file's change time and size when last looked through
    long long m_nCheckedSize = -1;
    CString m_strApp = "Nobrel";
    std::unique_ptr<QSettings> m_pSettings;
    std::map<QString, std::optional<QVariant>> m_held;
    BOOL m_bLastWriteFailed = FALSE;
    BOOL m_bFlushDue = FALSE;                 // a deferred flush is on its way
    std::unique_ptr<QObject> m_pFlushContext; // its timer goes with the store
};
