// What the graphs and the health panel show of this run: its updates in the
// order they came, as the log lines written for them read back. Bounded:
// past the capacity the oldest samples go.
#pragma once

#include "sample_columns.h"

#include <QByteArrayView>
#include <QObject>

#include <ctime>

struct TelemetryRecord;

namespace nobrel::history {

// The sample that the log line written for the same update reads back as:
// the UTC time is the local date and hour plus the offset, as in the log.
TlmSample SampleFromRecord(const TelemetryRecord& record, std::time_t time, int nUtcOffset, QByteArrayView uptimeText);

class TelemetryHistory : public QObject {
    Q_OBJECT

public:
    // About 18 hours of updates at one a second, some 8 MB.
    static constexpr std::size_t kDefaultCapacity = 65536;

    explicit TelemetryHistory(std::size_t nCapacity = kDefaultCapacity, QObject* parent = nullptr);

    // Each returns how many of the sample's values are suspect and new: not
    // the same value as in the sample before.
    int Append(const TlmSample& sample);
    int AppendRecord(const TelemetryRecord& record, std::time_t time, int nUtcOffset, QByteArrayView uptimeText);
    void Clear();
    // What the samples take as plausible (see SampleColumns).
    void SetPlausible(const PlausibleTable& plausible) { m_samples.SetPlausible(plausible); }

    const SampleColumns& Samples() const { return m_samples; }
    std::size_t Capacity() const { return m_samples.Capacity(); }

signals:
    // One sample more at the back; the oldest may have gone from the front.
    void Appended();
    // All samples gone.
    void Reset();

private:
    SampleColumns m_samples;
};

} // namespace nobrel::history
