// Documents, views, frames, control bars and document templates.
//
// Single-document behaviour: the template builds the document, then the frame
// (whose OnCreate builds the view), then runs OnNewDocument / OnOpenDocument,
// makes the frame the main window, sets the active view, sends OnInitialUpdate
// and shows the frame. Later File New / File Open reuse all three. Closing the
// frame closes the document, whose base OnCloseDocument destroys the frame and
// view (both delete themselves) and deletes the document.
#pragma once

#include "cmd_target.h"
#include "command_ids.h"
#include "dc.h"
#include "wnd.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QString;
class QPrinter;
class QPrintPreviewDialog;
class QDialog;

class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
class CControlBar;

namespace nobrel::platform {
struct ResourceTable;
}

struct NobrelPosition;
using POSITION = NobrelPosition*;

// A plain file: binary, unbuffered beyond stdio.
class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x0100,
        typeBinary = 0x8000,
        modeCreate = 0x1000,
    };
    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags);
    void Close();
    BOOL IsOpen() const { return m_pFile != nullptr; }
    UINT Read(void* lpBuf, UINT nCount);
    BOOL Write(const void* lpBuf, UINT nCount);
    const CString& GetFilePath() const { return m_strPath; }

private:
    std::FILE* m_pFile = nullptr;
    CString m_strPath;
};

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };
    CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsLoading() const { return m_nMode == load; }
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    CFile* GetFile() const { return m_pFile; }
    // A write that failed; the document's save reports it.
    BOOL HasFailed() const { return m_bFailed; }
    CDocument* m_pDocument = nullptr;

private:
    CFile* m_pFile;
    UINT m_nMode;
    BOOL m_bFailed = FALSE;
};

struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual void Serialize(CArchive& ar);
    virtual void DeleteContents();
    // Asks whether to save a modified document: FALSE when the user cancels.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    virtual void OnChangedViewList();

    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    virtual BOOL IsModified() { return m_bModified; }
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Takes the full path; the title becomes the file name. Adds it to the
    // application's recent-file list when bAddToMRU.
    virtual void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    const std::vector<CView*>& views() const { return m_viewList; }

    // Save to lpszPathName, or after the save dialog when it is null or empty.
    virtual BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();

    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

    BOOL m_bAutoDelete = TRUE;

protected:
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;
    friend class CDocTemplate;

    DECLARE_MESSAGE_MAP()
public:
};

// What one print run or preview prints.
struct CPrintInfo {
    CPrintInfo();
    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE; // default printer without the print dialog
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CRect m_rectDraw; // page area in the view's (screen) units
    CString m_strPageDesc;
    QPrinter* m_pPrinter = nullptr; // set by DoPreparePrinting; not owned

    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    UINT GetFromPage() const { return m_nMinPage; }
    UINT GetToPage() const { return m_nMaxPage; }

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 1;
};

class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_pDocument; }

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    // Base: invalidates the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    // The print dialog (none for direct printing or while a print output file
    // is set); TRUE when printing should go ahead.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    // ID_FILE_PRINT: dialog, then print. ID_FILE_PRINT_DIRECT: default printer.
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintPreview();

    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Paints the view into pDC as the screen shows it (OnPrepareDC, OnDraw).
    void PaintTo(CDC* pDC);

protected:
    CView();
    ~CView() override;
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;
    friend class CDocument;
    friend class CFrameWnd;

private:
    void PrintTo(QPrinter& printer, CPrintInfo& info);
    CFrameWnd* m_pFrame = nullptr;
};

class CControlBar : public CWnd {
public:
    ~CControlBar() override;
    void SetBarStyle(DWORD dwStyle);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    // Brings the bar's items up to date with their commands' state.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

protected:
    CControlBar() = default;
    virtual void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle);
    BOOL CreateBar(QWidget* pWidget, CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    friend class CFrameWnd;
};

class CToolBar : public CControlBar {
public:
    CToolBar();
    ~CToolBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // Buttons from the toolbar template nIDResource: cx×cy pictures cut from
    // its strip, tooltips from line 1 of each command's string.
    BOOL LoadToolBar(UINT nIDResource);
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    // The action of the button for nID (null for none); for tests.
    QAction* GetButtonAction(UINT nID) const;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) override;

private:
    void ApplyTips();
    std::vector<std::pair<UINT, QAction*>> m_buttons; // separators have id 0 and no action
};

