/*
 * Paints one image with its gaps and turns wheel, mouse and keys into changes of two values,
 * m_origin and m_dZoom. A picture point p lies at m_origin + p * m_dZoom in the widget, and
 * painting, hit testing and gap drawing all rest on that. While m_bFit is set, both values are
 * recomputed on a resize or a new image; zooming, dragging or a pan key clears it. ViewMoved and
 * ZoomChanged tell listeners to read the new state.
 */
#include "image_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace nobrel::image {

namespace {

constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 64.0, kStep = 1.25;
constexpr double kMinGapPixels = 5;

} // namespace

ImageCanvas::ImageCanvas(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is down, and PointerMoved would
    // stay silent on plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(160, 120);
    // Tells Qt not to clear the background, so paintEvent has to fill the whole rectangle itself,
    // as its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// May be called from the before-paint hook. No update is requested then, because the paint in
// progress goes on to draw the new image; a request would cause a second paint.
void ImageCanvas::SetImage(const QImage& image, const std::vector<QRect>& gaps)
{
    const bool bResized = image.size() != m_image.size();
    m_image = image;
    m_gaps = gaps;
    if (m_bFit)
        ApplyFit();
    if (bResized)
        emit ViewMoved();
    if (!m_bPainting)
        update();
}

void ImageCanvas::SetOrigin(QPointF origin)
{
    // Returns before the fit is cleared, so setting the origin it already has does not end
    // fitting.
    if (origin == m_origin)
        return;
    m_bFit = false;
    m_origin = origin;
    emit ViewMoved();
    update();
}

void ImageCanvas::SetEmptyText(const QString& text)
{
    m_emptyText = text;
    if (!m_bPainting)
        update();
}

void ImageCanvas::FitToWindow()
{
    m_bFit = true;
    // Does nothing without an image, but the flag stays set, so the next image is fitted on
    // arrival.
    ApplyFit();
    emit ZoomChanged();
    emit ViewMoved();
    update();
}

void ImageCanvas::ActualSize()
{
    m_bFit = false;
    m_dZoom = 1.0;
    // On whole pixels, so that every picture pixel is one screen pixel.
    m_origin = QPointF((width() - m_image.width()) / 2, (height() - m_image.height()) / 2);
    emit ZoomChanged();
    emit ViewMoved();
    update();
}

void ImageCanvas::ZoomBy(double factor)
{
    // Taken as QRectF because the integer centre is rounded: a widget 5 wide has its centre at
    // 2.5, not 2.
    ZoomAbout(factor, QRectF(rect()).center());
}

void ImageCanvas::ZoomAbout(double factor, QPointF widgetPos)
{
    m_bFit = false;
    SetZoom(m_dZoom * factor, widgetPos);
    emit ZoomChanged();
    emit ViewMoved();
    update();
}

void ImageCanvas::SetZoom(double zoom, QPointF anchor)
{
    // The picture's point under the anchor stays under it.
    const QPointF pixel = (anchor - m_origin) / m_dZoom;
    // Clamped before the origin is derived, so at either limit the picture stays put instead of
    // drifting. From origin 0 and zoom 1, a factor of 1.25 about x = 100 gives an origin of 100 -
    // 125 = -25.
    m_dZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    m_origin = anchor - pixel * m_dZoom;
}

void ImageCanvas::ApplyFit()
{
    // A null image has no width or height to divide by.
    if (m_image.isNull())
        return;
    // The tighter side decides: 800 x 200 in a 400 x 300 widget gives min(0.5, 1.5) = 0.5 and an
    // origin of (0, 100). Small pictures are enlarged, up to kMaxZoom.
    m_dZoom = std::clamp(std::min(double(width()) / m_image.width(), double(height()) / m_image.height()), kMinZoom,
                         kMaxZoom);
    m_origin = QPointF((width() - m_image.width() * m_dZoom) / 2, (height() - m_image.height() * m_dZoom) / 2);
}

QPoint ImageCanvas::PixelAt(QPointF widgetPos) const
{
    const QPointF p = (widgetPos - m_origin) / m_dZoom;
    // A plain cast rounds towards zero, so a point at -0.5, just off the left edge, would count as
    // pixel 0; floor makes it -1.
    const QPoint pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    return m_image.rect().contains(pixel) ? pixel : QPoint(-1, -1);
}

QPointF ImageCanvas::WidgetPos(QPointF pixel) const
{
    return m_origin + pixel * m_dZoom;
}

void ImageCanvas::paintEvent(QPaintEvent*)
{
    ++m_nPaints;
    if (m_beforePaint) {
        m_bPainting = true; // what the hook changes is painted now, not once more
        // Must run before m_image is looked at below, since the hook may replace it through
        // SetImage.
        m_beforePaint();
        m_bPainting = false;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(48, 48, 48));
    if (m_image.isNull()) {
        painter.setPen(QColor(220, 220, 220));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    const QRectF target(m_origin, QSizeF(m_image.size()) * m_dZoom);
    // Smoothing applies only when shrinking; enlarged pixels keep hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_dZoom < 1.0);
    if (m_image.hasAlphaChannel())
        painter.fillRect(target, QColor(128, 128, 128));
    painter.drawImage(target, m_image);
    DrawGaps(painter);
}

void ImageCanvas::DrawGaps(QPainter& painter) const
{
    if (m_gaps.empty())
        return;
    painter.setPen(Qt::NoPen);
    const QBrush base(QColor(60, 0, 40));
    const QBrush hatch(QColor(255, 80, 200), Qt::BDiagPattern);
    for (const QRect& r : m_gaps) {
        // A lost block is often less than one row: a few screen pixels at least, so it shows.
        QRectF screen(WidgetPos(r.topLeft()), QSizeF(r.size()) * m_dZoom);
        // Taken before setSize, which keeps the top-left corner. A 3 x 1 gap at zoom 0.5 covers
        // 1.5 x 0.5 screen pixels and grows to 5 x 5 about this same centre.
        const QPointF centre = screen.center();
        screen.setSize(screen.size().expandedTo(QSizeF(kMinGapPixels, kMinGapPixels)));
        screen.moveCenter(centre);
        painter.fillRect(screen, base);
        painter.fillRect(screen, hatch);
    }
}

void ImageCanvas::resizeEvent(QResizeEvent*)
{
    if (m_bFit) {
        ApplyFit();
        emit ZoomChanged();
    }
    // Sent even when zoom and origin stay, because what fits in the widget has changed.
    emit ViewMoved();
}

void ImageCanvas::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units; finer devices send fractions of it. Two notches zoom by 1.25
    // squared, 1.5625. A purely sideways scroll gives 0 and changes nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        ZoomAbout(std::pow(kStep, steps), event->position());
    event->accept();
}

void ImageCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_bDragging = true;
    m_dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void ImageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        m_bFit = false;
        m_origin += event->position() - m_dragFrom;
        // Each event adds only the distance since the last one; left at the press point, the start
        // would have earlier distances added again.
        m_dragFrom = event->position();
        emit ViewMoved();
        update();
    }
    emit PointerMoved(PixelAt(event->position()));
}

void ImageCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_bDragging) {
        m_bDragging = false;
        unsetCursor();
        // The zoom itself is the same, but a drag ends the fit, and listeners that show IsFitting
        // learn of it here.
        emit ZoomChanged();
    }
}

void ImageCanvas::leaveEvent(QEvent*)
{
    emit PointerMoved(QPoint(-1, -1));
}

void ImageCanvas::keyPressEvent(QKeyEvent* event)
{
    const double nStep = 40;
    switch (event->key()) {
    case Qt::Key_Left:
        // The picture moves against the arrow: the left key shifts it right and so brings its left
        // part into view.
        m_origin.rx() += nStep;
        break;
    case Qt::Key_Right:
        m_origin.rx() -= nStep;
        break;
    case Qt::Key_Up:
        m_origin.ry() += nStep;
        break;
    case Qt::Key_Down:
        m_origin.ry() -= nStep;
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns past the code below, so keys not handled here leave the fit alone.
        return;
    }
    m_bFit = false;
    emit ViewMoved();
    update();
}

} // namespace nobrel::image
