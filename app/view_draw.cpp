// Drawing the telemetry record: the same items at the same places on screen,
// printer and preview.
#include "nobrel_doc.h"
#include "nobrel_view.h"
#include "telemetry_lines.h"

#include <QByteArray>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace {

COLORREF ToColorRef(const QColor& c)
{
    return RGB(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

} // namespace

void CNobrelView::OnDraw(CDC* pDC)
{
    CNobrelDoc* pDoc = GetDocument();
    CRect rect;
    GetClientRect(&rect);
    const int w = rect.Width();
    const int h = m_nLineHeight;
    // On screen the colours of the desktop, light or dark: the background, the
    // text and the rules all from the view's palette, the text without a box
    // of its own. On paper black on white.
    CPen penScreen;
    CPen* pOldPen = nullptr;
    if (QWidget* pWidget = GetWidget(); pWidget && !pDC->IsPrinting()) {
        const QPalette& palette = pWidget->palette();
        const COLORREF crText = ToColorRef(palette.color(pWidget->foregroundRole()));
        pDC->FillSolidRect(0, 0, rect.Width(), rect.Height(), ToColorRef(palette.color(pWidget->backgroundRole())));
        pDC->SetTextColor(crText);
        pDC->SetBkMode(TRANSPARENT);
        penScreen.CreatePen(PS_SOLID, 1, crText);
        pOldPen = pDC->SelectObject(&penScreen);
    } else {
        pDC->SelectStockObject(BLACK_PEN);
    }

    const CTelemetryLines t = FormatTelemetryLines(pDoc->Core().Telemetry());
    auto rule = [&](int y) {
        pDC->MoveTo(0, y);
        pDC->LineTo(w, y);
    };
    rule(h / 2);
    pDC->TextOut(0, h, t.lines[0]);
    rule(2 * h + h / 2);
    pDC->TextOut(0, 3 * h, t.lines[1]);
    pDC->TextOut(0, 4 * h, t.lines[2]);
    rule(5 * h + h / 2);
    pDC->TextOut(0, 6 * h, t.lines[3]);
    rule(7 * h + h / 2);
    pDC->TextOut(0, 8 * h, t.lines[4]);
    pDC->TextOut(0, 9 * h, t.lines[5]);
    pDC->TextOut(0, 10 * h, t.lines[6]);
    rule(11 * h + h / 2);

    const CString strUptime = pDoc->Core().Uptime();
    // Each byte of the uptime is a character of its own, as the log writes it;
    // TextOut takes UTF-8.
    const QByteArray uptime = QString::fromLatin1(strUptime, strUptime.GetLength()).toUtf8();
    pDC->TextOut(0, 15 * h, uptime.constData(), static_cast<int>(uptime.size()));
    if (pOldPen)
        pDC->SelectObject(pOldPen); // the pen must not outlive its selection
}
