// Dialogs built from dialog templates, data exchange, and the common controls.
//
// A CDialog's controls are created from its template, by id, at positions in
// dialog units scaled from the template font (x * baseX / 4, y * baseY / 8),
// in template order (which is the tab order). Button clicks reach the
// dialog's message map as commands with the button's id; IDOK and IDCANCEL
// (also Enter, Escape and the close box) go to OnOK and OnCancel.
#pragma once

#include "cmd_target.h"
#include "resources.h"
#include "wnd.h"

#include <functional>
#include <memory>

class QDialog;

constexpr int CB_ERR = -1;
constexpr int CB_OKAY = 0;

// Progress bar messages (for SendMessage on a progress control).
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// One run of DoDataExchange. After Fail() every further DDX_/DDV_ call of the
// run does nothing and UpdateData returns FALSE; nothing is thrown.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    // The control nIDC (null and Fail when absent); remembered for DDV_ focus.
    CWnd* PrepareCtrl(int nIDC);
    CWnd* PrepareEditCtrl(int nIDC);
    // Records the failure; the focus goes back to the last prepared control.
    void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Any optionally signed decimal that fits in 32 bits, blanks around it allowed;
// else "Please enter an integer." and Fail.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// When saving and out of range: "Please enter an integer between %d and %d." and Fail.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
// To the dialog: selects the first list entry that begins with the text
// (case-insensitive), else puts the text in the edit field. From the dialog:
// the edit field's text.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// Binds rControl (e.g. a CProgressCtrl) to the dialog's control nIDC.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    CDialog();
    ~CDialog() override;

    // The dialog modal; IDOK, IDCANCEL or the value given to EndDialog; -1 when
    // the template is missing.
    virtual INT_PTR DoModal();
    // Modeless; shown at once when the template has WS_VISIBLE.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Base: UpdateData(FALSE); TRUE lets the first tab stop take the focus.
    virtual BOOL OnInitDialog();
    // Base: UpdateData(TRUE), then EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    // Base: EndDialog(IDCANCEL).
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Ends a modal dialog with nResult; hides a modeless one.
    void EndDialog(int nResult);
    BOOL IsEnded() const { return m_bEnded; }
    int GetResult() const { return m_nResult; }
    BOOL IsModeless() const { return m_bModeless; }
    UINT GetTemplateId() const { return m_nIDTemplate; }
    QDialog* GetDialog() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    // Dialog units of the template's font to pixels.
    void MapDialogRect(LPRECT lpRect) const;
    void OnClose() override;

    CWnd* m_pParentWnd;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
public:
private:
    BOOL Build(CWnd* pOwner);
    void RunInitDialog();
    UINT m_nIDTemplate;
    BOOL m_bEnded = FALSE;
    BOOL m_bModeless = FALSE;
    int m_nResult = IDCANCEL;
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetStep(int nStep);   // returns the step before
    int SetPos(int nPos);     // clamps into the range; returns the position before
    int GetPos() const;
    int OffsetPos(int nPos);  // returns the position before
    // Advances by the step, wrapping to the start past the top; returns the
    // position before the step.
    int StepIt();
};

class CComboBox : public CWnd {
public:
    int AddString(LPCSTR lpszString); // sorted in when the control is CBS_SORT
    int InsertString(int nIndex, LPCSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    int SetCurSel(int nSelect);
    int GetCurSel() const;
    // First entry after nStartAfter (-1: from the start; wraps) beginning with
    // lpszString, case-insensitive; CB_ERR when none.
    int FindString(int nStartAfter, LPCSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCSTR lpszString);
};

class CEdit : public CWnd {
public:
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void LimitText(int nChars = 0);
    void SetReadOnly(BOOL bReadOnly = TRUE);
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int nCheck);
};

class CStatic : public CWnd {};

// Processes the events waiting now, once, without blocking.
void AfxPumpWaitingMessages();

// The Win32 pump loop `while (PeekMessage(&msg, ...)) { ... }` runs once: the
// first PeekMessage processes the waiting events and reports an empty queue.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
inline BOOL TranslateMessage(const MSG*) { return FALSE; }
inline LRESULT DispatchMessage(const MSG*) { return 0; }

namespace nobrel::platform {

// While a handler is set, DoModal builds and shows the dialog (OnInitDialog
// runs), then calls the handler instead of the modal loop. DoModal returns the
// code the dialog ended with, or the handler's return value if it did not end.
using DialogHandler = std::function<INT_PTR(CDialog&)>;
DialogHandler SetDialogHandler(DialogHandler handler);

// Presses button nID as a click would (a disabled button does nothing); for an
// id without a button (IDCANCEL on a dialog without one) sends the command.
void ClickButton(CDialog& dialog, int nID);
// Presses a key (a Qt::Key value) in the dialog's focus control, as the keyboard would.
void PressKey(CDialog& dialog, int qtKey);
// Clicks a real Qt button (or any widget's centre) with the mouse.
void ClickWidget(QWidget* pWidget);

} // namespace nobrel::platform
