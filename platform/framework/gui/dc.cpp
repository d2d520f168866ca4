/*
 * Implements Win32-style drawing and text measuring on top of QPainter. A CDC starts with the
 * shared stock black pen and white brush, and callers select other pens or brushes, whose pointers
 * are held but not owned. Colours, pen and position are kept in the CDC and passed to the painter
 * only when something is drawn. Without a painter the drawing calls paint nothing, while measuring
 * still works from a stored font or the application's.
 */
#include "dc.h"

#include "wnd_private.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <array>

namespace {

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Array slots follow the stock constants: brushes sit at their own value, 0 to 5, and pens at
// their value less WHITE_PEN, so BLACK_PEN, 7, is pens[1]. The order here and the constants must
// change together.
struct StockObjects {
    StockObjects()
    {
        const COLORREF brushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                        RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i)
            brushes[static_cast<std::size_t>(i)].CreateSolidBrush(brushColors[i]);
        brushes[5].m_bNull = TRUE;
        pens[0].CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        pens[1].CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        pens[2].CreatePen(PS_NULL, 1, RGB(0, 0, 0));
    }
    std::array<CBrush, 6> brushes;
    std::array<CPen, 3> pens;
};

// Built on first use and shared, so changing an object obtained from here changes it for each
// context that has it selected.
StockObjects& Stock()
{
    static StockObjects stock;
    return stock;
}

} // namespace

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    m_nStyle = nPenStyle;
    m_nWidth = nWidth;
    m_color = crColor;
    m_bNull = nPenStyle == PS_NULL;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    m_color = crColor;
    m_bNull = FALSE;
    return TRUE;
}

CGdiObject* AfxGetStockObject(int nIndex)
{
    if (nIndex >= WHITE_BRUSH && nIndex <= NULL_BRUSH)
        return &Stock().brushes[static_cast<std::size_t>(nIndex)];
    if (nIndex >= WHITE_PEN && nIndex <= NULL_PEN)
        return &Stock().pens[static_cast<std::size_t>(nIndex - WHITE_PEN)];
    return nullptr;
}

CDC::CDC() : m_pPen(AfxGetStockObject(BLACK_PEN)), m_pBrush(AfxGetStockObject(WHITE_BRUSH)) {}

CDC::CDC(QPainter* pPainter, BOOL bPrinting) : CDC()
{
    m_pPainter = pPainter;
    m_bPrinting = bPrinting;
}

CDC::~CDC() = default;

void CDC::SetMetricsFont(const QFont& font) { m_pMetricsFont = std::make_unique<QFont>(font); }

CPoint CDC::MoveTo(int x, int y)
{
    const CPoint previous = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    return previous;
}

// Run before each line because TextOut leaves the painter's pen in the text colour. m_pPen is
// never null: the constructor sets it and SelectGdiObject ignores null. A selected pen must
// outlive its selection, as it is dereferenced here.
void CDC::ApplyPen()
{
    if (m_pPen->m_bNull) {
        m_pPainter->setPen(Qt::NoPen);
        return;
    }
    // Width 1 rather than a cosmetic pen: scaled with the page when printing.
    QPen pen(ToColor(m_pPen->m_color), std::max(1, m_pPen->m_nWidth));
    // A flat cap stops the line at its end point; Qt's default square cap would add half the pen
    // width.
    pen.setCapStyle(Qt::FlatCap);
    switch (m_pPen->m_nStyle) {
    case PS_DASH:
        pen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        pen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        pen.setStyle(Qt::DashDotLine);
        break;
    default:
        break;
    }
    m_pPainter->setPen(pen);
}

BOOL CDC::LineTo(int x, int y)
{
    const CPoint from = m_ptCurrent;
    // The position moves on even without a painter, although the call then returns FALSE.
    m_ptCurrent = CPoint(x, y);
    if (!m_pPainter)
        return FALSE;
    ApplyPen();
    m_pPainter->drawLine(QPoint(from.x, from.y), QPoint(x, y));
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCSTR lpszString, int nCount)
{
    if (!m_pPainter || !lpszString || nCount < 0)
        return FALSE;
    // nCount is a number of UTF-8 bytes, not characters.
    const QString text = QString::fromUtf8(lpszString, nCount);
    const QFontMetrics fm(m_pPainter->font(), m_pPainter->device());
    if (m_nBkMode == OPAQUE)
        m_pPainter->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), ToColor(m_crBk));
    m_pPainter->setPen(ToColor(m_crText));
    // drawText wants the baseline while y is the top: with y 100 and an ascent of 12 the text is
    // drawn at 112.
    m_pPainter->drawText(QPoint(x, y + fm.ascent()), text);
    return TRUE;
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    CGdiObject* object = AfxGetStockObject(nIndex);
    return object ? SelectGdiObject(object) : nullptr;
}

CGdiObject* CDC::SelectGdiObject(CGdiObject* pObject)
{
    if (!pObject)
        return nullptr;
    CGdiObject*& slot = pObject->GetKind() == CGdiObject::Kind::Pen ? m_pPen : m_pBrush;
    CGdiObject* previous = slot;
    slot = pObject;
    return previous;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const
{
    if (!lpMetrics)
        return FALSE;
    const QFont font = m_pPainter ? m_pPainter->font() : m_pMetricsFont ? *m_pMetricsFont : QApplication::font();
    // The painter's device is passed so that sizes match its resolution, which on a printer
    // differs from the screen's.
    const QFontMetrics fm = m_pPainter ? QFontMetrics(font, m_pPainter->device()) : QFontMetrics(font);
    const int em = QFontInfo(font).pixelSize();
    lpMetrics->tmHeight = fm.height();
    lpMetrics->tmAscent = fm.ascent();
    lpMetrics->tmDescent = fm.descent();
    lpMetrics->tmInternalLeading = std::max(0, fm.height() - em);
    lpMetrics->tmExternalLeading = std::max(0, fm.leading());
    lpMetrics->tmAveCharWidth = fm.averageCharWidth();
    lpMetrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    if (!lpszString || nCount < 0)
        return CSize();
    const QFont font = m_pPainter ? m_pPainter->font() : m_pMetricsFont ? *m_pMetricsFont : QApplication::font();
    const QFontMetrics fm = m_pPainter ? QFontMetrics(font, m_pPainter->device()) : QFontMetrics(font);
    // An empty string has width 0 but still a full line height.
    return CSize(fm.horizontalAdvance(QString::fromUtf8(lpszString, nCount)), fm.height());
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    if (m_pPainter)
        m_pPainter->fillRect(QRect(x, y, cx, cy), ToColor(clr));
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    const COLORREF previous = m_crText;
    m_crText = crColor;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF crColor)
{
    const COLORREF previous = m_crBk;
    m_crBk = crColor;
    return previous;
}

int CDC::SetBkMode(int nBkMode)
{
    const int previous = m_nBkMode;
    m_nBkMode = nBkMode;
    return previous;
}

CClientDC::CClientDC(CWnd* pWnd)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    // The font is copied now; a later change of the window's font is not seen.
    SetMetricsFont(w ? w->font() : QApplication::font());
}
