#include "app.h"
#include "docview.h"
#include "file_dialog.h"
#include "wnd_private.h"

#include <QFileInfo>

#include <algorithm>

using namespace nobrel::platform;

// ---- CFile, CArchive ----

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags)
{
    Close();
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    // The low two bits choose the access; the share and binary bits have no effect on the mode.
    // OnSaveDocument passes 0x1000 | 0x0001 | 0x8000 = 0x9001, which masks to modeWrite and, with
    // modeNoTruncate clear, gives "wb", emptying an existing file.
    const UINT access = nOpenFlags & 0x3;
    const char* mode = "rb";
    if (access == modeWrite)
        mode = (nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) ? "wb" : "ab";
    else if (access == modeReadWrite)
        mode = (nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) ? "w+b" : "r+b";
    m_pFile = std::fopen(lpszFileName, mode);
    if (!m_pFile)
        return FALSE;
    // Set only after a successful open and kept by Close, so GetFilePath still answers for a
    // closed file.
    m_strPath = FromQt(QFileInfo(ToQt(lpszFileName)).absoluteFilePath());
    return TRUE;
}

void CFile::Close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    // Cleared so that a second Close, such as the destructor's after an explicit one, does not
    // close the same stream twice.
    m_pFile = nullptr;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (!m_pFile || !lpBuf)
        return 0;
    return static_cast<UINT>(std::fread(lpBuf, 1, nCount, m_pFile));
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    if (!m_pFile || (!lpBuf && nCount))
        return FALSE;
    // The flush makes an error in handing over buffered bytes show up in this result, since Close
    // returns nothing.
    return std::fwrite(lpBuf, 1, nCount, m_pFile) == nCount && std::fflush(m_pFile) == 0;
}

UINT CArchive::Read(void* lpBuf, UINT nMax) { return IsLoading() && m_pFile ? m_pFile->Read(lpBuf, nMax) : 0; }

// Failure is sticky: later good writes do not clear it, so Serialize can write many items and
// OnSaveDocument asks once at the end. Writing to a loading archive counts as a failure too.
void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (!IsStoring() || !m_pFile || !m_pFile->Write(lpBuf, nMax))
        m_bFailed = TRUE;
}

// ---- CDocument ----

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views outliving their document must not reach back into it.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeRead | CFile::typeBinary)) {
        AfxMessageBox("Failed to open document.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Runs only once the file is open, so a missing or unreadable file leaves the current contents
    // in place.
    DeleteContents();
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = this;
    Serialize(ar);
    // Follows Serialize so that changes flagged while loading do not leave a freshly opened
    // document marked as modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        AfxMessageBox("Failed to save document.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CArchive ar(&file, CArchive::store);
    ar.m_pDocument = this;
    Serialize(ar);
    file.Close();
    if (ar.HasFailed()) {
        AfxMessageBox("Failed to save document.", MB_OK | MB_ICONEXCLAMATION);
        // Returns before the modified flag is cleared, so a later close still asks about the
        // unsaved changes.
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // What the document wrote on its way out reaches the file now, in one write.
    if (CWinApp* pApp = AfxGetApp())
        pApp->GetProfileStore().Flush();
    // Destroying the frames removes the views; the document must not delete
    // itself on the way (OnChangedViewList) but once, at the end.
    const BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        const std::size_t before = m_viewList.size();
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        if (m_viewList.size() == before && !m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::Serialize(CArchive&) {}
void CDocument::DeleteContents() {}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString prompt;
    prompt.Format("Save changes to %s?", static_cast<LPCSTR>(m_strPathName.IsEmpty() ? m_strTitle : m_strPathName));
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A failed or cancelled save gives FALSE as well, so answering Yes does not let a close go
        // ahead without the data being saved.
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

void CDocument::OnChangedViewList()
{
    // AddView also lands here, but its list is not empty by then, so only a removal can trigger
    // the close.
    if (m_viewList.empty() && m_bAutoDelete)
        OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Iterates over a copy because an OnUpdate that adds or removes views would invalidate
    // iterators into m_viewList.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views)
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    for (CView* view : m_viewList)
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU)
{
    const QFileInfo info(ToQt(lpszPathName));
    m_strPathName = FromQt(info.absoluteFilePath());
    SetTitle(FromQt(info.fileName()));
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    // Refusing duplicates means a view gets each update once and a single RemoveView fully unlinks
    // it.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    // Has to stay last: removing the final view can delete this document.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    // A position is a one-based index stored in a pointer, which leaves null free to mean the end.
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(rPosition);
    if (index == 0 || index > m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    // With two views, position 1 returns element 0 and moves to 2; position 2 returns element 1
    // and becomes null. Removing a view in mid-walk shifts the indexes.
    rPosition = index < m_viewList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return m_viewList[index - 1];
}

BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace)
{
    CString path(lpszPathName);
    if (path.IsEmpty()) {
        // Save As arrives here with no path and offers the current one, or the title for a
        // document not yet saved.
        path = m_strPathName;
        if (path.IsEmpty()) {
            path = m_strTitle;
            CString ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() &&
                ext.str().find('.') == std::string::npos)
                path += "." + ext;
        }
        CWinApp* app = AfxGetApp();
        const LPCSTR title = bReplace ? "Save As" : "Save Copy As";
        const DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        if (app) {
            if (!app->DoPromptFileName(path, title, flags, FALSE, m_pDocTemplate))
                return FALSE;
        } else {
            CFileDialog dlg(FALSE, nullptr, path, flags);
            dlg.m_ofn.lpstrTitle = title;
            if (dlg.DoModal() != IDOK)
                return FALSE;
            path = dlg.GetPathName();
        }
    }
    if (!OnSaveDocument(path))
        return FALSE;
    // With bReplace FALSE the document keeps its own path and title, as the file written is just a
    // copy.
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

// A document without a path passes null, which makes DoSave prompt.
BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_strPathName)); }

void CDocument::OnFileSave() { DoFileSave(); }
void CDocument::OnFileSaveAs() { DoSave(nullptr); }

BOOL CDocument::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    // The document's own message map comes first; the template sees only commands it leaves
    // unhandled.
    if (DispatchCmdMsg(nID, pCmdUI))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, pCmdUI);
}
