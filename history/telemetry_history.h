// What the graphs and the health panel show: samples in time order, appended
// live as the log is written or loaded from a log file. Bounded: past the
// capacity the oldest samples go.
#pragma once

#include "tlm_reader.h"

#include <QObject>

#include <ctime>
#include <deque>

struct TelemetryRecord;

namespace nobrel::history {

// The sample that the log line written for the same update reads back as:
// the UTC time is the local date and hour plus the offset, as in the log.
TlmSample SampleFromRecord(const TelemetryRecord& record, std::time_t time, int nUtcOffset, QByteArrayView uptimeText,
                           const QString& strCallSign);

class TelemetryHistory : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kDefaultCapacity = 100000;

    explicit TelemetryHistory(std::size_t nCapacity = kDefaultCapacity, QObject* parent = nullptr);

    void Append(TlmSample sample);
    void AppendRecord(const TelemetryRecord& record, std::time_t time, int nUtcOffset, QByteArrayView uptimeText,
                      const QString& strCallSign);
    // Replaces the samples by the file's, sorted by time (runs of the station
    // with different offsets or clocks may overlap). Nothing, and the samples
    // kept, when the file cannot be opened.
    std::optional<TlmReadStats> Load(const QString& strPath);
    void Clear();

    const std::deque<TlmSample>& Samples() const { return m_samples; }
    std::size_t Capacity() const { return m_nCapacity; }

signals:
    // One sample more at the back; the oldest may have gone from the front.
    void Appended();
    // All samples replaced.
    void Reset();

private:
    std::size_t m_nCapacity;
    std::deque<TlmSample> m_samples;
};

} // namespace nobrel::history
