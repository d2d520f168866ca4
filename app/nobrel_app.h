// The application object: settings root, the single-document template, the command line.
#pragma once

#include "app.h"

class CNobrelApp : public CWinApp {
public:
    CNobrelApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnAppAbout();

private:
    int m_nExitCode = 0; // 2 after a command line that was not understood

    DECLARE_MESSAGE_MAP()
};

extern CNobrelApp theApp;

// The settings file is no regular file (a FIFO, a device, a folder): told on
// standard error and, with a window, in a box too. Nothing is read from it or
// written to it; the station starts on its defaults.
void ReportRefusedSettings(const CString& strPath, BOOL bHeadless);
