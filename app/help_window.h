// Help > Nobrel Help: the user's guide, built into the program from the same
// text as the user sections of README.md, in a window of its own.
#pragma once

#include <QMainWindow>

class QTextBrowser;

namespace nobrel::app {

class HelpWindow : public QMainWindow {
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    QTextBrowser* m_pBrowser;
};

// The guide's Markdown text as built in.
QString GuideText();

} // namespace nobrel::app
