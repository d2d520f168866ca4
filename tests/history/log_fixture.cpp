/*
 * Builds telemetry records, log lines and log files whose contents a test can work out beforehand.
 * A record goes one way through the program's own log writer and the other way into a table of
 * expected values, so what a reader makes of the line can be compared with the table. The
 * temporary folder is deleted along with its LogFolder, which must therefore outlive every use of
 * the paths it returns.
 */
#include "log_fixture.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <ctime>

namespace nobrel::test {

CTime LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    // tm counts years from 1900 and months from 0, so March 2026 is 126 and 2. A tm_isdst of -1
    // lets mktime find out whether summer time applies; 0 would shift summer times by an hour.
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second, tm.tm_isdst = -1;
    return CTime(std::mktime(&tm));
}

TelemetryRecord DistinctRecord(int seed)
{
    TelemetryRecord r;
    // Clears the padding and the fields not assigned below too, so chDeployerState is 0 and not
    // whatever was on the stack.
    std::memset(&r, 0, sizeof r);
    r.nMainVoltage = 7400 + seed, r.nMainCurrent = 300 + seed, r.nAmpsInBatteries = -120 - seed;
    r.nPlusX = 41 + seed, r.nPlusY = 42 + seed, r.nPlusZ = 43 + seed, r.nMinusX = 44 + seed, r.nMinusY = 45 + seed;
    // The sum must fit in eight bits: with a seed above 28 the 99 below would pass 127 and wrap to
    // a negative value.
    const auto byte = [seed](int n) { return static_cast<std::int8_t>(n + seed); };
    r.chBattery1Temp = byte(-10), r.chBattery2Temp = byte(11), r.chCdsDcDcTemp = byte(12);
    r.chModeLDcDcTemp = byte(13), r.chEmpTemp = byte(14), r.chMbDcDcTemp = byte(15);
    r.chDeployer1Temp = byte(16), r.chDeployer2Temp = byte(17), r.chUnlabelledTemp = byte(99);
    r.chModeLPaTemp = byte(18);
    r.nCdsBoot = 2 + seed, r.nKorvexBoot = 1 + seed, r.nImagesAvailable = 246, r.chResetCount = byte(3);
    r.chModeLState = byte(1), r.chModeAState = byte(0), r.chKorvexState = byte(5), r.chCamerasState = byte(6);
    r.chPanelState = byte(7);
    r.nKind1Value = 77, r.nKind9Value = 88;
    return r;
}

std::array<std::int32_t, history::kQuantityCount> LoggedValues(const TelemetryRecord& r, std::int32_t uptimeSeconds)
{
    using namespace history;
    std::array<std::int32_t, kQuantityCount> v{};
    v[kMainVoltage] = r.nMainVoltage, v[kMainCurrent] = r.nMainCurrent, v[kAmpsInBatteries] = r.nAmpsInBatteries;
    v[kPlusX] = r.nPlusX, v[kPlusY] = r.nPlusY, v[kPlusZ] = r.nPlusZ, v[kMinusX] = r.nMinusX;
    v[kMinusY] = r.nMinusY;
    // The eight-bit fields widen with their sign, so -10 stays -10 in the table.
    v[kBattery1Temp] = r.chBattery1Temp, v[kBattery2Temp] = r.chBattery2Temp, v[kCdsDcDcTemp] = r.chCdsDcDcTemp;
    v[kModeLDcDcTemp] = r.chModeLDcDcTemp, v[kEmpTemp] = r.chEmpTemp, v[kMbDcDcTemp] = r.chMbDcDcTemp;
    v[kDeployer1Temp] = r.chDeployer1Temp, v[kDeployer2Temp] = r.chDeployer2Temp;
    v[kModeLPaTemp] = r.chModeLPaTemp;
    v[kCdsBoot] = r.nCdsBoot, v[kKorvexBoot] = r.nKorvexBoot, v[kImagesAvailable] = r.nImagesAvailable;
    v[kResetCount] = r.chResetCount;
    v[kModeLState] = r.chModeLState, v[kModeAState] = r.chModeAState, v[kKorvexState] = r.chKorvexState;
    v[kCamerasState] = r.chCamerasState, v[kDeployerState] = r.chDeployerState, v[kPanelState] = r.chPanelState;
    // The record holds no uptime. The caller passes it here in seconds and to WriterLine as text,
    // and the two must agree.
    v[kUptime] = uptimeSeconds;
    return v;
}

std::string WriterLine(const TelemetryRecord& r, const char* uptime, const char* callSign)
{
    return FormatTelemetryLogLine(r, LocalTime(2026, 3, 14, 10, 5, 9), 6, uptime, callSign).str();
}

namespace {

QString FolderTemplate()
{
    const QString base = qEnvironmentVariable("NOBREL_TEST_TMP", QDir::tempPath());
    // QTemporaryDir does not create missing parents, so the base folder has to exist first. It
    // replaces the XXXXXX with random characters, which keeps simultaneous runs apart.
    QDir().mkpath(base);
    return QDir(base).filePath(QStringLiteral("logs-XXXXXX"));
}

} // namespace

LogFolder::LogFolder() : m_dir(FolderTemplate()) {}

QString LogFolder::Path(const char* name) const
{
    return m_dir.filePath(QString::fromUtf8(name));
}

QString LogFolder::Write(const char* name, const std::string& bytes) const
{
    const QString path = Path(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

} // namespace nobrel::test
