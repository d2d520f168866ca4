/*
 * Reads and writes the settings file directly, so a test can prepare it and look at what was
 * saved. Each function asks SettingsPath anew, so a changed XDG_CONFIG_HOME counts from the next
 * call. WriteSettings replaces the whole file, ReadSettings returns its raw text, and
 * SettingsSection parses it as INI through QSettings.
 */
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace nobrel::test {

std::string SettingsPath()
{
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("TAVRIK-1/Nobrel.conf").toStdString();
}

void RemoveSettings()
{
    QFile::remove(QString::fromStdString(SettingsPath()));
}

void WriteSettings(const std::string& text)
{
    const QString path = QString::fromStdString(SettingsPath());
    // QFile makes no missing folders, so they must exist before the open.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string ReadSettings()
{
    QFile f(QString::fromStdString(SettingsPath()));
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

std::map<std::string, std::string> SettingsSection(const std::string& section)
{
    QSettings settings(QString::fromStdString(SettingsPath()), QSettings::IniFormat);
    settings.beginGroup(QString::fromStdString(section));
    std::map<std::string, std::string> values;
    // childKeys gives the keys directly in this section, not those of groups nested in it.
    for (const QString& key : settings.childKeys())
        values[key.toStdString()] = settings.value(key).toString().toStdString();
    return values;
}

void WriteCommSettings(const std::string& port, int baud)
{
    WriteSettings("[Communications]\nPort=" + port + "\nDCBLength=28\nDCBBaudRate=" + std::to_string(baud) +
                  "\nfBinary=1\nfParity=0\nfOutxCtsFlow=0\nfOutxDsrFlow=0\nfDtrControl=1\nfDsrSensitivity=0\n"
                  "fTXContinueOnXoff=0\nfOutX=0\nfInX=0\nfErrorChar=0\nfNull=0\nfRtsControl=1\nfAbortOnError=0\n"
                  "XonLim=2048\nXoffLim=512\nByteSize=8\nParity=0\nStopBits=0\nXonChar=17\nXoffChar=19\n"
                  "ErrorChar=0\nEofChar=0\nEvtChar=0\n"
                  "[User]\nCallSign=N0CALL\nUTCOffset=0\n");
}

} // namespace nobrel::test
