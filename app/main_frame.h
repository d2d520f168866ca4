// The main window: menu, toolbar, status bar, fixed caption; the reader posts here.
#pragma once

#include "docview.h"

#include <memory>

class CHistoryPanes;
class CImageViewerHost;
class CNobrelDoc;

class CNobrelView;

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
    void OnUpdateViewHealth(CCmdUI* pCmdUI);
    void OnImageView();

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

    std::unique_ptr<CHistoryPanes> m_pHistoryPanes;
    // The image viewer, told of the station document's transfers.
    std::unique_ptr<CImageViewerHost> m_pImageViewer;

private:
    // The line's pane (and the Health panel's Link section) from the document.
    void ShowLink();

    // The station view, kept when the frame creates it: the reader's
    // hand-offs reach it whichever view is active (print preview included).
    CNobrelView* m_pStationView = nullptr;
    CNobrelDoc* m_pImageDoc = nullptr; // whose transfers the image viewer follows

    DECLARE_MESSAGE_MAP()
};
