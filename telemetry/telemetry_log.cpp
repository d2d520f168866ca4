/*
 * Builds the text of the telemetry log: a fixed header, and for each update one line of clock,
 * record values, uptime and callsign. Numbers go through AppendNumber, which adds the separator,
 * and the two free texts through LineSafe, which keeps a stray line break from splitting a line.
 * The functions keep no state and write no file, so the caller tracks whether the header is still
 * due.
 */
#include "telemetry_log.h"

#include <algorithm>

const char* const kTelemetryLogHeader = "Month, Day, Year, Hour, Minute, Second, "
                                        "Main Voltage, Main Current, Amps In Bat, "
                                        "+X, -X, +Y, -Y, +Z, Battery 1 Temp, Battery 2 Temp, "
                                        "CDC DC/DC Temp, Mode-L DC/DC Temp, EMP Temp, "
                                        "MB DC/DC Temp, Deployer 1 Temp, Deployer 2 Temp, "
                                        "Mode-L Power Amp Temp, CDS Boot, KORVEX Boot, Images, "
                                        "Reset Count, "
                                        "Mode-L State, Mode-A State, KORVEX State, Cameras State, "
                                        "Deployer State, Panel State, "
                                        "UpDays, UpHours, UpMinutes, UpSeconds, "
                                        "CallSign\n ";

namespace {

void AppendNumber(CString& line, long nValue)
{
    CString s;
    s.Format("%ld, ", nValue);
    line += s;
}

// A byte that would end or break the log's line is written as a space; the
// texts are the satellite's and the operator's, the line structure is ours.
CString LineSafe(std::string text)
{
    // Replaced one for one, so the text keeps its length.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return CString(std::move(text));
}

} // namespace

CString FormatTelemetryLogLine(const TelemetryRecord& r, const CTime& time, int nUtcOffset, const CString& strUptime,
                               const CString& strCallSign)
{
    const std::tm local = time.Local();
    CString line;
    // tm_mon counts from 0 and tm_year from 1900, hence the corrections. A local hour of 22 with
    // an offset of 5 is logged as 27, and the day stays the local one.
    const long clock[] = {local.tm_mon + 1,     local.tm_mday,
                          local.tm_year + 1900, static_cast<long>(local.tm_hour) + nUtcOffset,
                          local.tm_min,         local.tm_sec};
    for (long n : clock)
        AppendNumber(line, n);
    // Widening to long makes the one-byte fields print as numbers, not characters: a temperature
    // of -5 becomes "-5, ".
    const long values[] = {
        r.nMainVoltage,   r.nMainCurrent,     r.nAmpsInBatteries, r.nPlusX,          r.nPlusY,        r.nPlusZ,
        r.nMinusX,        r.nMinusY,          r.chBattery1Temp,   r.chBattery2Temp,  r.chCdsDcDcTemp, r.chModeLDcDcTemp,
        r.chEmpTemp,      r.chMbDcDcTemp,     r.chDeployer1Temp,  r.chDeployer2Temp, r.chModeLPaTemp, r.nCdsBoot,
        r.nKorvexBoot,    r.nImagesAvailable, r.chResetCount,     r.chModeLState,    r.chModeAState,  r.chKorvexState,
        r.chCamerasState, r.chDeployerState,  r.chPanelState};
    for (long n : values)
        AppendNumber(line, n);
    // Start and length of each piece; the characters between them are skipped. "012:34:56:78"
    // gives 012, 34, 56 and 78. A shorter text still gets all four separators, so the callsign
    // keeps its column.
    const int pieces[][2] = {{0, 3}, {4, 2}, {7, 2}, {10, 2}};
    for (const auto& piece : pieces)
        line += LineSafe(strUptime.Mid(piece[0], piece[1]).str()) + ", ";
    line += LineSafe(strCallSign.str());
    line += "\n";
    return line;
}
