#include "nobrel_app.h"

#include "about_dlg.h"
#include "command_line.h"
#include "key_locks.h"
#include "main_frame.h"
#include "nobrel_doc.h"
#include "nobrel_view.h"
#include "sharing_dialog.h"

#include "command_ids.h"
#include "resource.h"

#include <cstdio>
#include <string>

CNobrelApp theApp;

BEGIN_MESSAGE_MAP(CNobrelApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_EDIT_SHARING, OnEditSharing)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CNobrelApp::CNobrelApp() : m_sharing(GetProfileStore()) {}

BOOL CNobrelApp::InitInstance()
{
    // The command line is judged first, Qt's own options taken out, so that a
    // mistake ends the program before a setting is read or a file opened.
    CNobrelCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!cmdInfo.m_strError.empty()) {
        ReportCommandLineError(cmdInfo.m_strError);
        m_nExitCode = 2;
        return FALSE;
    }
    ApplyStationOptions(cmdInfo);
    Enable3dControls();
    InstallKeyLockProvider();
    // The recent-file list is read once the key below is set, from where it was saved at the last exit.
    LoadStdProfileSettings(4);
    SetRegistryKey("TAVRIK-1");
    if (GetProfileStore().IsRefused())
        ReportRefusedSettings(GetProfileStore().GetFileName(), cmdInfo.m_bHeadless);
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CNobrelDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CNobrelView)));
    CNobrelDoc::s_strNextLogFile = cmdInfo.m_strLogFile;
    // Before the first document, so that its reader shares from the first frame.
    CNobrelDoc::s_pLineFrameSink = &m_sharing;
    const QString strSharingProblem = m_sharing.Start();
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    if (!strSharingProblem.isEmpty())
        TellSharingProblem(strSharingProblem);
    return TRUE;
}

int CNobrelApp::ExitInstance()
{
    // What was handed in is committed to the queue, for the next run.
    m_sharing.Stop();
    const int nCode = CWinApp::ExitInstance();
    return m_nExitCode != 0 ? m_nExitCode : nCode;
}

void CNobrelApp::OnEditSharing()
{
    CSharingDialog dlg(CStationSharing::ReadSettings(GetProfileStore()),
                       CStationSharing::ProfileCallsign(GetProfileStore()),
                       AfxGetMainWnd() ? AfxGetMainWnd()->GetWidget() : nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString strProblem = m_sharing.Apply(dlg.EditedSettings());
    if (!strProblem.isEmpty())
        TellSharingProblem(strProblem);
}

void TellSharingProblem(const QString& strProblem)
{
    const QByteArray text = (QStringLiteral("Frames are not shared: ") + strProblem).toUtf8();
    MessageBoxA(nullptr, text.constData(), "Sharing", MB_OK | MB_ICONEXCLAMATION);
}

void CNobrelApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
