/*
 * Keeps two scroll bars and the canvas's origin in step, in both directions. A bar's value is the
 * negated origin on its axis. When the canvas reports ViewMoved, Follow sets the bars; when the
 * user moves a bar, OnScrolled sets the origin, which makes the canvas report again. m_bFollowing
 * keeps the changes Follow makes to the bars from being taken for the user's.
 */
#include "canvas_scroller.h"

#include "image_canvas.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace nobrel::image {

CanvasScroller::CanvasScroller(ImageCanvas* pCanvas, QWidget* parent)
    : QWidget(parent), m_pCanvas(pCanvas), m_pHorizontal(new QScrollBar(Qt::Horizontal, this)),
      m_pVertical(new QScrollBar(Qt::Vertical, this))
{
    auto* pLayout = new QGridLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(pCanvas, 0, 0);
    pLayout->addWidget(m_pVertical, 0, 1);
    pLayout->addWidget(m_pHorizontal, 1, 0);
    m_pHorizontal->setObjectName(QStringLiteral("horizontal"));
    m_pVertical->setObjectName(QStringLiteral("vertical"));
    for (QScrollBar* pBar : {m_pHorizontal, m_pVertical}) {
        pBar->hide();
        connect(pBar, &QScrollBar::valueChanged, this, &CanvasScroller::OnScrolled);
    }
    connect(pCanvas, &ImageCanvas::ViewMoved, this, &CanvasScroller::Follow);
}

void CanvasScroller::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Follow();
}

// Whether each bar is needed is judged on the whole room, so that a bar that
// appears and takes its strip does not make the other come and go in turn.
void CanvasScroller::Follow()
{
    const QSizeF shown = m_pCanvas->ShownSize();
    const int nBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize room = size();
    bool bWide = shown.width() > room.width(), bTall = shown.height() > room.height();
    // A bar takes room from the other axis. With a 16 pixel bar, a 390 x 500 picture in a 400 x
    // 300 room needs the vertical bar, which leaves 384 pixels of width, so the horizontal one is
    // needed as well.
    bWide = bWide || (bTall && shown.width() > room.width() - nBar);
    bTall = bTall || (bWide && shown.height() > room.height() - nBar);
    const QSize view(room.width() - (bTall ? nBar : 0), room.height() - (bWide ? nBar : 0));
    // setRange and setValue below can both emit valueChanged. Unguarded, that would write a
    // rounded or clamped origin back to the canvas and end its fit.
    m_bFollowing = true;
    const QPointF origin = m_pCanvas->Origin();
    const auto set = [](QScrollBar* pBar, bool bNeeded, double dShown, int nView, double dOrigin) {
        pBar->setVisible(bNeeded);
        // 1000 pixels shown in a view of 400 give a range of 0 to 600; at 600 the origin is -600
        // and the far edge meets the view's edge.
        pBar->setRange(0, bNeeded ? static_cast<int>(std::ceil(dShown)) - nView : 0);
        pBar->setPageStep(std::max(1, nView));
        pBar->setSingleStep(std::max(1, nView / 20));
        pBar->setValue(static_cast<int>(std::lround(-dOrigin)));
    };
    set(m_pHorizontal, bWide, shown.width(), view.width(), origin.x());
    set(m_pVertical, bTall, shown.height(), view.height(), origin.y());
    m_bFollowing = false;
}

void CanvasScroller::OnScrolled()
{
    if (m_bFollowing)
        return;
    QPointF origin = m_pCanvas->Origin();
    // An axis without a bar keeps its origin, which is positive where a smaller picture sits
    // centred.
    if (m_pHorizontal->isVisible())
        origin.setX(-m_pHorizontal->value());
    if (m_pVertical->isVisible())
        origin.setY(-m_pVertical->value());
    m_pCanvas->SetOrigin(origin);
}

} // namespace nobrel::image
