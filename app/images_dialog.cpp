/*
 * Lists the catalogue's images and turns a button press or an activated row into a choice that the
 * caller reads once the dialog has closed. The constructor copies the entries into m_entries and
 * adds one row for each in the same order, so a row number is also an index into that vector.
 * Selected() uses this to get from the current row to its entry, and the button states, End and
 * ShowFolder all go through it. End stores the action and a copy of the entry before it accepts;
 * closing the dialog otherwise leaves the action at None.
 */
#include "images_dialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Only the total shown in the Blocks column, as in "1400 of 1452"; whether an image is complete is
// asked of Whole().
constexpr int kBlocks = 1452;

QString UtcText(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QTreeWidgetItem* Row(const CCatalogueEntry& e)
{
    // Made without a parent: the tree owns the item once addTopLevelItem has taken it.
    auto* item = new QTreeWidgetItem({QString::number(e.nImage), UtcText(e.first), UtcText(e.last),
                                      QStringLiteral("%1 of %2").arg(e.nStored).arg(kBlocks),
                                      QString::number(e.nDownloads), e.strFile});
    item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(5, e.strFile);
    return item;
}

} // namespace

// Returns a reference to one static function object, so assigning through it changes the opener
// for every dialog until it is set back.
std::function<void(const QUrl&)>& CImagesDialog::UrlOpener()
{
    static std::function<void(const QUrl&)> open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return open;
}

CImagesDialog::CImagesDialog(CImageCatalogue& catalogue, const QString& strProblem, Mode mode, QWidget* pParent)
    : QDialog(pParent), m_pList(new QTreeWidget), m_pProblem(new QLabel(strProblem)),
      m_pOpen(new QPushButton(tr("&Open"))), m_pFill(new QPushButton(tr("&Fill Holes"))),
      m_pFolder(new QPushButton(tr("Show F&older")))
{
    const bool bHolesOnly = mode == Mode::HolesOnly;
    setWindowTitle(bHolesOnly ? tr("Fill Missing Blocks") : tr("Images"));
    catalogue.Reconcile(); // files changed or removed since
    // A copy taken after Reconcile, so the rows show the reconciled state and stay as they are
    // while the dialog is open.
    m_entries = bHolesOnly ? catalogue.WithHoles() : catalogue.Entries();

    m_pList->setHeaderLabels({tr("Image"), tr("First download (UTC)"), tr("Last download (UTC)"), tr("Blocks"),
                              tr("Downloads"), tr("File")});
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    // Sorting stays off: a sorted tree would no longer match the order of m_entries, and
    // Selected() would return the wrong entry.
    for (const CCatalogueEntry& e : m_entries)
        m_pList->addTopLevelItem(Row(e));
    for (int c = 0; c < m_pList->columnCount(); ++c)
        m_pList->resizeColumnToContents(c);
    m_pList->setMinimumWidth(m_pList->header()->length() + 24);
    if (!m_entries.empty())
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
    m_pProblem->setWordWrap(true);
    m_pProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    m_pProblem->setVisible(!strProblem.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    for (QPushButton* pButton : {m_pFill, m_pOpen, m_pFolder})
        buttons->addButton(pButton, QDialogButtonBox::ActionRole);
    // Only the entries with holes: nothing to open or show, only to fill.
    m_pOpen->setVisible(!bHolesOnly);
    m_pFolder->setVisible(!bHolesOnly);
    m_pFill->setDefault(bHolesOnly);
    m_pOpen->setDefault(!bHolesOnly);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImagesDialog::reject);
    connect(m_pOpen, &QPushButton::clicked, this, [this] { End(Action::Open); });
    connect(m_pFill, &QPushButton::clicked, this, [this] { End(Action::FillHoles); });
    connect(m_pFolder, &QPushButton::clicked, this, &CImagesDialog::ShowFolder);
    connect(m_pList, &QTreeWidget::currentItemChanged, this, &CImagesDialog::UpdateButtons);
    connect(m_pList, &QTreeWidget::itemActivated, this,
            [this, bHolesOnly] { End(bHolesOnly ? Action::FillHoles : Action::Open); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pProblem);
    layout->addWidget(m_pList, 1);
    layout->addWidget(buttons);
    m_pList->setFocus(); // the arrows choose, Enter opens (or fills)
    // The first row became current before currentItemChanged was connected, so the buttons' first
    // state has to be set here.
    UpdateButtons();
}

// With no current item the index is -1 and the result is null. The pointer leads into m_entries,
// which is filled only in the constructor.
const CCatalogueEntry* CImagesDialog::Selected() const
{
    const int nRow = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    return nRow >= 0 && nRow < static_cast<int>(m_entries.size()) ? &m_entries[static_cast<std::size_t>(nRow)]
                                                                  : nullptr;
}

void CImagesDialog::UpdateButtons()
{
    const CCatalogueEntry* pEntry = Selected();
    m_pOpen->setEnabled(pEntry != nullptr);
    m_pFolder->setEnabled(pEntry != nullptr);
    m_pFill->setEnabled(pEntry && !pEntry->Whole());
}

void CImagesDialog::End(Action action)
{
    const CCatalogueEntry* pEntry = Selected();
    // Checked again here because activating a row does not go through a button, so a disabled Fill
    // Holes would not stop it.
    if (!pEntry || (action == Action::FillHoles && pEntry->Whole()))
        return;
    m_action = action;
    m_entry = *pEntry;
    accept();
}

void CImagesDialog::ShowFolder()
{
    if (const CCatalogueEntry* pEntry = Selected())
        UrlOpener()(QUrl::fromLocalFile(QFileInfo(pEntry->strFile).absolutePath()));
}
