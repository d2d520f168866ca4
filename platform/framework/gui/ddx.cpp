/*
 * Moves dialog values between controls and variables, in the direction given by
 * m_bSaveAndValidate, and checks them when saving. The text and combo functions fetch their
 * control through CDataExchange, which remembers it so that a failure can put the focus back
 * there. Once m_bFailed is set, later steps do nothing, so the first error is the only one
 * reported. A DDV check must directly follow the DDX call for its value, since it blames the last
 * control prepared.
 */
#include "app.h"
#include "dialog.h"
#include "wnd_private.h"

#include <QComboBox>
#include <QLineEdit>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace nobrel::platform;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// An optionally signed decimal with blanks around it, within [minValue, maxValue].
std::optional<long long> ParseDecimal(const std::string& text, long long minValue, long long maxValue)
{
    std::size_t i = 0, end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Blank text or a lone sign has no digits and is refused rather than read as 0.
    if (i == end)
        return std::nullopt;
    long long value = 0;
    for (; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // The margin of one lets the magnitude of the lowest int through: 2147483648 passes here
        // with maxValue 2147483647, becomes -2147483648 and is in range. Without the minus sign
        // the range check below rejects it.
        if (value > maxValue + 1) // past any 32-bit magnitude; stop before overflowing
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < minValue || value > maxValue)
        return std::nullopt;
    return value;
}

void Complain(CDataExchange* pDX, LPCSTR lpszText)
{
    ::MessageBoxA(nullptr, lpszText, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
    // Comes after the message box, so that the focus ends up on the control once the box has
    // closed.
    pDX->Fail();
}

QComboBox* ComboOf(CWnd* pWnd)
{
    return pWnd ? qobject_cast<QComboBox*>(pWnd->GetWidget()) : nullptr;
}

} // namespace

CWnd* CDataExchange::PrepareCtrl(int nIDC)
{
    if (m_bFailed)
        return nullptr;
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    if (!control) {
        m_bFailed = TRUE; // a template without the control: nothing to exchange
        return nullptr;
    }
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return control;
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC)
{
    CWnd* control = PrepareCtrl(nIDC);
    if (control)
        m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    m_bFailed = TRUE;
    CWnd* control = m_pDlgWnd && m_idLastControl ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr;
    if (!control)
        return;
    control->SetFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control->GetWidget()))
        edit->selectAll();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* control = pDX ? pDX->PrepareEditCtrl(nIDC) : nullptr;
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* control = pDX ? pDX->PrepareEditCtrl(nIDC) : nullptr;
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("%d", value);
        control->SetWindowText(text);
        return;
    }
    CString text;
    control->GetWindowText(text);
    const auto parsed = ParseDecimal(text.str(), INT32_MIN, INT32_MAX);
    if (!parsed) {
        // The variable keeps its old value when the text is refused.
        Complain(pDX, "Please enter an integer.");
        return;
    }
    value = static_cast<int>(*parsed);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    CWnd* control = pDX ? pDX->PrepareEditCtrl(nIDC) : nullptr;
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("%u", value);
        control->SetWindowText(text);
        return;
    }
    CString text;
    control->GetWindowText(text);
    // The minimum of 0 refuses "-5" but lets "-0" through as 0.
    const auto parsed = ParseDecimal(text.str(), 0, UINT32_MAX);
    if (!parsed) {
        Complain(pDX, "Please enter a positive integer.");
        return;
    }
    value = static_cast<UINT>(*parsed);
}

// Both limits are allowed values. Loading is not checked, so a variable out of range can still be
// shown.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX || pDX->m_bFailed || !pDX->m_bSaveAndValidate)
        return;
    if (value >= minVal && value <= maxVal)
        return;
    CString text;
    text.Format("Please enter an integer between %d and %d.", minVal, maxVal);
    Complain(pDX, text);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX || pDX->m_bFailed || !pDX->m_bSaveAndValidate || value.GetLength() <= nChars)
        return;
    CString text;
    text.Format("Enter no more than %d characters.", nChars);
    Complain(pDX, text);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* control = pDX ? pDX->PrepareCtrl(nIDC) : nullptr;
    QComboBox* combo = ComboOf(control);
    // A control that is no combo box is skipped without setting m_bFailed, so the exchange goes
    // on.
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = FromQt(combo->currentText());
        return;
    }
    const QString text = ToQt(value);
    // Every entry begins with an empty text: the first is selected.
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0; ++i)
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
            found = i;
    // A prefix is enough, so "Re" can select "Red", and saving then returns "Red". With no match
    // the selection is cleared first and the text goes into the edit field, if there is one.
    combo->setCurrentIndex(found);
    if (found < 0 && combo->isEditable())
        combo->setEditText(text);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    CWnd* control = pDX ? pDX->PrepareCtrl(nIDC) : nullptr;
    QComboBox* combo = ComboOf(control);
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Ties a wrapper object to the dialog's widget. It acts the same when loading and saving and may
// be repeated, since a wrapper already on that widget is left alone. It does not become the last
// control, so a later failure puts the focus elsewhere.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!pDX || pDX->m_bFailed)
        return;
    QWidget* widget = FindChildById(pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetWidget() : nullptr, nIDC);
    if (!widget) {
        pDX->m_bFailed = TRUE;
        return;
    }
    if (rControl.GetWidget() == widget)
        return;
    // A wrapper tied to another widget lets go of it before taking the new one.
    if (rControl.IsWindow())
        rControl.Detach();
    rControl.Attach(widget);
}
