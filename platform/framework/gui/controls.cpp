/*
 * Lets Qt progress bars, combo boxes, line edits and buttons be driven with Win32-style calls and
 * return values. Progress bars have two ways in, the PBM_ messages and the CProgressCtrl methods;
 * both use the same helpers and keep position and step as properties on the widget, so they can be
 * mixed. The wrapper methods cast the attached widget to the Qt type they need and fall back to
 * doing nothing, 0 or CB_ERR when that fails.
 */
#include "dialog.h"
#include "dialog_private.h"
#include "wnd_private.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

using namespace nobrel::platform;

namespace nobrel::platform {
namespace {

constexpr char kStepProperty[] = "nobrelStep";
constexpr char kPosProperty[] = "nobrelPos";

int Step(QProgressBar* bar)
{
    const QVariant v = bar->property(kStepProperty);
    return v.isValid() ? v.toInt() : 10; // the classic control's default step
}

int Pos(QProgressBar* bar)
{
    const QVariant v = bar->property(kPosProperty);
    // Before a first Place there is no stored position, and a fresh QProgressBar reports a value
    // one below its minimum; max lifts that to the minimum.
    return v.isValid() ? v.toInt() : std::max(bar->minimum(), bar->value());
}

// Keeps the position in range and shows it.
int Place(QProgressBar* bar, long long pos)
{
    const int lo = bar->minimum(), hi = bar->maximum();
    // The clamp is done in 64 bits, so a sum beyond the int range lands on the nearest limit
    // instead of wrapping.
    const int placed = static_cast<int>(std::clamp<long long>(pos, lo, hi));
    bar->setProperty(kPosProperty, placed);
    bar->setValue(placed);
    return placed;
}

// Advances by the step and returns the position before it. In 0 to 100 with step 10, 95 gives 105
// and wraps to 0 + 105 % 100 = 5; with step -10, 5 gives -5 and wraps to 100 - 105 % 100 = 95.
// Landing exactly on a limit does not wrap, and an empty range skips the wrap, which also avoids
// dividing by zero.
int StepBar(QProgressBar* bar)
{
    const int before = Pos(bar);
    const long long lo = bar->minimum(), hi = bar->maximum();
    long long pos = static_cast<long long>(before) + Step(bar);
    // Past the top it starts over from the bottom (and the other way round).
    if (hi > lo && pos > hi)
        pos = lo + (pos - lo) % (hi - lo);
    else if (hi > lo && pos < lo)
        pos = hi - (hi - pos) % (hi - lo);
    Place(bar, pos);
    return before;
}

void SetBarRange(QProgressBar* bar, int lo, int hi)
{
    // Read before setRange, which resets the bar when its value falls outside the new range. Place
    // then pulls the position in: 80 becomes 50 when the range shrinks to 0 to 50. An upper limit
    // below the lower one is raised to it.
    const int pos = Pos(bar);
    bar->setRange(lo, std::max(lo, hi));
    Place(bar, pos);
}

} // namespace

// Answers one progress message; the setters return the value from before the change. handled
// becomes false only for a message not listed here, so the caller can tell that from a real result
// of 0.
LRESULT ProgressMessage(QProgressBar* bar, UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = true;
    switch (message) {
    case PBM_SETRANGE: {
        // Both limits are packed as 16-bit halves, so only their low 16 bits come back; the same
        // holds for PBM_SETRANGE32, although that one accepts full ints.
        const LRESULT previous = MAKELPARAM(static_cast<unsigned>(bar->minimum()), static_cast<unsigned>(bar->maximum()));
        SetBarRange(bar, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
        return previous;
    }
    case PBM_SETRANGE32: {
        const LRESULT previous = MAKELPARAM(static_cast<unsigned>(bar->minimum()), static_cast<unsigned>(bar->maximum()));
        SetBarRange(bar, static_cast<int>(wParam), static_cast<int>(lParam));
        return previous;
    }
    case PBM_SETPOS: {
        const int previous = Pos(bar);
        Place(bar, static_cast<int>(wParam));
        return previous;
    }
    case PBM_DELTAPOS: {
        const int previous = Pos(bar);
        Place(bar, static_cast<long long>(previous) + static_cast<int>(wParam));
        return previous;
    }
    case PBM_SETSTEP: {
        const int previous = Step(bar);
        bar->setProperty(kStepProperty, static_cast<int>(wParam));
        return previous;
    }
    case PBM_STEPIT:
        return StepBar(bar);
    case PBM_GETPOS:
        return Pos(bar);
    case PBM_GETRANGE:
        return wParam ? bar->minimum() : bar->maximum();
    default:
        *handled = false;
        return 0;
    }
}

} // namespace nobrel::platform

namespace {
QProgressBar* BarOf(const CWnd* w) { return qobject_cast<QProgressBar*>(w->GetWidget()); }
QComboBox* ComboOf(const CWnd* w) { return qobject_cast<QComboBox*>(w->GetWidget()); }
} // namespace

// ---- CProgressCtrl ----

void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    if (QProgressBar* bar = BarOf(this))
        SetBarRange(bar, nLower, nUpper);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    QProgressBar* bar = BarOf(this);
    nLower = bar ? bar->minimum() : 0;
    nUpper = bar ? bar->maximum() : 0;
}

int CProgressCtrl::SetStep(int nStep)
{
    QProgressBar* bar = BarOf(this);
    if (!bar)
        return 0;
    const int previous = Step(bar);
    // The same property name as kStepProperty, so Step and PBM_SETSTEP see this value.
    bar->setProperty("nobrelStep", nStep);
    return previous;
}

int CProgressCtrl::SetPos(int nPos)
{
    QProgressBar* bar = BarOf(this);
    if (!bar)
        return 0;
    const int previous = Pos(bar);
    Place(bar, nPos);
    return previous;
}

