// The application object: settings root, the single-document template, the command line.
#pragma once

#include "app.h"
#include "station_sharing.h"

class CNobrelApp : public CWinApp {
public:
    CNobrelApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnAppAbout();
    void OnEditSharing();

    // The frames the station hears, shared; fed by the reader for the whole run.
    CStationSharing m_sharing;

private:
    int m_nExitCode = 0; // 2 after a command line that was not understood

    DECLARE_MESSAGE_MAP()
};

extern CNobrelApp theApp;

#include "settings_report.h"

// Sharing is enabled but cannot run: why, in a message box.
void TellSharingProblem(const QString& strProblem);
