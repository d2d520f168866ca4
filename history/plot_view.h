// The plot: quantities over a shared UTC time axis, each against the value
// axis of its unit (the first on the left, the second on the right, further
// ones outside them), an axis of one line drawn in its colour, with each
// line's limit bands behind it: in the levels' colours while it is alone,
// faint in its own colour among others. It draws a
// few points per pixel column, so a repaint costs the same whatever the
// number of samples. Drag a rectangle or turn the wheel to zoom, drag with
// the middle button or with Ctrl held or press the arrow keys to pan; the
// axes follow the samples until then, and again after ResetZoom. Given a
// sky, each pass within the time range is a shaded band behind the lines.
#pragma once

#include "plot_trace.h"
#include "quantity_limits.h"
#include "sky_passes.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace nobrel::history {

class PlotView : public QWidget {
    Q_OBJECT

public:
    struct Line {
        int nQuantity;
        std::size_t nAxis;
        QString name;
        std::vector<Band> bands; // on its axis, which takes in their finite edges
    };

    explicit PlotView(QWidget* parent = nullptr);

    // The samples are not owned: they must stay valid until replaced (null: none).
    void SetSamples(const SampleColumns* pSamples);
    void SetLines(std::vector<Line> lines, std::vector<QString> axisTitles);
    // The samples grew or changed: the axes follow them unless the user zoomed.
    void SamplesChanged();

    // The passes to shade (none without a sky).
    void SetSky(std::optional<orbit::Sky> sky);
    // The passes under way in the time range shown, as (AOS, LOS).
    std::vector<std::pair<double, double>> PassSpans() const;
    static QColor PassColour(const QPalette& palette);

    bool IsFollowing() const { return m_bFollow; }
    void ResetZoom();
    // Factor above 1 zooms in, about the centre or about a point of the widget.
    void Zoom(double factor);
    void ZoomAt(double factor, QPointF at);
    // Shows what the rectangle of the widget shows.
    void ZoomTo(QRectF pixels);
    // Moves the view by pixels: positive dx to later times, positive dy to higher values.
    void Scroll(double dx, double dy);

    Range TimeRange() const { return m_time; }
    std::size_t AxisCount() const { return m_values.size(); }
    Range ValueRange(std::size_t nAxis) const { return m_values.at(nAxis); }
    const std::vector<Line>& Lines() const { return m_lines; }
    const std::vector<QString>& AxisTitles() const { return m_axisTitles; }
    // Its line's colour for an axis of one line, else the text's.
    QColor AxisColour(std::size_t nAxis) const;
    QRect PlotArea() const;
    // A ticked quantity's line as drawn at the plot area's width; nothing
    // for a quantity not shown.
    std::vector<Polyline> Trace(int nQuantity) const;
    // A ticked quantity's suspect values as marked (TraceColumns::Suspects);
    // a mark outside the value axis is drawn at its edge.
    std::vector<QPointF> SuspectMarks(int nQuantity) const;
    Ticks TimeAxisTicks() const;
    Ticks ValueAxisTicks(std::size_t nAxis) const;
    static QColor LineColour(std::size_t nLine);

signals:
    // The user zoomed or panned: the axes stay where they are put.
    void UserZoomed();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The text colour mixed into the background, textShare of the way.
    QColor Blend(double textShare) const;
    // Whether the quantity is one of the lines, with samples to draw it from.
    bool Draws(int nQuantity) const;
    struct Layout;
    Layout ComputeLayout() const;
    void Fit();
    void UserView(Range time, std::vector<Range> values);
    double XOf(const QRect& area, double t) const;
    double YOf(const QRect& area, std::size_t nAxis, double v) const;
    void DrawBands(QPainter& p, const QRect& area) const;
    void DrawPasses(QPainter& p, const QRect& area) const;
    void DrawLines(QPainter& p, const QRect& area, const TraceColumns& columns) const;
    void DrawSuspects(QPainter& p, const QRect& area, const TraceColumns& columns) const;
    void DrawAxes(QPainter& p, const Layout& layout) const;
    void DrawLegend(QPainter& p, const Layout& layout) const;

    const SampleColumns* m_pSamples = nullptr;
    std::vector<Line> m_lines;
    std::vector<QString> m_axisTitles;
    Range m_time;
    std::vector<Range> m_values{Range{}};
    bool m_bFollow = true;
    mutable SkyPasses m_passes; // kept per range between paints

    enum class Drag { None, Zoom, Pan };
    Drag m_drag = Drag::None;
    mutable QImage m_turned; // kept for the next paint
    mutable QImage m_upright;
    QPointF m_dragFrom;
    QPointF m_dragTo;
};

} // namespace nobrel::history
