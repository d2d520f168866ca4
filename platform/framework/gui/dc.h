// Device contexts over QPainter: screen, printer and print preview alike.
//
// Text is drawn with its top at the given y (top + ascent = baseline) in the
// painter's current font; lines with the selected pen. The drawing members are
// virtual so that a test can record what a view draws.
#pragma once

#include "cmd_target.h"
#include "wnd.h"

class QPainter;
class QFont;

using COLORREF = DWORD;
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
};
using LPTEXTMETRIC = TEXTMETRIC*;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// Pen styles and background modes.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

class CGdiObject : public CObject {
public:
    enum class Kind { Pen, Brush };
    explicit CGdiObject(Kind kind) : m_kind(kind) {}
    Kind GetKind() const { return m_kind; }
    int m_nStyle = PS_SOLID; // pen style, or PS_NULL / BS_NULL-like for "draws nothing"
    int m_nWidth = 1;
    COLORREF m_color = RGB(0, 0, 0);
    BOOL m_bNull = FALSE; // NULL_PEN, NULL_BRUSH
private:
    Kind m_kind;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int nPenStyle, int nWidth, COLORREF crColor) : CGdiObject(Kind::Pen) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF crColor) : CGdiObject(Kind::Brush) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
};

// The framework's stock object (WHITE_BRUSH .. NULL_PEN); null for others.
CGdiObject* AfxGetStockObject(int nIndex);

class CDC : public CObject {
public:
    // A context that draws nothing (for recording subclasses).
    CDC();
    // Draws through pPainter (not owned); its font is the font of text.
    explicit CDC(QPainter* pPainter, BOOL bPrinting = FALSE);
    ~CDC() override;

    virtual CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    virtual BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    virtual BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    virtual CGdiObject* SelectStockObject(int nIndex);
    CPen* SelectObject(CPen* pPen) { return static_cast<CPen*>(SelectGdiObject(pPen)); }
    CBrush* SelectObject(CBrush* pBrush) { return static_cast<CBrush*>(SelectGdiObject(pBrush)); }
    virtual BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
    virtual CSize GetTextExtent(LPCSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }
    virtual void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    CPoint GetCurrentPosition() const { return m_ptCurrent; }

    BOOL IsPrinting() const { return m_bPrinting; }
    QPainter* GetPainter() const { return m_pPainter; }

protected:
    // Selects a pen or brush; returns the one selected before of that kind.
    virtual CGdiObject* SelectGdiObject(CGdiObject* pObject);
    // The font that metrics are taken from when there is no painter.
    void SetMetricsFont(const QFont& font);
    void SetPrinting(BOOL bPrinting) { m_bPrinting = bPrinting; }

private:
    void ApplyPen();
    QPainter* m_pPainter = nullptr;
    BOOL m_bPrinting = FALSE;
    CPoint m_ptCurrent;
    CGdiObject* m_pPen;
    CGdiObject* m_pBrush;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    std::unique_ptr<QFont> m_pMetricsFont;
};

// A context on a window's client area for measuring: text metrics come from the
// window's font; it draws nothing (drawing happens in the view's paint cycle).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
};
