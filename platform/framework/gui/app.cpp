/*
 * Runs the program from start to exit around one application object. AfxWinMain creates the Qt
 * application, collects the arguments, then calls InitInstance and, if that succeeds, Run, which
 * ends in ExitInstance. The object must exist before that, because the free functions find it
 * through a global pointer. It owns the document templates, the first of which serves the new and
 * open commands, and the profile store that keeps the recent-file list between runs.
 * ProcessShellCommand turns a parsed command line into a document action and tells its caller
 * whether to go on.
 */
#include "app.h"

#include "file_dialog.h"
#include "resources.h"
#include "wnd_private.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

using namespace nobrel::platform;

namespace nobrel::platform {
int RunPrintDialog(QDialog& dialog);
namespace {
// Not owned: the first CWinApp constructed enters itself here and its destructor clears the
// pointer.
CWinApp* g_pApp = nullptr;
constexpr char kRecentSection[] = "Recent File List";
constexpr UINT kMaxRecent = ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1;
} // namespace
} // namespace nobrel::platform

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

CString AfxGetAppName()
{
    if (g_pApp) {
        // The name may have been unavailable when the object was constructed, so it is looked up
        // again before use.
        g_pApp->ResolveAppName();
        if (g_pApp->m_pszAppName && *g_pApp->m_pszAppName)
            return CString(g_pApp->m_pszAppName);
    }
    return AfxLoadString(AFX_IDS_APP_TITLE);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    return ::MessageBoxA(nullptr, lpszText, AfxGetAppName(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType, nIDHelp);
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (!g_pApp)
        g_pApp = this;
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName;
    ResolveAppName();
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::ResolveAppName()
{
    // Only an empty name is filled from the string table, so repeated calls are harmless to a name
    // already given.
    if (m_strAppName.IsEmpty())
        m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
    // The public pointer refers to the text held by m_strAppName, so it has to be set again after
    // each change to that string.
    m_pszAppName = m_strAppName;
    if (!m_strAppName.IsEmpty())
        m_profile.SetApplicationName(m_strAppName);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run()
{
    // Without a main window the event loop is not entered and the program goes straight to its
    // exit work.
    if (m_pMainWnd)
        QApplication::exec();
    return ExitInstance();
}

// ---- profile and recent files ----

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
    ResolveAppName();
    m_profile.SetRegistryKey(lpszRegistryKey);
    // Catches up on the read that LoadStdProfileSettings skipped while no key was set.
    // m_bRecentLoaded keeps a later key from replacing the list in memory.
    if (m_nMaxMRU && !m_bRecentLoaded)
        LoadRecentFileList();
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    return m_profile.GetProfileInt(lpszSection, lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    return m_profile.WriteProfileInt(lpszSection, lpszEntry, nValue);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    return m_profile.GetProfileString(lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    return m_profile.WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = std::min(nMaxMRU, kMaxRecent);
    if (m_profile.HasRegistryKey())
        LoadRecentFileList();
}

void CWinApp::LoadRecentFileList()
{
    m_recentFiles.clear();
    for (UINT i = 1; i <= m_nMaxMRU; ++i) {
        CString entry;
        entry.Format("File%u", i);
        const CString path = GetProfileString(kRecentSection, entry, "");
        // Gaps close up on reading: with only File1 and File3 stored, the list holds two entries,
        // and saving writes them as File1 and File2.
        if (!path.IsEmpty())
            m_recentFiles.push_back(path);
    }
    m_bRecentLoaded = TRUE;
}

void CWinApp::SaveStdProfileSettings()
{
    if (!m_nMaxMRU || !m_profile.HasRegistryKey())
        return;
    // Entries past the list (a longer list of an earlier run) are removed.
    for (UINT i = 1; i <= kMaxRecent; ++i) {
        CString entry;
        entry.Format("File%u", i);
        const bool bPresent = i <= m_recentFiles.size();
        if (!bPresent && GetProfileString(kRecentSection, entry).IsEmpty())
            continue;
        WriteProfileString(kRecentSection, entry, bPresent ? static_cast<LPCSTR>(m_recentFiles[i - 1]) : nullptr);
    }
}

void CWinApp::AddToRecentFileList(LPCSTR lpszPathName)
{
    if (!m_nMaxMRU || !lpszPathName || !*lpszPathName)
        return;
    // Made absolute so that a relative and a full name of the same file compare equal and the
    // older entry is removed. With room for three, adding B to A, B, C gives B, A, C; adding D
    // then gives D, B, A.
    const CString path = FromQt(QFileInfo(ToQt(lpszPathName)).absoluteFilePath());
    m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
}

CString CWinApp::GetRecentFile(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetRecentFileCount() ? m_recentFiles[static_cast<std::size_t>(nIndex)] : CString();
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_recentFiles.empty());
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    // The command range covers more ids than the list may have entries, so an id without an entry
    // is ignored.
    if (index < 0 || index >= GetRecentFileCount())
        return;
    // A copy, not a reference: the removal below shifts the vector's elements while it still
    // compares against this path.
    const CString path = m_recentFiles[static_cast<std::size_t>(index)];
    // A file that cannot be opened leaves the list.
    if (!OpenDocumentFile(path))
        m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), path), m_recentFiles.end());
}