int CProgressCtrl::GetPos() const
{
    QProgressBar* bar = BarOf(this);
    return bar ? Pos(bar) : 0;
}

int CProgressCtrl::OffsetPos(int nPos)
{
    QProgressBar* bar = BarOf(this);
    if (!bar)
        return 0;
    const int previous = Pos(bar);
    Place(bar, static_cast<long long>(previous) + nPos);
    return previous;
}

int CProgressCtrl::StepIt()
{
    QProgressBar* bar = BarOf(this);
    return bar ? StepBar(bar) : 0;
}

// ---- CComboBox ----

int CComboBox::AddString(LPCSTR lpszString)
{
    QComboBox* combo = ComboOf(this);
    if (!combo)
        return CB_ERR;
    const QString text = ToQt(lpszString);
    int index = combo->count();
    // A sorted list takes the text before the first entry that is greater, ignoring case, so equal
    // texts stay in order of arrival. Adding "Beta" to "alpha", "Gamma" gives index 1.
    if (combo->property(kStyleProperty).toUInt() & CBS_SORT)
        for (int i = 0; i < combo->count(); ++i)
            if (text.compare(combo->itemText(i), Qt::CaseInsensitive) < 0) {
                index = i;
                break;
            }
    // Saved before inserting, because Qt selects the first item put into an empty combo box, and
    // in an editable one that overwrites what the user typed.
    const QString edit = combo->currentText();
    const int current = combo->currentIndex();
    combo->insertItem(index, text);
    if (current < 0 && combo->isEditable())
        combo->setEditText(edit); // adding to the list leaves the edit field alone
    return index;
}

int CComboBox::InsertString(int nIndex, LPCSTR lpszString)
{
    QComboBox* combo = ComboOf(this);
    if (!combo || nIndex > combo->count())
        return CB_ERR;
    const int index = nIndex < 0 ? combo->count() : nIndex;
    combo->insertItem(index, ToQt(lpszString));
    return index;
}

int CComboBox::DeleteString(UINT nIndex)
{
    QComboBox* combo = ComboOf(this);
    if (!combo || nIndex >= static_cast<UINT>(combo->count()))
        return CB_ERR;
    combo->removeItem(static_cast<int>(nIndex));
    return combo->count();
}

void CComboBox::ResetContent()
{
    if (QComboBox* combo = ComboOf(this)) {
        combo->clear();
        combo->setEditText(QString());
    }
}

int CComboBox::GetCount() const
{
    QComboBox* combo = ComboOf(this);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetLBText(int nIndex, CString& rString) const
{
    QComboBox* combo = ComboOf(this);
    if (!combo || nIndex < 0 || nIndex >= combo->count()) {
        rString.Empty();
        return CB_ERR;
    }
    rString = FromQt(combo->itemText(nIndex));
    return rString.GetLength();
}

int CComboBox::GetLBTextLen(int nIndex) const
{
    CString text;
    return GetLBText(nIndex, text);
}

int CComboBox::SetCurSel(int nSelect)
{
    QComboBox* combo = ComboOf(this);
    if (!combo)
        return CB_ERR;
    if (nSelect < 0 || nSelect >= combo->count()) {
        // An index out of range, -1 included, clears the selection and still returns CB_ERR.
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::GetCurSel() const
{
    QComboBox* combo = ComboOf(this);
    return combo ? combo->currentIndex() : CB_ERR;
}

// Prefix search, ignoring case, that starts after nStartAfter, wraps round and tries that entry
// last. With 4 entries and nStartAfter 2 the order is 3, 0, 1, 2; an index out of range starts at
// 0. An empty string matches the first entry tried.
int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const
{
    QComboBox* combo = ComboOf(this);
    if (!combo || combo->count() == 0)
        return CB_ERR;
    const QString prefix = ToQt(lpszString);
    const int n = combo->count();
    const int start = nStartAfter >= 0 && nStartAfter < n ? nStartAfter + 1 : 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    }
    return CB_ERR;
}

int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const
{
    QComboBox* combo = ComboOf(this);
    if (!combo || combo->count() == 0)
        return CB_ERR;
    const QString text = ToQt(lpszFind);
    const int n = combo->count();
    const int start = nIndexStart >= 0 && nIndexStart < n ? nIndexStart + 1 : 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString)
{
    const int index = FindString(nStartAfter, lpszString);
    if (index != CB_ERR)
        SetCurSel(index);
    return index;
}

// ---- CEdit, CButton ----

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (!edit)
        return;
    if (nStartChar == 0 && nEndChar == -1) {
        edit->selectAll();
        return;
    }
    if (nStartChar < 0) {
        edit->deselect();
        return;
    }
    // Both ends are cut to the text length and may come in either order: in a text of 5
    // characters, 4 and 2 select two characters from position 2, and 3 and -1 select from 3 to the
    // end.
    const int length = static_cast<int>(edit->text().size());
    const int from = std::min(nStartChar, length);
    const int to = nEndChar < 0 ? length : std::min(nEndChar, length);
    edit->setSelection(std::min(from, to), std::abs(to - from));
}

void CEdit::LimitText(int nChars)
{
    // Zero or less means no limit of the caller's own: 32767 is QLineEdit's default maximum.
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->setMaxLength(nChars > 0 ? nChars : 32767);
}

void CEdit::SetReadOnly(BOOL bReadOnly)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        edit->setReadOnly(bReadOnly != FALSE);
}

int CButton::GetCheck() const
{
    auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    return button && button->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int nCheck)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetWidget())) {
        // Made checkable first, since setChecked is ignored otherwise. Only 1 checks the button.
        button->setCheckable(true);
        button->setChecked(nCheck == 1);
    }
}
