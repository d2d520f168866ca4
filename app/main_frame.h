// The main window: menu, toolbar, status bar, fixed caption; the reader posts here.
#pragma once

#include "docview.h"

class CNobrelView;

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

private:
    // The station view, whichever view is active (print preview included).
    CNobrelView* StationView() const;

    DECLARE_MESSAGE_MAP()
};
