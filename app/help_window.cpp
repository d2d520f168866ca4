/*
 * Shows the built-in Markdown guide in a text browser, with a tree of its headings beside it and a
 * find field above it. The constructor loads the text, shades the code blocks and then builds the
 * tree, whose items remember character positions in the finished document. A click in the tree
 * turns such a position into a scroll value, while the find field and the shortcuts go through
 * FindFromField to Find and report a miss in the status bar. Later shading changes block formats
 * but no text, so the remembered positions stay valid.
 */
#include "help_window.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>

namespace nobrel::app {

namespace {

// Under this role a contents item holds the character position of its heading, written by
// BuildContents and read by ShowSection.
constexpr int kPositionRole = Qt::UserRole;

// Tests whether the property is present, not its value, so a code block with an empty language
// name still counts. An invalid block has neither property and gives false, which lets
// ShadeCodeBlocks ask about the neighbours of the first and last block.
bool IsCode(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage);
}

// The text colour mixed a little into the base: a shade on either desktop.
QColor CodeShade(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Moves 8 percent of the way from base to text in whole numbers: base 255 and text 0 give 255
    // - 20 = 235, base 30 and text 220 give 30 + 15 = 45.
    auto mix = [](int b, int t) { return b + (t - b) * 8 / 100; };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()), mix(base.blue(), text.blue()));
}

} // namespace

