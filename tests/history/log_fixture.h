// Telemetry logs as the station writes them, in a folder of the test's own.
#pragma once

#include "telemetry_log.h"
#include "tlm_reader.h"

#include <QTemporaryDir>

#include <string>

namespace nobrel::test {

CTime LocalTime(int year, int month, int day, int hour, int minute, int second);

// Every logged field a different value, shifted by `seed`.
TelemetryRecord DistinctRecord(int seed);

// The values the log holds for the record, by quantity, written out from the
// record's field names so that a swapped column shows.
std::array<std::int32_t, history::kQuantityCount> LoggedValues(const TelemetryRecord& r, std::int32_t uptimeSeconds);

// One line from the writer at 2026-03-14 10:05:09 local, offset 6.
std::string WriterLine(const TelemetryRecord& r, const char* uptime = "012:04:33:51", const char* callSign = "N0CALL");

class LogFolder {
public:
    LogFolder();
    // Writes the bytes to a file of the folder and returns its path.
    QString Write(const char* name, const std::string& bytes) const;
    QString Path(const char* name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace nobrel::test
