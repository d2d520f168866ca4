// Reading the telemetry log back: one sample per data line, headers and
// blank lines passed over, damaged lines counted and skipped.
//
// What a line may hold, the same in every build: a line is judged by its
// first kTlmWindow bytes (without its line end, "\n" or "\r\n"). Only spaces
// and tabs there: blank. Beginning, after spaces, with "Month, Day, Year": a
// header. Otherwise a data line when those bytes hold the 37 comma-separated
// columns before the callsign, each a whole number of 32 bits (spaces and
// tabs around it allowed, no "+"), but for the four uptime columns, which are
// text; the date exists, with a year from 1 to 9999; the hour column lies in
// -1000..1000, the minute in 0..59 and the second in 0..60. The callsign is
// everything after the 37th comma, commas kept, and may be of any length.
// Anything else is damaged, and so is a last line cut off before its line end.
#pragma once

#include "job_control.h"
#include "sample.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;

namespace nobrel::history {

inline constexpr qsizetype kTlmWindow = 4096;

enum class TlmLineKind { Data, Header, Blank, Damaged };

struct TlmLine {
    TlmLineKind kind = TlmLineKind::Damaged;
    TlmSample sample;        // only for Data
    QByteArrayView callSign; // only for Data: a view into the line given
};

// One line, with or without its line end.
TlmLine ParseTlmLine(QByteArrayView line);

// Seconds from the four uptime pieces (days, hours, minutes, seconds); kNoValue
// unless each is one to three (days) or one to two digits.
std::int32_t UptimeSeconds(QByteArrayView days, QByteArrayView hours, QByteArrayView minutes, QByteArrayView seconds);

struct TlmReadStats {
    std::int64_t nSamples = 0;
    std::int64_t nHeaders = 0;
    std::int64_t nSkipped = 0;          // damaged lines, a cut-off last line among them
    std::int64_t nFirstSkippedLine = 0; // counting from 1; 0 when none was skipped
    bool bCancelled = false;            // stopped early on request: the counts are of what was read
};

using TlmSink = std::function<void(const TlmSample&)>;

// Reads to the end in blocks of nReadSize bytes, handing each sample to the
// sink in file order. The control, if any, hears the bytes read so far and
// may stop the reading between two blocks.
TlmReadStats ReadTlm(QIODevice& device, const TlmSink& sink, JobControl* pControl = nullptr,
                     qsizetype nReadSize = qsizetype{1} << 20);
// Nothing when the file cannot be opened or is no plain file (a device or a
// pipe could be read for ever). The control's total is the file's size.
std::optional<TlmReadStats> ReadTlmFile(const QString& strPath, const TlmSink& sink, JobControl* pControl = nullptr);

} // namespace nobrel::history
