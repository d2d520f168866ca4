#include "nobrel_app.h"

#include "about_dlg.h"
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
    // The key is set before the recent-file list is read, so that the list
    // comes back from where it was saved at the last exit.
    SetRegistryKey("TAVRIK-1");
    LoadStdProfileSettings(4);
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CNobrelDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CNobrelView)));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    return ProcessShellCommand(cmdInfo) ? TRUE : FALSE;
}

void CNobrelApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
