/*
 * Loads and saves the settings of the unattended fetching and makes the image folder ready for
 * use. Load starts from the defaults and replaces only what reads as sensible, so it has no
 * failure to report.
 */
#include "autofetch_settings.h"

#include "profile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

constexpr const char* kAutoFetch = "AutoFetch";
constexpr const char* kFolder = "Folder";

} // namespace

QString CAutoFetchSettings::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TAVRIK-1/Nobrel/images");
}

CAutoFetchSettings CAutoFetchSettings::Load(CProfileStore& store)
{
    CAutoFetchSettings s;
    s.m_bAutoFetch = QString::fromUtf8(store.GetProfileString(kSection, kAutoFetch, "0").str()).trimmed() == "1";
    const QString folder = QString::fromUtf8(store.GetProfileString(kSection, kFolder, "").str());
    // A relative folder would follow whatever the working folder is: a service's is not the person's.
    if (QDir::isAbsolutePath(folder))
        s.m_strFolder = QDir::cleanPath(folder);
    return s;
}

void CAutoFetchSettings::Save(CProfileStore& store) const
{
    store.WriteProfileString(kSection, kAutoFetch, m_bAutoFetch ? "1" : "0");
    const bool bDefault = m_strFolder == DefaultFolder();
    // The null stands for the default, so a later change of the default folder is followed. The
    // bytes from toUtf8 live until the call returns, no longer.
    store.WriteProfileString(kSection, kFolder, bDefault ? nullptr : m_strFolder.toUtf8().constData());
}

QString PrepareImageFolder(const QString& strFolder)
{
    const QFileInfo info(strFolder);
    // Told apart from a failed mkpath to give the clearer reason. A folder that exists already
    // passes both steps.
    if (info.exists() && !info.isDir())
        return QStringLiteral("The image folder %1 is not a folder.").arg(strFolder);
    if (!QDir().mkpath(strFolder))
        return QStringLiteral("The image folder %1 cannot be made.").arg(strFolder);
    // Tried, not judged from the permission bits: a read-only mount keeps them.
    QTemporaryFile probe(strFolder + QStringLiteral("/.nobrel-probe-XXXXXX"));
    // Opening creates the file under a unique name; QTemporaryFile removes it again when the
    // function returns.
    if (!probe.open())
        return QStringLiteral("No file can be written in the image folder %1.").arg(strFolder);
    return {};
}
