#include "tlm_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace nobrel::history {

namespace {

constexpr int kFieldsBeforeCallSign = 37;
constexpr int kClockColumns = 6;
constexpr int kMaxHourColumn = 1000;
// The longest line the station writes is some 200 characters plus the callsign.
constexpr qint64 kMaxLineLength = 4096;

QByteArrayView Trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

std::optional<std::int32_t> ParseInt(QByteArrayView s)
{
    std::int32_t n = 0;
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, n);
    if (s.isEmpty() || ec != std::errc() || p != end)
        return std::nullopt;
    return n;
}

bool IsDigits(QByteArrayView s, qsizetype nMaxLength)
{
    if (s.isEmpty() || s.size() > nMaxLength)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsHeader(QByteArrayView trimmed)
{
    return trimmed.startsWith(QByteArrayView("Month, Day, Year"));
}

QByteArrayView WithoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Columns 1..37 and the callsign after them; false when a comma is missing.
bool SplitFields(QByteArrayView line, std::array<QByteArrayView, kFieldsBeforeCallSign>& fields,
                 QByteArrayView& callSign)
{
    qsizetype pos = 0;
    for (auto& field : fields) {
        const qsizetype comma = line.indexOf(',', pos);
        if (comma < 0)
            return false;
        field = Trimmed(line.sliced(pos, comma - pos));
        pos = comma + 1;
    }
    callSign = line.sliced(pos);
    if (callSign.startsWith(' '))
        callSign = callSign.sliced(1);
    return true;
}

void PassOverRestOfLine(QIODevice& device)
{
    while (!device.atEnd()) {
        const QByteArray piece = device.readLine(kMaxLineLength);
        if (piece.isEmpty() || piece.endsWith('\n'))
            return;
    }
}

bool ClockInRange(const std::array<std::int32_t, kClockColumns>& c)
{
    return std::abs(c[3]) <= kMaxHourColumn && c[4] >= 0 && c[4] <= 59 && c[5] >= 0 && c[5] <= 60;
}

} // namespace

QDateTime UtcFromLogClock(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    const QDate date(nYear, nMonth, nDay);
    if (!date.isValid())
        return {};
    const qint64 seconds = qint64{nHour} * 3600 + qint64{nMinute} * 60 + nSecond;
    return QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(seconds);
}

double UptimeSeconds(QByteArrayView days, QByteArrayView hours, QByteArrayView minutes, QByteArrayView seconds)
{
    if (!IsDigits(days, 3) || !IsDigits(hours, 2) || !IsDigits(minutes, 2) || !IsDigits(seconds, 2))
        return std::numeric_limits<double>::quiet_NaN();
    return *ParseInt(days) * 86400.0 + *ParseInt(hours) * 3600.0 + *ParseInt(minutes) * 60.0 + *ParseInt(seconds);
}

TlmLine ParseTlmLine(QByteArrayView line)
{
    line = WithoutLineEnd(line);
    const QByteArrayView trimmed = Trimmed(line);
    if (trimmed.isEmpty())
        return {TlmLineKind::Blank, {}};
    if (IsHeader(trimmed))
        return {TlmLineKind::Header, {}};

    std::array<QByteArrayView, kFieldsBeforeCallSign> fields;
    QByteArrayView callSign;
    if (!SplitFields(line, fields, callSign))
        return {};
    std::array<std::int32_t, kClockColumns> clock{};
    for (int i = 0; i < kClockColumns; ++i) {
        const auto n = ParseInt(fields[static_cast<std::size_t>(i)]);
        if (!n)
            return {};
        clock[static_cast<std::size_t>(i)] = *n;
    }
    if (!ClockInRange(clock))
        return {};

    TlmLine result{TlmLineKind::Data, {}};
    TlmSample& s = result.sample;
    s.utc = UtcFromLogClock(clock[2], clock[0], clock[1], clock[3], clock[4], clock[5]);
    if (!s.utc.isValid())
        return {};
    for (int q = 0; q < kUptime; ++q) {
        const auto n = ParseInt(fields[static_cast<std::size_t>(Info(q).nColumn - 1)]);
        if (!n)
            return {};
        s.values[static_cast<std::size_t>(q)] = *n;
    }
    s.values[kUptime] = UptimeSeconds(fields[33], fields[34], fields[35], fields[36]);
    s.callSign = QString::fromUtf8(callSign);
    return result;
}

TlmReadStats ReadTlm(QIODevice& device, const TlmSink& sink)
{
    TlmReadStats stats;
    int nLine = 0;
    auto skip = [&] {
        ++stats.nSkipped;
        if (stats.nFirstSkippedLine == 0)
            stats.nFirstSkippedLine = nLine;
    };
    while (!device.atEnd()) {
        QByteArray line = device.readLine(kMaxLineLength);
        if (line.isEmpty())
            break; // a read error: keep what was read
        ++nLine;
        if (!line.endsWith('\n')) {
            if (!device.atEnd()) {
                // Too long to be the station's: pass over the rest of it.
                skip();
                PassOverRestOfLine(device);
                continue;
            }
            if (!Trimmed(line).isEmpty())
                skip();
            break;
        }
        TlmLine parsed = ParseTlmLine(line);
        switch (parsed.kind) {
        case TlmLineKind::Data:
            ++stats.nSamples;
            sink(std::move(parsed.sample));
            break;
        case TlmLineKind::Header:
            ++stats.nHeaders;
            break;
        case TlmLineKind::Blank:
            break;
        case TlmLineKind::Damaged:
            skip();
            break;
        }
    }
    return stats;
}

std::optional<TlmReadStats> ReadTlmFile(const QString& strPath, const TlmSink& sink)
{
    // Only a plain file has an end: a device or a pipe could be read for ever.
    QFile file(strPath);
    if (!QFileInfo(strPath).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ReadTlm(file, sink);
}

} // namespace nobrel::history
