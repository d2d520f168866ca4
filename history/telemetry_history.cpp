/*
 * Turns live telemetry records into the samples that their log lines would give when read back,
 * and keeps them in a bounded column store. A record passes through SampleFromRecord, which fills
 * the clock, the quantities and the uptime, and then through Append, which counts new suspect
 * values, stores the sample and emits the signal. Clear empties the same store and emits a signal
 * of its own.
 */
#include "telemetry_history.h"

#include "log_clock.h"
#include "telemetry_record.h"
#include "tlm_reader.h"
#include "uptime_text.h"

#include <algorithm>

namespace nobrel::history {

namespace {

// One uptime column as the log writes it and the reader takes it back
// (without the spaces and tabs around it).
QByteArray Piece(QByteArrayView text, const telemetry::CUptimePiece& piece)
{
    const std::string written =
        telemetry::UptimePiece(std::string_view(text.data(), static_cast<std::size_t>(text.size())), piece);
    const std::size_t from = written.find_first_not_of(" \t");
    // A piece of nothing but blanks comes back empty, and UptimeSeconds then gives kNoValue for
    // the whole uptime.
    if (from == std::string::npos)
        return {};
    return QByteArray::fromStdString(written.substr(from, written.find_last_not_of(" \t") - from + 1));
}

std::int64_t LogClockUtc(std::time_t time, int nUtcOffset)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        return static_cast<std::int64_t>(time);
    // 64 bits: any offset the settings hold, added to any hour, fits.
    const std::int64_t hour = std::int64_t{local.tm_hour} + nUtcOffset;
    // The hour goes in unwrapped: 23 local with an offset of 5 is passed as 28. When no UTC time
    // comes back, the time itself stands in.
    return UtcFromLogClock(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, local.tm_min, local.tm_sec)
        .value_or(static_cast<std::int64_t>(time));
}

} // namespace

TlmSample SampleFromRecord(const TelemetryRecord& r, std::time_t time, int nUtcOffset, QByteArrayView uptimeText)
{
    TlmSample s;
    s.utc = LogClockUtc(time, nUtcOffset);
    for (int q = 0; q < kUptime; ++q)
        s.values[static_cast<std::size_t>(q)] = telemetry::kQuantityTable[q].Value(r);
    const auto& pieces = telemetry::kUptimePieces;
    s.values[kUptime] = UptimeSeconds(Piece(uptimeText, pieces[0]), Piece(uptimeText, pieces[1]),
                                      Piece(uptimeText, pieces[2]), Piece(uptimeText, pieces[3]));
    return s;
}

TelemetryHistory::TelemetryHistory(std::size_t nCapacity, QObject* parent) : QObject(parent), m_samples(nCapacity) {}

int TelemetryHistory::Append(const TlmSample& sample)
{
    int nNewSuspects = 0;
    for (int q = 0; q < kQuantityCount; ++q) {
        const std::int32_t v = sample.values[static_cast<std::size_t>(q)];
        // Compared before the sample is stored, while the last one held is still the one before. A
        // suspect value that stays the same counts once; a change to another suspect value counts
        // again.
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
