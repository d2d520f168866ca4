// A small document, view, frame and application on the test resources, each
// noting what happens to it in one event log.
#pragma once

#include "framework_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nobrel::test {

std::vector<std::string>& EventLog();

class TestDoc : public CDocument {
protected:
    TestDoc();
    DECLARE_DYNCREATE(TestDoc)
public:
    ~TestDoc() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;
    void Serialize(CArchive& ar) override;

protected:
    afx_msg void OnTestCommand();
    DECLARE_MESSAGE_MAP()
};

class TestView : public CView {
protected:
    TestView();
    DECLARE_DYNCREATE(TestView)
public:
    ~TestView() override;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;

    int m_nLineHeight = 0;
    int m_nTicks = 0;
    int m_nDraws = 0;
    int m_nPrintedDraws = 0;
    int m_nVetoUpdates = 0; // how often the frame brought the vetoed command up to date
    CString m_strText = "Main Voltage: 0mV";

protected:
    afx_msg void OnTestCommand();
    afx_msg void OnVetoed();
    afx_msg void OnUpdateVetoed(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};

class TestFrame : public CFrameWnd {
protected:
    TestFrame();
    DECLARE_DYNCREATE(TestFrame)
public:
    ~TestFrame() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;

    // Whether the next frames keep FWS_ADDTOTITLE (the station's frame clears it).
    static bool& KeepDocumentTitle();

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    std::vector<WPARAM> m_posted;

protected:
    afx_msg void OnTestCommand();
    afx_msg LRESULT OnPosted(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

constexpr UINT WM_TEST_POSTED = WM_USER + 1;

class TestApp : public CWinApp {
public:
    TestApp();
    // What the station's InitInstance does, without the command line.
    void Register();
    TestFrame* Frame() const { return dynamic_cast<TestFrame*>(m_pMainWnd); }
    TestView* View() const;
    TestDoc* Doc() const;

protected:
    afx_msg void OnTestCommand();
    DECLARE_MESSAGE_MAP()
};

// Removes the settings file of the test application.
void ClearTestSettings();

// An application with its first document open, closed again at the end.
class OpenAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TestApp app;
    TestFrame* frame = nullptr;
    TestView* view = nullptr;
};

} // namespace nobrel::test
