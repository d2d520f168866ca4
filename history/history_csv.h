// Chosen quantities of a history as CSV: a UTC column in ISO 8601, then one
// column per quantity under its view label; rows end in "\n", and a value the
// sample lacks is an empty field.
#pragma once

#include "job_control.h"
#include "sample_columns.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace nobrel::history {

// The header row, and the rows of samples [begin, end).
QByteArray CsvHeader(const std::vector<int>& quantities);
QByteArray CsvRows(const SampleColumns& samples, const std::vector<int>& quantities, std::size_t begin,
                   std::size_t end);

enum class CsvResult { Written, Failed, Cancelled };

// Writes the whole file or, failing or cancelled, leaves what was there. The
// control hears the rows written.
CsvResult WriteHistoryCsv(const QString& strPath, const SampleColumns& samples, const std::vector<int>& quantities,
                          JobControl* pControl = nullptr);

} // namespace nobrel::history
