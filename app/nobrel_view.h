// The station view: the latest telemetry as seven lines between five rules,
// the uptime below, redrawn and logged once a second when new values came.
#pragma once

#include "docview.h"
#include "nobrel_doc.h"
#include "telemetry_history.h"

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
    BOOL m_bLogHeaderWritten = 0;
    // Set while the log cannot be written, so the user is told once per failure.
    BOOL m_bLogFailing = 0;
    // Every update of this run, for the graphs and the health panel.
    nobrel::history::TelemetryHistory m_history;

private:
    void LoadUserProfile();

    DECLARE_MESSAGE_MAP()
};
