// Help > Nobrel Help: the user's guide, built into the program from the same
// text as the user sections of README.md, in a window of its own: its
// contents beside it, a find field above it (Ctrl+F), code blocks shaded.
#pragma once

#include <QMainWindow>

class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace nobrel::app {

class HelpWindow : public QMainWindow {
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_pBrowser; }
    // One entry per section (##) with its subsections (###) below it.
    QTreeWidget* Contents() const { return m_pContents; }
    QLineEdit* FindField() const { return m_pFind; }

    // Selects the next (or previous) place of the text after the selection,
    // going round the end; false when the guide holds it nowhere.
    bool Find(const QString& strText, bool bBackward = false);

protected:
    void changeEvent(QEvent* e) override;

private:
    void BuildContents();
    void ShadeCodeBlocks();
    void ShowSection(QTreeWidgetItem* pItem);
    void FindFromField(bool bBackward);

    QTextBrowser* m_pBrowser;
    QTreeWidget* m_pContents;
    QLineEdit* m_pFind;
};

// The guide's Markdown text as built in.
QString GuideText();

} // namespace nobrel::app
