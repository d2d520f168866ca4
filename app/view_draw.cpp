// Drawing the telemetry record: the same items at the same places on screen,
// printer and preview.
#include "nobrel_view.h"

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

CTelemetryLines FormatTelemetryLines(const TelemetryRecord& r)
{
    CTelemetryLines t;
    t.lines[0].Format("Main Voltage: %ldmV  Main Current: %ldmA   Amps In Batteries: %ldmAS", long{r.nMainVoltage},
                      long{r.nMainCurrent}, long{r.nAmpsInBatteries});
    t.lines[1].Format("Battery 1: %ld    Battery 2 :  %ld   CDS DC/DC : %ld   MODE-L DC/DC: %ld    EMP: %ld",
                      long{r.chBattery1Temp}, long{r.chBattery2Temp}, long{r.chCdsDcDcTemp}, long{r.chModeLDcDcTemp},
                      long{r.chEmpTemp});
    t.lines[2].Format("MB DC/DC : %ld    Deployer 1: %ld    Deployer 2: %ld   MODE-L PA   : %ld", long{r.chMbDcDcTemp},
                      long{r.chDeployer1Temp}, long{r.chDeployer2Temp}, long{r.chModeLPaTemp});
    t.lines[3].Format("+X: %ld   +Y: %ld   +Z: %ld   -X: %ld   -Y: %ld", long{r.nPlusX}, long{r.nPlusY}, long{r.nPlusZ},
                      long{r.nMinusX}, long{r.nMinusY});
    t.lines[4].Format("KORVEX BOOT: %d    CDS Boot: %d   Reset Count: %d   Images Available: %d", r.nKorvexBoot,
                      r.nCdsBoot, int{r.chResetCount}, r.nImagesAvailable);
    t.lines[5].Format("Mode-L: %d   Mode-A: %d   KORVEX: %d   Cameras: %d  Antennae Deployer: %d", int{r.chModeLState},
                      int{r.chModeAState}, int{r.chKorvexState}, int{r.chCamerasState}, int{r.chDeployerState});
    t.lines[6].Format("Panel: %d", int{r.chPanelState});
    return t;
}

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

    const CTelemetryLines t = FormatTelemetryLines(pDoc->m_telemetry);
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

    pDoc->m_csRx.Lock();
    const CString strUptime = pDoc->m_strUptime;
    pDoc->m_csRx.Unlock();
    // Each byte of the uptime is a character of its own, as the log writes it;
    // TextOut takes UTF-8.
    const QByteArray uptime = QString::fromLatin1(strUptime, strUptime.GetLength()).toUtf8();
    pDC->TextOut(0, 15 * h, uptime.constData(), static_cast<int>(uptime.size()));
    if (pOldPen)
        pDC->SelectObject(pOldPen); // the pen must not outlive its selection
}
