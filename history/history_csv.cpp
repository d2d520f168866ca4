/*
 * Turns chosen quantities of a history into CSV text and saves it through a QSaveFile. The header
 * names the columns, then the rows go out in batches, with cancellation checked before a batch and
 * progress reported after it. Nothing replaces the target file until the final commit succeeds.
 */
#include "history_csv.h"

#include "log_clock.h"

#include <QSaveFile>

#include <charconv>

namespace nobrel::history {

namespace {

// Also the grain of cancelling and progress: a larger batch answers a cancel request later.
constexpr std::size_t kRowsPerWrite = 4096;

// Quotes a field only where a comma or quote would break the row: a"b,c becomes "a""b,c".
QByteArray CsvField(const QByteArray& text)
{
    if (!text.contains(',') && !text.contains('"'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

QByteArray CsvHeader(const std::vector<int>& quantities)
{
    QByteArray csv = "UTC";
    // "Main Voltage (mV)": a column read elsewhere keeps its unit.
    for (int q : quantities) {
        const QuantityInfo& info = Info(q);
        QByteArray name(info.label);
        if (*info.unit)
            name += QByteArray(" (") + info.unit + ')';
        csv += ',' + CsvField(name);
    }
    csv += '\n';
    return csv;
}

// An end past the last sample is cut to it, so a caller may step in fixed batches.
QByteArray CsvRows(const SampleColumns& samples, const std::vector<int>& quantities, std::size_t begin, std::size_t end)
{
    QByteArray csv;
    // Holds the time, then is reused for the values; a 32-bit number needs at most 11 characters,
    // so to_chars cannot run out of room.
    char text[kIsoUtcMax + 16];
    for (std::size_t i = begin; i < end && i < samples.Size(); ++i) {
        csv.append(text, FormatIsoUtc(samples.Time(i), text));
        for (int q : quantities) {
            // Written before the value is tested, so a missing one still keeps its column.
            csv += ',';
            if (const std::int32_t v = samples.Value(q, i); HasValue(q, v))
                csv.append(text, std::to_chars(text, text + sizeof text, v).ptr - text);
        }
        csv += '\n';
    }
    return csv;
}

CsvResult WriteHistoryCsv(const QString& strPath, const SampleColumns& samples, const std::vector<int>& quantities,
                          JobControl* pControl)
{
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return CsvResult::Failed;
    if (pControl)
        pControl->nTotal.store(static_cast<std::int64_t>(samples.Size()), std::memory_order_relaxed);
    bool ok = file.write(CsvHeader(quantities)) >= 0;
    for (std::size_t i = 0; ok && i < samples.Size(); i += kRowsPerWrite) {
        if (pControl && pControl->Cancelled()) {
            file.cancelWriting();
            return CsvResult::Cancelled;
        }
        ok = file.write(CsvRows(samples, quantities, i, i + kRowsPerWrite)) >= 0;
        // For 5000 samples this reports 4096, then 5000.
        if (pControl)
            pControl->Report(static_cast<std::int64_t>(std::min(samples.Size(), i + kRowsPerWrite)));
    }
    if (!ok) {
        file.cancelWriting();
        return CsvResult::Failed;
    }
    return file.commit() ? CsvResult::Written : CsvResult::Failed;
}

} // namespace nobrel::history
