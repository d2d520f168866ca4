/*
 * Converts optional numbers to edit-field text and back, where an empty field means no value.
 */
#include "number_fields.h"

#include <QLineEdit>

QString NumberText(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'g', 12) : QString();
}

bool ReadNumber(const QLineEdit* pEdit, double low, double high, std::optional<double>& value)
{
    const QString text = pEdit->text().trimmed();
    value.reset();
    if (text.isEmpty())
        return true;
    bool ok = false;
    const double number = text.toDouble(&ok);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!ok || !(number >= low && number <= high))
        return false;
    value = number;
    return true;
}
