#include "telemetry_history.h"

#include "telemetry_record.h"

#include <algorithm>

namespace nobrel::history {

namespace {

// Characters [pos, pos + n) as far as the text reaches, as the log takes them.
QByteArrayView Piece(QByteArrayView text, qsizetype pos, qsizetype n)
{
    if (pos >= text.size())
        return {};
    return text.sliced(pos, std::min(n, text.size() - pos));
}

void PushCapped(std::deque<TlmSample>& samples, TlmSample&& sample, std::size_t nCapacity)
{
    // Lines of one run share one callsign: let them share the text too.
    if (!samples.empty() && samples.back().callSign == sample.callSign)
        sample.callSign = samples.back().callSign;
    samples.push_back(std::move(sample));
    while (samples.size() > nCapacity)
        samples.pop_front();
}

} // namespace

TlmSample SampleFromRecord(const TelemetryRecord& r, std::time_t time, int nUtcOffset, QByteArrayView uptimeText,
                           const QString& strCallSign)
{
    std::tm local{};
    localtime_r(&time, &local);
    TlmSample s;
    s.utc = UtcFromLogClock(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour + nUtcOffset,
                            local.tm_min, local.tm_sec);
    s.values = {double(r.nMainVoltage),
                double(r.nMainCurrent),
                double(r.nAmpsInBatteries),
                double(r.nPlusX),
                double(r.nPlusY),
                double(r.nPlusZ),
                double(r.nMinusX),
                double(r.nMinusY),
                double(r.chBattery1Temp),
                double(r.chBattery2Temp),
                double(r.chCdsDcDcTemp),
                double(r.chModeLDcDcTemp),
                double(r.chEmpTemp),
                double(r.chMbDcDcTemp),
                double(r.chDeployer1Temp),
                double(r.chDeployer2Temp),
                double(r.chModeLPaTemp),
                double(r.nCdsBoot),
                double(r.nKorvexBoot),
                double(r.nImagesAvailable),
                double(r.chResetCount),
                double(r.chModeLState),
                double(r.chModeAState),
                double(r.chKorvexState),
                double(r.chCamerasState),
                double(r.chDeployerState),
                double(r.chPanelState),
                UptimeSeconds(Piece(uptimeText, 0, 3), Piece(uptimeText, 4, 2), Piece(uptimeText, 7, 2),
                              Piece(uptimeText, 10, 2))};
    s.callSign = strCallSign;
    return s;
}

TelemetryHistory::TelemetryHistory(std::size_t nCapacity, QObject* parent)
    : QObject(parent), m_nCapacity(std::max<std::size_t>(nCapacity, 1))
{
}

void TelemetryHistory::Append(TlmSample sample)
{
    PushCapped(m_samples, std::move(sample), m_nCapacity);
    emit Appended();
}

void TelemetryHistory::AppendRecord(const TelemetryRecord& record, std::time_t time, int nUtcOffset,
                                    QByteArrayView uptimeText, const QString& strCallSign)
{
    Append(SampleFromRecord(record, time, nUtcOffset, uptimeText, strCallSign));
}

std::optional<TlmReadStats> TelemetryHistory::Load(const QString& strPath)
{
    std::deque<TlmSample> samples;
    const auto stats = ReadTlmFile(strPath, [&](TlmSample&& s) { PushCapped(samples, std::move(s), m_nCapacity); });
    if (!stats)
        return std::nullopt;
    std::stable_sort(samples.begin(), samples.end(),
                     [](const TlmSample& a, const TlmSample& b) { return a.utc < b.utc; });
    m_samples = std::move(samples);
    emit Reset();
    return stats;
}

void TelemetryHistory::Clear()
{
    m_samples.clear();
    emit Reset();
}

} // namespace nobrel::history
