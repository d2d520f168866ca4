// Chosen quantities of a history as CSV: a UTC column, then one column per
// quantity under its view label.
#pragma once

#include "tlm_reader.h"

#include <deque>
#include <vector>

namespace nobrel::history {

// ISO 8601 in UTC to the second: 2027-01-01T04:15:07Z.
QString IsoUtc(const QDateTime& time);

// "UTC,Main Voltage,..." and one row per sample, lines ending "\n"; a value the
// sample lacks is an empty field.
QString FormatHistoryCsv(const std::deque<TlmSample>& samples, const std::vector<int>& quantities);
bool WriteHistoryCsv(const QString& strPath, const std::deque<TlmSample>& samples, const std::vector<int>& quantities);

} // namespace nobrel::history
