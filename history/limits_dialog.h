// Editing the limits table: one row per quantity, the four bounds of the
// colours and the two of the plausible range; an empty cell is no bound.
#pragma once

#include "quantity_limits.h"

#include <QDialog>

class QLabel;
class QTableWidget;

namespace nobrel::history {

class LimitsDialog : public QDialog {
public:
    explicit LimitsDialog(const LimitsTable& limits, QWidget* parent = nullptr);

    // The edited table; valid once the dialog was accepted.
    const LimitsTable& EditedLimits() const { return m_limits; }
    QTableWidget* Table() const { return m_pTable; }
    QString ErrorText() const;

    // Closes only when every cell holds a number or nothing and each row's
    // bounds are in order; otherwise says which cell is wrong.
    void accept() override;

private:
    void Fill(const LimitsTable& limits);
    std::optional<LimitsTable> Parse();

    LimitsTable m_limits;
    QTableWidget* m_pTable;
    QLabel* m_pError;
};

} // namespace nobrel::history
