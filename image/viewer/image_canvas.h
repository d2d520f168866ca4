// The picture on screen: fit or any zoom, the wheel and the keys zoom about a
// point, a drag pans, and gaps are hatched over whatever the zoom.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

namespace nobrel::image {

class ImageCanvas : public QWidget {
    Q_OBJECT

public:
    explicit ImageCanvas(QWidget* parent = nullptr);

    // While fitting, the picture is fitted anew; else zoom and position stay.
    void SetImage(const QImage& image, const std::vector<QRect>& gaps);
    // Text shown when there is no picture.
    void SetEmptyText(const QString& text);
    // Called before every paint, so that a picture can be brought up to date lazily.
    void SetBeforePaint(std::function<void()> hook) { m_beforePaint = std::move(hook); }

    void FitToWindow();
    void ActualSize();
    void ZoomBy(double factor); // about the centre
    void ZoomAbout(double factor, QPointF widgetPos);
    bool IsFitting() const { return m_bFit; }
    double Zoom() const { return m_dZoom; }

    // Where the picture's top-left corner lies in the widget, and its size there.
    QPointF Origin() const { return m_origin; }
    QSizeF ShownSize() const { return QSizeF(m_image.size()) * m_dZoom; }
    // Moves the picture (scroll bars), leaving the fit.
    void SetOrigin(QPointF origin);

    // The picture's pixel under a point of the widget; (-1, -1) off the picture.
    QPoint PixelAt(QPointF widgetPos) const;
    QPointF WidgetPos(QPointF pixel) const;
    int PaintCount() const { return m_nPaints; }

signals:
    void PointerMoved(QPoint pixel); // (-1, -1) when off the picture
    void ZoomChanged();
    void ViewMoved(); // origin, zoom, picture or size changed

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyFit();
    void SetZoom(double zoom, QPointF anchorWidget);
    void DrawGaps(class QPainter& painter) const;

    QImage m_image;
    std::vector<QRect> m_gaps;
    QString m_emptyText;
    std::function<void()> m_beforePaint;
    bool m_bFit = true;
    double m_dZoom = 1.0;
    QPointF m_origin; // where the picture's top-left corner lies in the widget
    bool m_bDragging = false;
    QPointF m_dragFrom;
    int m_nPaints = 0;
    bool m_bPainting = false;
};

} // namespace nobrel::image