class CStatusBar : public CControlBar {
public:
    CStatusBar();
    ~CStatusBar() override;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Pane 0 (ID_SEPARATOR) is the message pane; the key-lock panes
    // (ID_INDICATOR_EXT..ID_INDICATOR_REC) show their string ("CAP") while
    // the lock is on, else nothing; any other pane holds what the program
    // sets, at least as wide as its string.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    // The tooltip of a pane.
    BOOL SetTipText(int nIndex, LPCSTR lpszTipText);
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    std::vector<UINT> m_ids;
};

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Menu, accelerators and icon from the resources; the caption is the first
    // line of string nIDResource unless PreCreateWindow sets cs.lpszName. When
    // creation fails the frame deletes itself (as after DestroyWindow).
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Base: builds the view of the create context as the central widget.
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    BOOL IsFrameWnd() const override { return TRUE; }

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    CDocument* GetActiveDocument() const;
    // Sets the active view (first view of pDoc when none), sends it
    // OnInitialUpdate, updates the caption and shows the frame when bMakeVisible.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    DWORD GetStyle() const { return m_dwStyle; }

    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID) const;
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);

    // The status bar's message pane (pane 0 of the bar AFX_IDW_STATUS_BAR).
    void SetMessageText(LPCSTR lpszText);
    void SetMessageText(UINT nID);
    // Prompt of a command (line 0 of its string), "Ready" for 0.
    void ShowCommandPrompt(UINT nID);

    // Brings menu items, toolbar buttons and status panes up to date; runs
    // whenever the event loop goes idle.
    void OnIdleUpdateCmdUI();
    // Executes a command from a menu, key or button: only when it is enabled.
    // TRUE when it ran.
    BOOL ExecuteCommand(UINT nID);
    // The menu item for a command (null when there is none); for tests.
    QAction* FindMenuItem(UINT nID) const;
    // Runs the accelerator (fVirt, key) as the keyboard would; FALSE when the
    // table has no such key or its command did not run. For tests.
    BOOL TranslateAccelerator(UINT fVirt, UINT key);

    BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    // Closes the document (which destroys the frame), else destroys the frame.
    void OnClose() override;
    BOOL DestroyWindow() override;

    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    afx_msg void OnBarCheck(UINT nID);

protected:
    void PostNcDestroy() override;
    UINT m_nIDHelp = 0;
    DWORD m_dwStyle = 0;
    CString m_strTitle;

    DECLARE_MESSAGE_MAP()
public:
private:
    void ViewCreated(CView* pView);
    void ViewGone(CView* pView);
    void BuildMenu(const nobrel::platform::ResourceTable& table);
    void BuildAccelerators(const nobrel::platform::ResourceTable& table);
    QAction* AddCommandAction(QWidget* pParent, const QString& text, UINT nID);
    void UpdateAction(QAction* pAction, UINT nID);
    void UpdateRecentFiles();
    struct State;
    std::unique_ptr<State> m_state;
    CView* m_pViewActive = nullptr;
    CCreateContext* m_pCreateContext = nullptr;
    friend class CControlBar;
    friend class CView;
};

class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    ~CDocTemplate() override;

    // Field of string m_nIDResource ("title\ndocName\nfileNew\nfilter\next\nid\nname").
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;
    virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void CloseAllDocuments(BOOL bEndSession);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);
};

class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;

protected:
    CDocument* m_pOnlyDoc = nullptr;
};

namespace nobrel::platform {

// While set (non-empty), printing, with or without the print dialog, goes to
// this PDF file and shows no dialog. Empty: back to the printer.
void SetPrintOutputFile(const CString& pdfPath);
CString GetPrintOutputFile();

// Answers the framework's Qt print dialogs (print, print setup, print preview)
// instead of running them: gets the dialog, returns QDialog::Accepted or
// Rejected. For the preview the dialog is a QPrintPreviewDialog; its
// QPrintPreviewWidget child renders the pages on updatePreview(). Null: real dialogs.
using PrintDialogHandler = std::function<int(QDialog&)>;
PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);

// The printer that print setup configures and printing uses.
QPrinter& AfxGetPrinter();

// The lock-key state that status panes show (ID_INDICATOR_CAPS, _NUM, _SCRL).
// Qt does not report lock keys, so without a provider every pane reads "off".
using KeyLockProvider = std::function<BOOL(UINT nIndicatorID)>;
KeyLockProvider SetKeyLockProvider(KeyLockProvider provider);

} // namespace nobrel::platform
