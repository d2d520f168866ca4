// The station view: the latest telemetry as seven lines between five rules,
// the uptime below, redrawn and logged once a second when new values came.
// What it shows and logs it asks of the station core.
#pragma once

#include "docview.h"

class CNobrelDoc;

class CNobrelView : public CView {
    DECLARE_DYNCREATE(CNobrelView)

public:
    CNobrelView();
    ~CNobrelView() override;

    CNobrelDoc* GetDocument() const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

    // Called by the main frame for the reader's hand-offs.
    void OnDownlinkTelemetry();
    void OnDownlinkRaw();
    void OnUnusedMessage() {}

    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnTimer(UINT_PTR nIDEvent) override;

    void OnEditCommunications();
    void OnImageRequest();
    void OnEditUserProfile();
    void AppendTelemetryLog();

    int m_nLineHeight = 0;
    int m_nUtcOffset = 0;
    CString m_strCallSign;

private:
    void LoadUserProfile();

    DECLARE_MESSAGE_MAP()
};
