// Image > Images... and Image > Fill Missing Blocks...: the image catalogue's
// entries (all of them, or those with holes) with their downloads, blocks and
// file. Open and Fill Holes end the dialog with the entry chosen, for the
// window to open in the viewer or fetch again; Show Folder opens the file's
// folder in the desktop's file manager and leaves the dialog open.
#pragma once

#include "image_catalogue.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QUrl;

class CImagesDialog : public QDialog {
public:
    enum class Mode { All, HolesOnly };
    enum class Action { None, Open, FillHoles };

    // strProblem: why the catalogue is closed, shown above the (empty) list.
    CImagesDialog(CImageCatalogue& catalogue, const QString& strProblem, Mode mode, QWidget* pParent = nullptr);

    Action Chosen() const { return m_action; }
    // The entry that Open or Fill Holes was pressed for.
    const std::optional<CCatalogueEntry>& Entry() const { return m_entry; }

    // Where Show Folder sends its address; QDesktopServices unless a test sets another.
    static std::function<void(const QUrl&)>& UrlOpener();

    QTreeWidget* m_pList;
    QLabel* m_pProblem;
    QPushButton* m_pOpen;
    QPushButton* m_pFill;
    QPushButton* m_pFolder;

private:
    const CCatalogueEntry* Selected() const;
    void UpdateButtons();
    void End(Action action);
    void ShowFolder();

    std::vector<CCatalogueEntry> m_entries;
    Action m_action = Action::None;
    std::optional<CCatalogueEntry> m_entry;
};