// ---- documents ----

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_templates.emplace_back(pTemplate);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const
{
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    CDocTemplate* pTemplate = GetFirstDocTemplate();
    return pTemplate ? pTemplate->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (auto& pTemplate : m_templates)
        pTemplate->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, LPCSTR lpszTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    // The template's own file type first, then all files.
    CString filter, name, ext;
    // A template named "Log" with extension ".log" gives "Log|*.log|All Files (*.*)|*.*||".
    if (pTemplate && pTemplate->GetDocString(name, CDocTemplate::filterName) &&
        pTemplate->GetDocString(ext, CDocTemplate::filterExt))
        filter = name + "|*" + ext + "|";
    filter += "All Files (*.*)|*.*||";
    // The condition above stops at a missing filter name before it asks for the extension, so the
    // extension is fetched here for the default.
    if (pTemplate && ext.IsEmpty())
        pTemplate->GetDocString(ext, CDocTemplate::filterExt);
    // The dialog gets the default extension without its dot: ".log" becomes "log".
    const CString defExt = ext.GetLength() > 1 && ext[0] == '.' ? ext.Mid(1) : ext;
    CFileDialog dlg(bOpenFileDialog, defExt.IsEmpty() ? nullptr : static_cast<LPCSTR>(defExt),
                    fileName.IsEmpty() ? nullptr : static_cast<LPCSTR>(fileName), lFlags, filter, nullptr);
    dlg.m_ofn.lpstrTitle = lpszTitle;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // fileName changes only when the dialog was accepted; after Cancel the caller still has its
    // old value.
    fileName = dlg.GetPathName();
    return TRUE;
}

void CWinApp::OnFileNew()
{
    // A null path asks the template for a new document rather than a stored one.
    if (CDocTemplate* pTemplate = GetFirstDocTemplate())
        pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString fileName;
    if (!DoPromptFileName(fileName, "Open", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr))
        return;
    OpenDocumentFile(fileName);
}

void CWinApp::OnFilePrintSetup()
{
    CWnd* owner = CWnd::GetSafeOwner(nullptr);
    QPrintDialog dialog(&AfxGetPrinter(), owner ? owner->GetWidget() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // The result is not needed: an accepted QPrintDialog has already put the choices into the
    // shared printer it was given.
    RunPrintDialog(dialog);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

// ---- command line ----

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    ParseCommandLineArgs(m_args, rCmdInfo);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // The command is routed first, so a handler for ID_FILE_NEW in a message map takes
        // precedence and OnFileNew is the fallback. Success is then judged by whether a main
        // window exists.
        if (!OnCmdMsg(ID_FILE_NEW, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // Set before the document is opened, so that a window created during the open can already
        // find the hidden state.
        m_nCmdShow = SW_HIDE;
        if (!OpenDocumentFile(rCmdInfo.m_strFileName))
            return FALSE;
        if (m_pMainWnd)
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        // Tested again because the print command's handlers have run in between and may have
        // changed m_pMainWnd.
        if (m_pMainWnd)
            m_pMainWnd->SendMessage(WM_CLOSE);
        return FALSE; // printed: the program ends
    }
    case CCommandLineInfo::AppUnregister:
        return FALSE;
    default:
        // FileDDE and FileNothing end up here: no document is opened and the program goes on.
        return TRUE;
    }
}

// ---- entry ----

int AfxWinMain(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Keeps Qt from ending the event loop by itself when the last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "No application object.\n");
        return 1;
    }
    app->ResolveAppName();
    const QStringList args = QCoreApplication::arguments();
    // Index 0 is the program itself, so the copy starts at 1.
    for (qsizetype i = 1; i < args.size(); ++i)
        app->m_args.push_back(FromQt(args[i]));
    auto previous = SetMessageBoxHandler(ShowQtMessageBox);

    int code = 0;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        // Run is skipped after a failed start, so ExitInstance is called here. On the other branch
        // Run has already called it, and a second call would save the settings twice.
        code = app->ExitInstance();
    } else {
        code = app->Run();
        if (app->m_pMainWnd) // the loop ended without the frame closing
            app->m_pMainWnd->DestroyWindow();
    }
    // The event loop no longer runs, so objects waiting for deleteLater are deleted here, while
    // the QApplication still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Comes after the windows are gone and ExitInstance has saved the recent files, so that their
    // profile writes are included.
    app->GetProfileStore().Flush(); // what closing wrote, at once
    SetMessageBoxHandler(std::move(previous));
    return code;
}