QString GuideText()
{
    // If the resource cannot be opened the text is empty, and the window comes up with a blank
    // page and no contents rather than an error.
    QFile file(QStringLiteral(":/nobrel/guide.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The three widgets start without a parent; the splitter takes the browser and the tree, the
// toolbar takes the find field, and from then on Qt deletes them with the window.
HelpWindow::HelpWindow(QWidget* parent)
    : QMainWindow(parent), m_pBrowser(new QTextBrowser), m_pContents(new QTreeWidget), m_pFind(new QLineEdit)
{
    setWindowTitle(tr("Nobrel Help"));
    m_pBrowser->setOpenExternalLinks(true);
    // The guide's text as written: an angle bracket in it is never markup.
    m_pBrowser->document()->setMarkdown(
        GuideText(),
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    ShadeCodeBlocks();
    m_pBrowser->moveCursor(QTextCursor::Start); // opens at the beginning, not where the text was built
    // Has to come after setMarkdown, which replaces the whole text and with it every block
    // position.
    BuildContents();

    auto* split = new QSplitter;
    split->addWidget(m_pContents);
    split->addWidget(m_pBrowser);
    // Index 1 is the browser: extra width goes to the page when the window grows, and the contents
    // keep theirs.
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    QToolBar* bar = addToolBar(tr("Find"));
    bar->setObjectName(QStringLiteral("FindBar"));
    bar->setMovable(false);
    bar->addWidget(new QLabel(tr("Find: ")));
    m_pFind->setClearButtonEnabled(true);
    m_pFind->setPlaceholderText(tr("Ctrl+F; Enter for the next"));
    bar->addWidget(m_pFind);
    connect(m_pFind, &QLineEdit::returnPressed, this, [this] { FindFromField(false); });

    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_pFind->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it at once.
        m_pFind->selectAll();
    });
    auto* next = new QAction(this);
    next->setShortcut(QKeySequence::FindNext);
    connect(next, &QAction::triggered, this, [this] { FindFromField(false); });
    auto* previous = new QAction(this);
    previous->setShortcut(QKeySequence::FindPrevious);
    connect(previous, &QAction::triggered, this, [this] { FindFromField(true); });
    auto* close = new QAction(this);
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    // None of these actions sits in a menu or toolbar, so adding them to the window is what makes
    // their shortcuts work.
    addActions({find, next, previous, close});

    // Room for the guide's widest examples beside the contents, as many lines as a usual screen holds.
    const QFontMetrics metrics(m_pBrowser->font());
    // Sizes follow the font instead of fixed pixels. At 8 pixels a character the contents get 272,
    // the page 992 and the window 1280, and the contents cannot be dragged narrower than 240.
    m_pContents->setMinimumWidth(metrics.averageCharWidth() * 30);
    split->setSizes({metrics.averageCharWidth() * 34, metrics.averageCharWidth() * 124});
    resize(metrics.averageCharWidth() * 160, metrics.height() * 48);
}

// Walks the document once and makes level 2 headings top-level items, with the level 3 headings
// that follow as their children. A level 3 heading before any level 2 becomes a top-level item
// itself and takes the next level 3 headings below it. Meant to run once: a second call would add
// the entries and the connections again.
void HelpWindow::BuildContents()
{
    m_pContents->setHeaderHidden(true);
    m_pContents->setRootIsDecorated(true);
    m_pContents->header()->setStretchLastSection(true);
    QTreeWidgetItem* section = nullptr;
    for (QTextBlock block = m_pBrowser->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        // Ordinary text has heading level 0 and is skipped here, as are the level 1 title and
        // anything deeper than 3.
        if (level < 2 || level > 3)
            continue;
        auto* item = new QTreeWidgetItem(QStringList{block.text()});
        item->setToolTip(0, block.text()); // a long title shows whole
        item->setData(0, kPositionRole, block.position());
        if (level == 3 && section)
            section->addChild(item);
        else
            m_pContents->addTopLevelItem(section = item);
    }
    m_pContents->expandAll();
    connect(m_pContents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ShowSection(item); });
    // Activation covers the keyboard, which sends no click. Where the mouse causes both signals,
    // ShowSection runs twice and ends at the same place.
    connect(m_pContents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { ShowSection(item); });
}

// The heading at the top of the page, as far as the text allows.
void HelpWindow::ShowSection(QTreeWidgetItem* pItem)
{
    const QTextBlock block = m_pBrowser->document()->findBlock(pItem->data(0, kPositionRole).toInt());
    QTextCursor cursor(block);
    // Moving the cursor makes the next search start from this heading. By itself it scrolls just
    // far enough to bring the line into view, so the scroll bar is set afterwards.
    m_pBrowser->setTextCursor(cursor);
    const QRectF rect = m_pBrowser->document()->documentLayout()->blockBoundingRect(block);
    m_pBrowser->verticalScrollBar()->setValue(static_cast<int>(rect.top()));
}

// Each code block on a shade, with room above and below it so that the next
// heading stands apart.
void HelpWindow::ShadeCodeBlocks()
{
    // Runs again after a palette or style change. Colour and margins are set to computed values,
    // not added to the old ones, so repeating it does not make them grow.
    const QColor shade = CodeShade(palette());
    const QFontMetrics metrics(m_pBrowser->font());
    QTextCursor cursor(m_pBrowser->document());
    for (QTextBlock block = m_pBrowser->document()->begin(); block.isValid(); block = block.next()) {
        if (!IsCode(block))
            continue;
        // Starts from the block's own format because setBlockFormat replaces everything: a fresh
        // format would lose the code properties that IsCode looks for.
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(shade);
        format.setLeftMargin(metrics.averageCharWidth());
        // Each line of a code block is a text block of its own, so the outer margins go to the
        // first and last line alone. With a line height of 16, three lines get 8 above the first,
        // 16 below the last and nothing between them.
        format.setTopMargin(IsCode(block.previous()) ? 0 : metrics.height() / 2.0);
        format.setBottomMargin(IsCode(block.next()) ? 0 : metrics.height());
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// Searches from the browser's current selection and ignores case, since no case flag is set. A hit
// becomes the new selection, from which the next call goes on.
bool HelpWindow::Find(const QString& strText, bool bBackward)
{
    if (strText.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = bBackward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool bFound = m_pBrowser->find(strText, flags);
    if (!bFound) {
        // Round the end (or the beginning) once.
        m_pBrowser->moveCursor(bBackward ? QTextCursor::End : QTextCursor::Start);
        bFound = m_pBrowser->find(strText, flags);
    }
    if (bFound) {
        // In the middle of the page, not at its lower edge.
        QScrollBar* bar = m_pBrowser->verticalScrollBar();
        // The cursor rectangle is measured from the top of the viewport. With a viewport 600 high
        // and the hit at 590, the bar moves down by 590 - 300 = 290.
        bar->setValue(bar->value() + m_pBrowser->cursorRect().center().y() - m_pBrowser->viewport()->height() / 2);
    }
    return bFound;
}

// An empty field also makes Find return false, but it is no miss: it clears the message instead of
// showing one.
void HelpWindow::FindFromField(bool bBackward)
{
    const bool bFound = Find(m_pFind->text(), bBackward);
    if (bFound || m_pFind->text().isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(tr("\"%1\" is not in the guide").arg(m_pFind->text()));
}

// The shade is mixed from the palette and stored in the document, so it does not follow a switch
// between light and dark until it is computed again.
void HelpWindow::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        ShadeCodeBlocks();
}

} // namespace nobrel::app
