/*
 * Turns each telemetry record into the sample its log line would read back as, and keeps the
 * samples in m_samples. AppendRecord goes through SampleFromRecord, which works out the UTC time
 * and the uptime with the functions the log reader uses too, and hands the result to Append.
 * Append counts the new suspect values, stores the sample and only then signals, so a slot already
 * finds it in place.
 */
#include "telemetry_history.h"

#include "log_clock.h"
#include "telemetry_record.h"
#include "tlm_reader.h"

#include <algorithm>

namespace nobrel::history {

namespace {

// Characters [pos, pos + n) as far as the text reaches, as the log writes
// them (a byte that would break its line as a space) and the reader takes
// them back (without the spaces and tabs around them).
QByteArray Piece(QByteArrayView text, qsizetype pos, qsizetype n)
{
    // sliced() needs a position within the text, so a text too short for this piece gives an empty
    // one, which UptimeSeconds turns into kNoValue.
    if (pos >= text.size())
        return {};
    QByteArray piece = text.sliced(pos, std::min(n, text.size() - pos)).toByteArray();
    for (char& c : piece)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype from = 0;
    qsizetype to = piece.size();
    while (from < to && blank(piece[from]))
        ++from;
    while (to > from && blank(piece[to - 1]))
        --to;
    return piece.sliced(from, to - from);
}

std::int64_t LogClockUtc(std::time_t time, int nUtcOffset)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return static_cast<std::int64_t>(time);
    // 64 bits: any offset the settings hold, added to any hour, fits.
    const std::int64_t hour = std::int64_t{local.tm_hour} + nUtcOffset;
    // The hour may leave 0..23: 23 local with an offset of 2 is passed on as 25, with the local
    // date unchanged. If no UTC time comes of it, the time given is used.
    return UtcFromLogClock(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, local.tm_min, local.tm_sec)
        .value_or(static_cast<std::int64_t>(time));
}

} // namespace

TlmSample SampleFromRecord(const TelemetryRecord& r, std::time_t time, int nUtcOffset, QByteArrayView uptimeText)
{
    TlmSample s;
    s.utc = LogClockUtc(time, nUtcOffset);
    // The order is that of the quantity numbers and of the log's number columns, with uptime at
    // index kUptime. The uptime pieces start at 0, 4, 7 and 10; the single characters between them
    // are passed over unchecked.
    s.values = {r.nMainVoltage,
                r.nMainCurrent,
                r.nAmpsInBatteries,
                r.nPlusX,
                r.nPlusY,
                r.nPlusZ,
                r.nMinusX,
                r.nMinusY,
                r.chBattery1Temp,
                r.chBattery2Temp,
                r.chCdsDcDcTemp,
                r.chModeLDcDcTemp,
                r.chEmpTemp,
                r.chMbDcDcTemp,
                r.chDeployer1Temp,
                r.chDeployer2Temp,
                r.chModeLPaTemp,
                r.nCdsBoot,
                r.nKorvexBoot,
                r.nImagesAvailable,
                r.chResetCount,
                r.chModeLState,
                r.chModeAState,
                r.chKorvexState,
                r.chCamerasState,
                r.chDeployerState,
                r.chPanelState,
                UptimeSeconds(Piece(uptimeText, 0, 3), Piece(uptimeText, 4, 2), Piece(uptimeText, 7, 2),
                              Piece(uptimeText, 10, 2))};
    return s;
}

TelemetryHistory::TelemetryHistory(std::size_t nCapacity, QObject* parent) : QObject(parent), m_samples(nCapacity) {}

int TelemetryHistory::Append(const TlmSample& sample)
{
    int nNewSuspects = 0;
    for (int q = 0; q < kQuantityCount; ++q) {
        const std::int32_t v = sample.values[static_cast<std::size_t>(q)];
        // Has to run before the sample is stored, while Size() - 1 is still the sample before.
        // Suspect values 900, 900, 950 in a row count 1, 0 and 1.
        if (m_samples.IsSuspect(q, v) && (m_samples.Empty() || m_samples.Value(q, m_samples.Size() - 1) != v))
            ++nNewSuspects;
    }
    m_samples.Append(sample);
    emit Appended();
    return nNewSuspects;
}

int TelemetryHistory::AppendRecord(const TelemetryRecord& record, std::time_t time, int nUtcOffset,
                                   QByteArrayView uptimeText)
{
    return Append(SampleFromRecord(record, time, nUtcOffset, uptimeText));
}

void TelemetryHistory::Clear()
{
    m_samples.Clear();
    emit Reset();
}

} // namespace nobrel::history
