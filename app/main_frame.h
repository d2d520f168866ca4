// The main window: menu, toolbar, status bar, fixed caption; the reader posts here.
#pragma once

#include "docview.h"

#include <memory>

class CAutoFetchWindow;
struct CCatalogueEntry;
class CHistoryPanes;
class CImageViewerHost;
class CNobrelDoc;

class CNobrelView;

namespace nobrel::app {
class HelpWindow;
}

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void OnTimer(UINT_PTR nIDEvent) override;

    void OnFileCapture();
    void OnUpdateFileCapture(CCmdUI* pCmdUI);
    void OnViewGraphs();
    void OnViewHealth();
    void OnViewPasses();
    void OnEditStation();
    void OnUpdateViewHealth(CCmdUI* pCmdUI);
    void OnImageView();
    void OnImageCatalogue();
    void OnImageFill();
    void OnHelpGuide();

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

    std::unique_ptr<CHistoryPanes> m_pHistoryPanes;
    // The image viewer, told of the station document's transfers.
    std::unique_ptr<CImageViewerHost> m_pImageViewer;
    std::unique_ptr<nobrel::app::HelpWindow> m_pHelp; // the user's guide, once opened
    std::unique_ptr<CAutoFetchWindow> m_pAutoFetch;   // images fetched by themselves, from the timer

private:
    // The line's pane (and the Health panel's Link section) from the document.
    void ShowLink();
    // The core's sky to the windows that show it, now and whenever it changes.
    void HandSky();
    void RestoreMainPlace();
    // The places of the main window and of the open graphs window and viewer.
    void SavePlaces() const;
    // The Images dialog (all entries or those with holes), then what was chosen in it.
    void RunImagesDialog(bool bHolesOnly);
    // The entry's image fetched again into its file, if telemetry has it on board.
    void FillHoles(const CCatalogueEntry& entry);

    // The station view, kept when the frame creates it: the reader's
    // hand-offs reach it whichever view is active (print preview included).
    CNobrelView* m_pStationView = nullptr;
    CNobrelDoc* m_pImageDoc = nullptr; // whose transfers the image viewer follows
    CNobrelDoc* m_pSkyDoc = nullptr;   // whose sky the windows show, told of its changes

    DECLARE_MESSAGE_MAP()
};
