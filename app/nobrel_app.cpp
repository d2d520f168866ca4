#include "nobrel_app.h"

#include "about_dlg.h"
#include "command_line.h"
#include "key_locks.h"
#include "main_frame.h"
#include "nobrel_doc.h"
#include "nobrel_view.h"

#include "command_ids.h"
#include "resource.h"

CNobrelApp theApp;

BEGIN_MESSAGE_MAP(CNobrelApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CNobrelApp::CNobrelApp() = default;

BOOL CNobrelApp::InitInstance()
{
    Enable3dControls();
    InstallKeyLockProvider();
    // The recent-file list is read once the key below is set, from where it was saved at the last exit.
    LoadStdProfileSettings(4);
    SetRegistryKey("TAVRIK-1");
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CNobrelDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CNobrelView)));
    CNobrelCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    ApplyStationOptions(cmdInfo);
    CNobrelDoc::s_strNextLogFile = cmdInfo.m_strLogFile;
    return ProcessShellCommand(cmdInfo) ? TRUE : FALSE;
}

void CNobrelApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
