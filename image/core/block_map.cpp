/*
 * Writes and reads the text that records an image download cycle by cycle, and decides which block
 * is due next. The text is a magic line, optional header lines, then one line per cycle; a
 * "download N" line begins a further download whose cycles count from 0 again. ParseBlockMap hands
 * each line to a Take function and gives up at the first one that does not fit, with the reason in
 * pError. The block order it accepts is the one BlockTracker::Record produces, so a change to the
 * stepping there must be matched in TakeCycle.
 */
#include "block_map.h"

#include <QList>

#include <cctype>

namespace nobrel::image {

namespace {

const char* OutcomeWord(CycleOutcome outcome)
{
    switch (outcome) {
    case CycleOutcome::Stored:
        return "stored";
    case CycleOutcome::BadCheck:
        return "bad";
    case CycleOutcome::TimedOut:
        return "timeout";
    case CycleOutcome::Held:
        return "held";
    }
    return "";
}

std::optional<CycleOutcome> ParseOutcome(const QByteArray& word)
{
    // Compares with OutcomeWord, so that reading and writing share one spelling. A new outcome
    // must be added to this list as well, or its lines are refused on reading.
    for (CycleOutcome o : {CycleOutcome::Stored, CycleOutcome::BadCheck, CycleOutcome::TimedOut, CycleOutcome::Held})
        if (word == OutcomeWord(o))
            return o;
    return std::nullopt;
}

// nLimit itself is excluded: with a limit of 256, "255" is taken and "256" is not. The plus sign
// is tested apart because toInt accepts it.
std::optional<int> ParseCount(const QByteArray& text, int nLimit)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n >= nLimit || text.startsWith('+'))
        return std::nullopt;
    return n;
}

// Returns false so that callers can report and leave in one statement; pError may be null.
bool Fail(QString* pError, const QString& reason)
{
    if (pError)
        *pError = reason;
    return false;
}

// A header line "key value"; false when the line is none.
bool TakeHeader(const QByteArray& line, DownloadInfo& info)
{
    const int space = line.indexOf(' ');
    const QByteArray key = line.left(space);
    const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
    if (key == "image") {
        info.image = ParseCount(value, 256);
        return info.image.has_value();
    }
    if (key == "utc") {
        info.utc = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        return info.utc.isValid();
    }
    if (key == "callsign") {
        info.callsign = QString::fromUtf8(value);
        return true;
    }
    return false;
}

// The block needs no repeat after these outcomes. TakeCycle and BlockTracker::Record both rely on
// this.
bool Good(CycleOutcome outcome)
{
    return outcome == CycleOutcome::Stored || outcome == CycleOutcome::Held;
}

// nFirst: the index in map.cycles of the current download's first cycle.
bool TakeCycle(const QByteArray& line, BlockMap& map, std::size_t nFirst, QString* pError)
{
    const QList<QByteArray> fields = line.split(' ');
    // Cycles are numbered per download: with 10 cycles before it, a second download has nFirst 10,
    // and its first line must be cycle 0.
    const int nExpected = static_cast<int>(map.cycles.size() - nFirst);
    // Counts are never negative: -1 stands for a field that is not one.
    const int nCycle = fields.size() == 3 ? ParseCount(fields[0], kImageBlocks * 4).value_or(-1) : -1;
    const int nBlock = fields.size() == 3 ? ParseCount(fields[1], kImageBlocks).value_or(-1) : -1;
    const auto outcome = fields.size() == 3 ? ParseOutcome(fields[2]) : std::nullopt;
    if (nCycle < 0 || nBlock < 0 || !outcome)
        return Fail(pError, QStringLiteral("line \"%1\" is no block cycle").arg(QString::fromUtf8(line.left(40))));
    if (nCycle != nExpected)
        return Fail(pError, QStringLiteral("cycle %1 where %2 was due").arg(nCycle).arg(nExpected));
    // After "5 3 bad" the next line may name block 3 again or block 4; after "5 3 stored" only
    // block 4. A download's first cycle has no predecessor and must be block 0.
    if (map.cycles.size() > nFirst) {
        const CycleEntry& last = map.cycles.back();
        const bool bStep = nBlock == last.block || nBlock == last.block + 1;
        if (!bStep || (nBlock == last.block && Good(last.outcome)))
            return Fail(pError, QStringLiteral("block %1 cannot follow block %2").arg(nBlock).arg(last.block));
    } else if (nBlock != 0) {
        return Fail(pError, QStringLiteral("the first cycle is not block 0"));
    }
    map.cycles.push_back({nCycle, nBlock, *outcome, map.Downloads() - 1});
    return true;
}

