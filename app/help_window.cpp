#include "help_window.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QKeySequence>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

namespace nobrel::app {

QString GuideText()
{
    QFile file(QStringLiteral(":/nobrel/guide.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent), m_pBrowser(new QTextBrowser)
{
    setWindowTitle(tr("Nobrel Help"));
    m_pBrowser->setOpenExternalLinks(true);
    // The guide's text as written: an angle bracket in it is never markup.
    m_pBrowser->document()->setMarkdown(
        GuideText(),
        QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    m_pBrowser->moveCursor(QTextCursor::Start); // opens at the beginning, not where the text was built
    setCentralWidget(m_pBrowser);
    auto* close = new QAction(this);
    close->setShortcuts({QKeySequence::Close, QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    // Room for the guide's widest examples, as many lines as a usual screen holds.
    const QFontMetrics metrics(m_pBrowser->font());
    resize(metrics.averageCharWidth() * 124, metrics.height() * 48);
}

} // namespace nobrel::app
