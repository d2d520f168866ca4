// The application object: settings root, the single-document template, the command line.
#pragma once

#include "app.h"

class CNobrelApp : public CWinApp {
public:
    CNobrelApp();
    BOOL InitInstance() override;
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};

extern CNobrelApp theApp;
