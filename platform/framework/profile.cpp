#include "profile.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>

namespace {

QString Key(LPCSTR lpszSection, LPCSTR lpszEntry)
{
    return QString::fromUtf8(lpszSection) + QLatin1Char('/') + QString::fromUtf8(lpszEntry);
}

// A hand-written value with commas comes back from QSettings as a list.
QString AsText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// A value QSettings would decode from a binary stream, possibly escaped.
bool BinaryValue(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('[') || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return false;
    const QByteArray value = trimmed.mid(trimmed.indexOf('=') + 1);
    // "@@" is a written "@": "@@Variant(" is text.
    for (const char* tag : {"@Variant(", "@DateTime("})
        for (qsizetype i = value.indexOf(tag); i >= 0; i = value.indexOf(tag, i + 1))
            if (i == 0 || value[i - 1] != '@')
                return true;
    for (qsizetype i = value.indexOf('\\'); i >= 0 && i + 1 < value.size(); i = value.indexOf('\\', i + 2))
        if (value[i + 1] == 'x' || value[i + 1] == 'X' || (value[i + 1] >= '0' && value[i + 1] <= '7'))
            return true;
    return false;
}

// The file without its binary values, replaced whole; each line left out is told.
void LeaveOutBinaryValues(const CString& strPath)
{
    QFile file(QFile::decodeName(strPath.str().c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArrayList lines = file.readAll().split('\n');
    file.close();
    QByteArrayList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!BinaryValue(lines[i])) {
            kept.push_back(lines[i]);
            continue;
        }
        std::fprintf(stderr, "nobrel: %s: line %lld holds a binary value, which is not read; it is left out\n",
                     static_cast<LPCSTR>(strPath), static_cast<long long>(i + 1));
    }
    if (kept.size() == lines.size())
        return;
    QSaveFile out(file.fileName());
    if (out.open(QIODevice::WriteOnly) && out.write(kept.join('\n')) >= 0)
        out.commit();
}

} // namespace

CProfileStore::CProfileStore() = default;

CProfileStore::~CProfileStore()
{
    Flush();
}

BOOL CProfileStore::Flush()
{
    m_bFlushDue = FALSE;
    if (m_held.empty())
        return !m_bLastWriteFailed;
    QSettings* pSettings = Synced();
    const auto held = std::exchange(m_held, {});
    if (!pSettings)
        return FALSE;
    for (const auto& [key, value] : held) {
        if (value)
            pSettings->setValue(key, *value);
        else
            pSettings->remove(key);
    }
    pSettings->sync();
    m_bLastWriteFailed = pSettings->status() != QSettings::NoError;
    return !m_bLastWriteFailed;
}

BOOL CProfileStore::Hold(LPCSTR lpszSection, LPCSTR lpszEntry, std::optional<QVariant> value)
{
    QSettings* pSettings = Synced();
    if (!pSettings)
        return FALSE;
    // The same text again changes nothing in the file: nothing to write.
    const QVariant now = Value(*pSettings, lpszSection, lpszEntry);
    if (now.isValid() == value.has_value() && (!value || AsText(now) == AsText(*value)))
        return !m_bLastWriteFailed;
    m_held[Key(lpszSection, lpszEntry)] = std::move(value);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return Flush(); // no event loop to come back to
    if (!m_bFlushDue) {
        m_bFlushDue = TRUE;
        if (!m_pFlushContext)
            m_pFlushContext = std::make_unique<QObject>();
        QTimer::singleShot(0, m_pFlushContext.get(), [this] { Flush(); });
    }
    return !m_bLastWriteFailed;
}

QVariant CProfileStore::Value(QSettings& settings, LPCSTR lpszSection, LPCSTR lpszEntry) const
{
    const QString key = Key(lpszSection, lpszEntry);
    const auto held = m_held.find(key);
    if (held == m_held.end())
        return settings.value(key);
    return held->second.value_or(QVariant());
}

void CProfileStore::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    m_strKey = lpszRegistryKey;
    Reopen();
}

void CProfileStore::SetApplicationName(LPCSTR lpszAppName)
{
    m_strApp = lpszAppName;
    if (m_pSettings)
        Reopen();
}

void CProfileStore::Reopen()
{
    Flush();
    m_pSettings.reset();
    m_bRefused = FALSE;
    m_strFile.Empty();
    if (m_strKey.IsEmpty())
        return;
    // Where QSettings keeps <key>/<app> for the user, named here so that the
    // file is looked at before QSettings reads it (it does so when built).
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                         QString::fromUtf8(m_strKey.str()) + QLatin1Char('/') + QString::fromUtf8(m_strApp.str()) +
                         QLatin1String(".conf");
    m_strFile = CString(QFile::encodeName(file).toStdString());
    Synced();
}

QSettings* CProfileStore::Synced()
{
    if (m_bRefused || m_strFile.IsEmpty())
        return nullptr;
    // A regular file, or nothing yet: what QSettings may read and replace.
    struct stat info {};
    const bool bThere = ::stat(m_strFile, &info) == 0;
    if (bThere && !S_ISREG(info.st_mode)) {
        // Nothing is written there: the settings hold no change of their own, the held writes go.
        m_held.clear();
        m_pSettings.reset();
        m_bRefused = TRUE;
        return nullptr;
    }
    // Looked through again whenever it changed, as by a hand edit; QSettings
    // reads it again then too. (Its own look, at the size and modification
    // time, would see no change this one misses: the change time moves with both.)
    const bool bChanged = bThere && (info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec != m_nCheckedTime ||
                                     info.st_size != m_nCheckedSize);
    if (bChanged) {
        LeaveOutBinaryValues(m_strFile);
        if (::stat(m_strFile, &info) == 0) {
            m_nCheckedTime = info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec;
            m_nCheckedSize = info.st_size;
        }
    }
    if (!m_pSettings)
        m_pSettings = std::make_unique<QSettings>(QFile::decodeName(m_strFile.str().c_str()), QSettings::IniFormat);
    else if (bChanged || !bThere)
        m_pSettings->sync(); // edited or removed since: read again
    return m_pSettings.get();
}

UINT CProfileStore::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    QSettings* pSettings = Synced();
    if (!pSettings)
        return static_cast<UINT>(nDefault);
    const QVariant value = Value(*pSettings, lpszSection, lpszEntry);
    if (!value.isValid())
        return static_cast<UINT>(nDefault);
    bool ok = false;
    const qlonglong n = AsText(value).trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > UINT32_MAX)
        return static_cast<UINT>(nDefault);
    return static_cast<UINT>(n);
}

BOOL CProfileStore::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    return Hold(lpszSection, lpszEntry, QVariant(nValue));
}

CString CProfileStore::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    QSettings* pSettings = Synced();
    if (!pSettings)
        return CString(lpszDefault);
    const QVariant value = Value(*pSettings, lpszSection, lpszEntry);
    if (!value.isValid())
        return CString(lpszDefault);
    return CString(AsText(value).toUtf8().toStdString());
}

BOOL CProfileStore::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    return Hold(lpszSection, lpszEntry,
                lpszValue ? std::optional<QVariant>(QString::fromUtf8(lpszValue)) : std::nullopt);
}
