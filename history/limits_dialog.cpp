/*
 * Edits a table of limits as text cells. The cells are filled from a table of limits and read back
 * as a whole on OK; only if every row passes is the stored result replaced and the dialog closed.
 * At the first fault it stays open, with a message and the cell to correct made current, and the
 * stored limits remain as they were.
 */
#include "limits_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nobrel::history {

namespace {

// The columns before this one hold the label and the unit.
constexpr int kFirstBoundColumn = 2;
// The colours' bounds, then the plausible range.
constexpr std::array<LimitField, 6> kColumns = {LimitField::AlarmLow,     LimitField::WarnLow,
                                                LimitField::WarnHigh,     LimitField::AlarmHigh,
                                                LimitField::PlausibleLow, LimitField::PlausibleHigh};

// Field 0, Alarm Low, lies in column 2 and field 5, Plausible High, in column 7. The header labels
// set in the constructor must keep the same order as kColumns.
int ColumnOf(std::size_t nField)
{
    return kFirstBoundColumn + static_cast<int>(nField);
}

// With no flag but enabled, the cell looks normal but can be neither selected nor edited.
QTableWidgetItem* FixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

LimitsDialog::LimitsDialog(const LimitsTable& limits, QWidget* parent)
    : QDialog(parent), m_limits(limits),
      m_pTable(new QTableWidget(kQuantityCount, kFirstBoundColumn + static_cast<int>(kColumns.size()), this)),
      m_pError(new QLabel(this))
{
    setWindowTitle(tr("Limits"));
    m_pTable->setHorizontalHeaderLabels({tr("Quantity"), tr("Unit"), tr("Alarm Low"), tr("Warn Low"), tr("Warn High"),
                                         tr("Alarm High"), tr("Plausible Low"), tr("Plausible High")});
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Fill(limits);

    m_pError->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LimitsDialog::reject);
    // Only refills the cells; the defaults count once OK is pressed, and Cancel still drops them.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { Fill(DefaultLimits()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTable);
    layout->addWidget(m_pError);
    layout->addWidget(buttons);
    resize(820, 560);
}

QString LimitsDialog::ErrorText() const
{
    return m_pError->text();
}

// Can run again on a filled table, since setItem deletes the item it replaces. The error is
// cleared because it may speak of text that is now gone.
void LimitsDialog::Fill(const LimitsTable& limits)
{
    for (int q = 0; q < kQuantityCount; ++q) {
        m_pTable->setItem(q, 0, FixedItem(QString::fromUtf8(Info(q).label)));
        m_pTable->setItem(q, 1, FixedItem(QString::fromUtf8(Info(q).unit)));
        for (std::size_t f = 0; f < kColumns.size(); ++f)
            m_pTable->setItem(q, ColumnOf(f),
                              new QTableWidgetItem(BoundText(Bound(limits[static_cast<std::size_t>(q)], kColumns[f]))));
    }
    m_pError->clear();
}

// Reads row by row from left to right and stops at the first fault, so one message is shown at a
// time. A cell without an item is read as empty text.
std::optional<LimitsTable> LimitsDialog::Parse()
{
    LimitsTable table{};
    for (int q = 0; q < kQuantityCount; ++q) {
        const QString label = QString::fromUtf8(Info(q).label);
        Limits& row = table[static_cast<std::size_t>(q)];
        for (std::size_t f = 0; f < kColumns.size(); ++f) {
            const QTableWidgetItem* item = m_pTable->item(q, ColumnOf(f));
            const QString text = item ? item->text() : QString();
            const auto bound = ParseBound(text);
            if (!bound) {
                m_pTable->setCurrentCell(q, ColumnOf(f));
                m_pError->setText(tr("%1: \"%2\" is not a number.").arg(label, text));
                return std::nullopt;
            }
            Bound(row, kColumns[f]) = *bound;
        }
        // The bounds are compared with each other, so this waits until the whole row is read: an
        // Alarm Low of 10 with a Warn Low of 5 is two good numbers but a bad row. As the fault
        // belongs to no single cell, the row's first bound is made current.
        if (!IsOrdered(row)) {
            m_pTable->setCurrentCell(q, kFirstBoundColumn);
            m_pError->setText(
                tr("%1: the bounds must rise from Alarm Low to Alarm High, within Plausible Low and Plausible High.")
                    .arg(label));
            return std::nullopt;
        }
    }
    return table;
}

void LimitsDialog::accept()
{
    const auto table = Parse();
    if (!table)
        return;
    // Stored before the base class closes the dialog, so whoever reacts to its accepted signal
    // already reads the new limits.
    m_limits = *table;
    QDialog::accept();
}

} // namespace nobrel::history
