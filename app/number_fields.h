// The number fields of the window's own dialogs (Sharing, Station): a value
// that may be unset, shown and read back as text.
#pragma once

#include <QString>

#include <optional>

class QLineEdit;

// Empty for no value.
QString NumberText(const std::optional<double>& value);
// Empty: not set; else a number from low to high, or false.
bool ReadNumber(const QLineEdit* pEdit, double low, double high, std::optional<double>& value);
