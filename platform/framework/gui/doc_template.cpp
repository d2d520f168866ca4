/*
 * Creates documents together with their frames from runtime classes and one resource id, and opens
 * files into them. OpenDocumentFile is the main path: it reuses the open document or creates a
 * document and frame, loads or resets the contents, and then has the frame do its initial update.
 * CDocTemplate walks its documents through GetFirstDocPosition and GetNextDoc, which
 * CSingleDocTemplate answers from m_pOnlyDoc. AddDocument and RemoveDocument keep that pointer and
 * the document's link back to its template in step.
 */
#include "app.h"
#include "docview.h"
#include "resources.h"

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

// An empty string counts as missing: rString is overwritten even when the result is FALSE.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    rString = AfxLoadStringLine(m_nIDResource, static_cast<int>(index));
    return !rString.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* doc = dynamic_cast<CDocument*>(object);
    // The runtime class may be absent or may create something other than a document; the stray
    // object is deleted, and deleting null is harmless.
    if (!doc) {
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // Carries the document and view class through LoadFrame to the code that creates the view.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = frame;
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr; // the frame has deleted itself
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

// A document that belongs to another template keeps its link.
void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    POSITION pos = GetFirstDocPosition();
    while (pos) {
        CDocument* doc = GetNextDoc(pos);
        doc->OnCloseDocument();
        // The walk restarts from the front because the old position may no longer be valid. Each
        // close has to take its document off the list, or the loop would not end.
        pos = GetFirstDocPosition(); // the list changed
    }
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

// A document still open is left alone: closing it would need its windows,
// which may be gone with the application object at exit.
CSingleDocTemplate::~CSingleDocTemplate()
{
    // Clears the document's link so that it does not point to a destroyed template.
    if (m_pOnlyDoc)
        RemoveDocument(m_pOnlyDoc);
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // The position is only a marker that one document is still to come; the value 1 is never
    // dereferenced. GetNextDoc sets it to null, which ends the walk after one step.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(std::uintptr_t{1}) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString title;
    if (!GetDocString(title, docName))
        title = "Untitled";
    pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    const bool bCreated = doc == nullptr;
    if (doc) {
        // A refusal here leaves the open document and its window as they were.
        if (!doc->SaveModified())
            return nullptr;
        // The first view that has a parent frame supplies the frame to update below.
        for (CView* view : doc->views())
            if ((frame = view->GetParentFrame()) != nullptr)
                break;
    } else {
        doc = CreateNewDocument();
        if (!doc) {
            AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        // A view that fails halfway must not take the document with it.
        const BOOL bAutoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        // Restored before the frame is checked, so success and failure both leave the flag as it
        // was.
        doc->m_bAutoDelete = bAutoDelete;
        if (!frame) {
            AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
            delete doc;
            return nullptr;
        }
    }
    // A null path and an empty one both mean a new, untitled document.
    if (!lpszPathName || !*lpszPathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // Only a frame made by this call is destroyed; a reused document keeps its window
            // after a failure.
            if (bCreated && frame)
                frame->DestroyWindow(); // takes the document with it
            return nullptr;
        }
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            if (bCreated && frame)
                frame->DestroyWindow();
            return nullptr;
        }
        // Set only after a successful load, so a failed open does not give the document the new
        // path here.
        doc->SetPathName(lpszPathName);
    }
    CWinApp* app = AfxGetApp();
    // Done before the initial update, so that code run by it can already find the main window. An
    // existing main window is not replaced.
    if (bCreated && app && !app->m_pMainWnd)
        app->m_pMainWnd = frame;
    if (frame)
        InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