// "download N", then "utc TIME" and "callsign REST" where known.
bool TakeDownload(const QByteArray& line, BlockMap& map, QString* pError)
{
    const QList<QByteArray> fields = line.split(' ');
    const int nNumber = fields.size() >= 2 ? ParseCount(fields[1], 1 << 20).value_or(-1) : -1;
    // Downloads must be numbered without gaps; a field that is no count is -1 here and is refused
    // by the same test.
    if (nNumber != map.Downloads() + 1)
        return Fail(pError, QStringLiteral("line \"%1\" is not download %2")
                                .arg(QString::fromUtf8(line.left(40)))
                                .arg(map.Downloads() + 1));
    DownloadInfo info;
    // A download line carries no image number, so the one from the header holds for later
    // downloads too.
    info.image = map.info.image;
    qsizetype i = 2;
    if (i + 1 < fields.size() && fields[i] == "utc") {
        info.utc = QDateTime::fromString(QString::fromLatin1(fields[i + 1]), Qt::ISODate);
        i += 2;
    }
    if (i + 1 < fields.size() && fields[i] == "callsign") {
        // The callsign is last on the line because it takes all the remaining fields. Joining them
        // with the space they were split at restores the spaces inside it.
        info.callsign = QString::fromUtf8(fields.mid(i + 1).join(' '));
        i = fields.size();
    }
    // Refuses words left over after the known fields, and a utc that is present but does not
    // parse.
    if (i != fields.size() || (fields.size() > 2 && fields[2] == "utc" && !info.utc.isValid()))
        return Fail(pError, QStringLiteral("line \"%1\" is not understood").arg(QString::fromUtf8(line.left(40))));
    map.later.push_back(info);
    return true;
}

} // namespace

QString MapPathFor(const QString& imagePath)
{
    return imagePath + QStringLiteral(".blocks");
}

QByteArray FormatMapHeader(const DownloadInfo& info)
{
    // Unknown fields are left out, not written empty: TakeHeader would refuse an image or utc line
    // without a valid value.
    QByteArray text = QByteArray(kMapMagic) + '\n';
    if (info.image)
        text += "image " + QByteArray::number(*info.image) + '\n';
    if (info.utc.isValid())
        text += "utc " + info.utc.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    QString callsign = info.callsign;
    // A line break inside the callsign would start a new line, which the parser would take for a
    // header or a cycle.
    callsign.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!callsign.isEmpty())
        text += "callsign " + callsign.toUtf8() + '\n';
    return text;
}

QByteArray FormatDownloadLine(int nDownload, const DownloadInfo& info)
{
    QByteArray text = "download " + QByteArray::number(nDownload);
    if (info.utc.isValid())
        text += " utc " + info.utc.toUTC().toString(Qt::ISODate).toLatin1();
    QString callsign = info.callsign;
    callsign.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!callsign.isEmpty())
        text += " callsign " + callsign.toUtf8();
    return text + '\n';
}

QByteArray FormatMapLine(const CycleEntry& entry)
{
    // The download an entry belongs to is not written: its place below a "download" line tells it.
    return QByteArray::number(entry.cycle) + ' ' + QByteArray::number(entry.block) + ' ' + OutcomeWord(entry.outcome) +
           '\n';
}

std::optional<BlockMap> ParseBlockMap(const QByteArray& text, QString* pError)
{
    QList<QByteArray> lines = text.split('\n');
    // Text ending in a newline splits into a last empty piece, which is dropped. Anything else
    // after the last newline is a line cut short and is dropped too, since "image 1" may be the
    // start of "image 12". bLastLineCut tells the caller.
    const bool bCut = lines.size() > 1 && !lines.back().isEmpty();
    if (!lines.isEmpty() && (lines.back().isEmpty() || bCut))
        lines.pop_back();
    // A map copied through a system that ends its lines with CR LF.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.isEmpty() || lines.front() != kMapMagic) {
        Fail(pError, QStringLiteral("it is no block map"));
        return std::nullopt;
    }
    BlockMap map;
    map.bLastLineCut = bCut;
    std::size_t nFirst = 0; // the current download's first cycle
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith('#'))
            continue;
        if (line.startsWith("download ")) {
            if (!TakeDownload(line, map, pError))
                return std::nullopt;
            // The next cycle line is now checked as the first of its download: cycle 0, block 0.
            nFirst = map.cycles.size();
            continue;
        }
        // Headers can stand only before the first cycle or download line. An empty line is never a
        // header, so it goes to TakeCycle and is refused.
        const bool bHeader =
            map.cycles.empty() && map.later.empty() && !line.isEmpty() && !std::isdigit(uchar(line[0]));
        if (bHeader && !TakeHeader(line, map.info)) {
            Fail(pError, QStringLiteral("header line \"%1\" is not understood").arg(QString::fromUtf8(line.left(40))));
            return std::nullopt;
        }
        if (!bHeader && !TakeCycle(line, map, nFirst, pError))
            return std::nullopt;
    }
    return map;
}

CycleEntry BlockTracker::Record(CycleOutcome outcome, bool bLineQuiet)
{
    // Taken before the state moves on, so the entry names the block this cycle was about. The
    // cycle number rises whatever the outcome.
    const CycleEntry entry{m_nCycle++, Sending(), outcome};
    // A timeout on a quiet line is no failed try: the block stays due and the count of failures
    // stands.
    if (outcome == CycleOutcome::TimedOut && bLineQuiet)
        return entry;
    // The first failure leaves the block due again; the second gives it up. Block 7 bad makes
    // m_nNaks 1 and keeps 7; bad again makes it 2, and block 8 follows with the count back at 0.
    if (!Good(outcome) && ++m_nNaks == 1)
        return entry;
    ++m_nBlock;
    m_nNaks = 0;
    return entry;
}

} // namespace nobrel::image
