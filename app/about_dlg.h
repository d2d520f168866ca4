/*
 * A modal About box whose dialog template is bound through IDD.
 */
#pragma once

#include "dialog.h"
#include "resource.h"

class CAboutDlg : public CDialog {
public:
    enum { IDD = IDD_ABOUTBOX };
    CAboutDlg() : CDialog(IDD) {}
};
