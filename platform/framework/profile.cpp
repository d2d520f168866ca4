#include "profile.h"

#include <QSettings>
#include <QStringList>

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

} // namespace

CProfileStore::CProfileStore() = default;
CProfileStore::~CProfileStore() = default;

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
    m_pSettings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              QString::fromUtf8(m_strKey.str()), QString::fromUtf8(m_strApp.str()));
}

UINT CProfileStore::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    if (!m_pSettings)
        return static_cast<UINT>(nDefault);
    m_pSettings->sync(); // the file may have been edited since
    const QVariant value = m_pSettings->value(Key(lpszSection, lpszEntry));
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
    if (!m_pSettings)
        return FALSE;
    m_pSettings->setValue(Key(lpszSection, lpszEntry), nValue);
    m_pSettings->sync();
    return m_pSettings->status() == QSettings::NoError;
}

CString CProfileStore::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    if (!m_pSettings)
        return CString(lpszDefault);
    m_pSettings->sync();
    const QVariant value = m_pSettings->value(Key(lpszSection, lpszEntry));
    if (!value.isValid())
        return CString(lpszDefault);
    return CString(AsText(value).toUtf8().toStdString());
}

BOOL CProfileStore::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    if (!m_pSettings)
        return FALSE;
    if (lpszValue)
        m_pSettings->setValue(Key(lpszSection, lpszEntry), QString::fromUtf8(lpszValue));
    else
        m_pSettings->remove(Key(lpszSection, lpszEntry));
    m_pSettings->sync();
    return m_pSettings->status() == QSettings::NoError;
}

CString CProfileStore::GetFileName() const
{
    return m_pSettings ? CString(m_pSettings->fileName().toUtf8().toStdString()) : CString();
}
