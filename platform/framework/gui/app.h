// The application object, the command line and the program's entry.
#pragma once

#include "cmd_target.h"
#include "command_ids.h"
#include "command_line_info.h"
#include "docview.h"
#include "profile.h"
#include "wnd.h"

#include <memory>
#include <vector>

// Message box kinds and answers beyond messages.h.
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class CWinApp : public CCmdTarget {
public:
    // Registers the one application object. Without a name, the name is
    // string AFX_IDS_APP_TITLE once the resources are set.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Writes the recent-file list; the result is the program's exit code.
    virtual int ExitInstance();
    // Runs the event loop while there is a main window.
    virtual int Run();

    void Enable3dControls() {}
    // Keeps a recent-file list of at most nMaxMRU entries, stored in section
    // "Recent File List" ("File1".."FileN"). Read now when a registry key is
    // set, else when SetRegistryKey sets one, so a restart brings the list back.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    void SetRegistryKey(LPCSTR lpszRegistryKey);

    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    CProfileStore& GetProfileStore() { return m_profile; }

    void AddDocTemplate(CDocTemplate* pTemplate); // takes ownership
    CDocTemplate* GetFirstDocTemplate() const;
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // FALSE when the program should end (failure, or after printing).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    void CloseAllDocuments(BOOL bEndSession);

    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    int GetRecentFileCount() const { return static_cast<int>(m_recentFiles.size()); }
    CString GetRecentFile(int nIndex) const;
    UINT GetMaxRecentFiles() const { return m_nMaxMRU; }
    // The open or save dialog for a document file; FALSE on Cancel.
    BOOL DoPromptFileName(CString& fileName, LPCSTR lpszTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate);

    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();
    afx_msg void OnAppExit();
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    afx_msg void OnOpenRecentFile(UINT nID);

    CWnd* m_pMainWnd = nullptr;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszExeName = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;
    // The program's arguments after Qt took its own (set by AfxWinMain).
    std::vector<CString> m_args;

    // Resolves the application name from the string table once it is there.
    void ResolveAppName();

protected:
    DECLARE_MESSAGE_MAP()
public:
private:
    void LoadRecentFileList();
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strExeName;
    CProfileStore m_profile;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<CString> m_recentFiles;
    UINT m_nMaxMRU = 0;
    BOOL m_bRecentLoaded = FALSE;
};

CWinApp* AfxGetApp();
// The application's name ("" without an application object).
CString AfxGetAppName();
// Creates the QApplication, installs real message boxes, runs InitInstance, the
// event loop and ExitInstance; returns the exit code.
int AfxWinMain(int argc, char** argv);
// A message box captioned with the application's name.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

namespace nobrel::platform {
// The real message box used by AfxWinMain: a QMessageBox with the icon of
// MB_ICONMASK, the caption as title and the buttons of MB_TYPEMASK.
int ShowQtMessageBox(const MessageBoxRequest& request);
} // namespace nobrel::platform
