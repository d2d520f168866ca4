#include "nobrel_doc.h"

#include "file_dialog.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The log path is kept absolute so that nothing that changes the current
// folder later moves the log.
CString AbsolutePath(const CString& strPath)
{
    char cwd[PATH_MAX];
    if (strPath.IsEmpty() || strPath[0] == '/' || !::getcwd(cwd, sizeof cwd))
        return strPath;
    return CString(cwd) + "/" + strPath;
}

} // namespace

IMPLEMENT_DYNCREATE(CNobrelDoc, CDocument)

BEGIN_MESSAGE_MAP(CNobrelDoc, CDocument)
END_MESSAGE_MAP()

CNobrelDoc::CNobrelDoc()
{
    m_strUptime = "Uptime is <unknown>";
    m_strLogFile = AbsolutePath("Default.tlm");
    std::memset(&m_telemetry, 0, sizeof m_telemetry);
    std::memset(&m_dcb, 0, sizeof m_dcb);
    m_bSettingsDirty = 0;
    m_bPortReady = 0;
    LoadCommSettings();
    m_link.m_nReconnectSeconds = ReadReconnectSeconds();
    OpenCommPort();
}

CNobrelDoc::~CNobrelDoc() = default;

void CNobrelDoc::Serialize(CArchive&)
{
    // The document has no contents of its own: the station records into the
    // telemetry log and image files.
}

// The document holds nothing, so saving it over a file that holds anything
// (the telemetry log, an image) would only erase that file. A pipe or a
// device is no place for a document either: opening a pipe nobody reads
// would hold the window until someone does.
BOOL CNobrelDoc::OnSaveDocument(LPCSTR lpszPathName)
{
    struct stat file {};
    const char* pszWhy = nullptr;
    if (::stat(lpszPathName, &file) == 0) {
        if (!S_ISREG(file.st_mode))
            pszWhy = "is not a regular file. A Nobrel document is saved only to a file";
        else if (file.st_size > 0)
            pszWhy = "is not empty. A Nobrel document holds no data, so saving it there would erase the file";
    }
    if (pszWhy) {
        CString strText;
        strText.Format("%s\n%s; nothing was written.", lpszPathName, pszWhy);
        MessageBoxA(nullptr, strText, "File Not Saved", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return CDocument::OnSaveDocument(lpszPathName);
}

CString CNobrelDoc::s_strNextLogFile;
CLineFrameSink* CNobrelDoc::s_pLineFrameSink = nullptr;

BOOL CNobrelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (!s_strNextLogFile.IsEmpty()) {
        m_strLogFile = AbsolutePath(s_strNextLogFile);
        s_strNextLogFile.Empty();
        return TRUE;
    }
    // The log is only ever appended to: no question about replacing it.
    CFileDialog dlg(FALSE, "tlm", "Default.tlm", OFN_HIDEREADONLY, nullptr, nullptr);
    dlg.m_ofn.lpstrTitle = "New Telemetery File";
    dlg.m_strNote = "New lines are added at the end of an existing log.";
    if (dlg.DoModal() == IDOK)
        m_strLogFile = AbsolutePath(dlg.GetPathName());
    return TRUE;
}

void CNobrelDoc::OnCloseDocument()
{
    if (m_bSettingsDirty == 1) {
        SaveCommSettings();
        m_bSettingsDirty = 0;
    }
    StopReader();
    if (m_hComm != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hComm);
        m_hComm = INVALID_HANDLE_VALUE;
    }
    CDocument::OnCloseDocument();
}

HANDLE OpenStationPort(const CString& strPort)
{
    return CreateFileA(strPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}
