// The main window: menu, toolbar, status bar, fixed caption; the reader posts here.
#pragma once

#include "docview.h"

#include <memory>

class CHistoryPanes;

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

    void OnFileCapture();
    void OnUpdateFileCapture(CCmdUI* pCmdUI);
    void OnViewGraphs();
    void OnViewHealth();
    void OnUpdateViewHealth(CCmdUI* pCmdUI);

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

    std::unique_ptr<CHistoryPanes> m_pHistoryPanes;

private:
    // The station view, kept when the frame creates it: the reader's
    // hand-offs reach it whichever view is active (print preview included).
    CNobrelView* m_pStationView = nullptr;

    DECLARE_MESSAGE_MAP()
};
