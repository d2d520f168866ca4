// Reading the telemetry log back: one sample per data line, headers and
// blank lines passed over, damaged lines counted and skipped.
#pragma once

#include "quantities.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QIODevice;

namespace nobrel::history {

struct TlmSample {
    QDateTime utc;
    // By quantity; NaN where the line gives no value (the uptime before the
    // station's first uptime frame reads "Upt", "me", ...).
    std::array<double, kQuantityCount> values;
    QString callSign;
};

enum class TlmLineKind { Data, Header, Blank, Damaged };

struct TlmLine {
    TlmLineKind kind = TlmLineKind::Damaged;
    TlmSample sample; // only for Data
};

// One line without its line end (a trailing "\r" is taken off too). Damaged:
// fewer than 38 fields, a numeric column that is not a whole number, a date
// that does not exist, a minute or second out of range, an hour column beyond
// +-1000. The callsign is everything after the 37th comma, commas kept.
TlmLine ParseTlmLine(QByteArrayView line);

// The log's clock columns as UTC: the hour column is the local hour plus the
// offset to UTC, not wrapped, on the local date; so the local date at 00:00
// plus that many hours is the UTC time. Invalid when the date is.
QDateTime UtcFromLogClock(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

// Seconds from the four uptime pieces (days, hours, minutes, seconds); NaN
// unless each is one to three (days) or one to two digits.
double UptimeSeconds(QByteArrayView days, QByteArrayView hours, QByteArrayView minutes, QByteArrayView seconds);

struct TlmReadStats {
    int nSamples = 0;
    int nHeaders = 0;
    int nSkipped = 0;          // damaged lines, a truncated last line among them
    int nFirstSkippedLine = 0; // counting from 1; 0 when none was skipped
};

using TlmSink = std::function<void(TlmSample&&)>;

// Reads to the end, handing each sample to the sink in file order. A last line
// without its line end was cut off while being written and is skipped; so is
// a line longer than any the station writes.
TlmReadStats ReadTlm(QIODevice& device, const TlmSink& sink);
// Nothing when the file cannot be opened or is no plain file.
std::optional<TlmReadStats> ReadTlmFile(const QString& strPath, const TlmSink& sink);

} // namespace nobrel::history
