#include "history_csv.h"

#include <QSaveFile>

#include <cmath>

namespace nobrel::history {

namespace {

QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString IsoUtc(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString FormatHistoryCsv(const std::deque<TlmSample>& samples, const std::vector<int>& quantities)
{
    QString csv = QStringLiteral("UTC");
    for (int q : quantities)
        csv += QLatin1Char(',') + CsvField(QString::fromUtf8(Info(q).label));
    csv += QLatin1Char('\n');
    for (const TlmSample& s : samples) {
        csv += IsoUtc(s.utc);
        for (int q : quantities) {
            const double value = s.values.at(static_cast<std::size_t>(q));
            csv += QLatin1Char(',');
            if (!std::isnan(value))
                csv += QString::number(value, 'g', 15);
        }
        csv += QLatin1Char('\n');
    }
    return csv;
}

bool WriteHistoryCsv(const QString& strPath, const std::deque<TlmSample>& samples, const std::vector<int>& quantities)
{
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(FormatHistoryCsv(samples, quantities).toUtf8());
    return file.commit();
}

} // namespace nobrel::history
