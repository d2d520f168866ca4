// Asking for the number of the image to fetch.
#pragma once

#include "dialog.h"
#include "resource.h"

class CImageRequestDlg : public CDialog {
public:
    enum { IDD = IDD_IMAGE_REQUEST };
    explicit CImageRequestDlg(CWnd* pParent = nullptr);
    ~CImageRequestDlg() override;

    int m_nImage = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};
