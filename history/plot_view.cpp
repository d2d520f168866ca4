/*
 * Holds the view as one time range and one value range per axis, and paints samples, limit bands
 * and passes through it. While following, Fit derives the ranges from the samples and the bands;
 * zooming and panning go through UserView, which ends the following. ComputeLayout works out the
 * plot area afresh from font, widget size and ranges, for painting as well as for gestures, so
 * both measure against the same area. XOf and YOf then map data to pixels, and the lines are
 * clipped and gathered in PixelTrace before they are painted. A line's nAxis indexes the value
 * ranges and the axis titles alike, so SetLines sizes both before it calls Fit.
 */
#include "plot_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace nobrel::history {

namespace {

constexpr double kZoomStep = 1.25;
constexpr int kMargin = 8;
constexpr int kTickLength = 4;
// Rough room per tick, which sets how many ticks are asked for: a plot 400 pixels high asks for 10
// on a value axis, and never fewer than 2.
constexpr int kPixelsPerValueTick = 40;
constexpr int kPixelsPerTimeTick = 110;
// Fewer lines than this are drawn smoothed; more would cost time and gain nothing.
constexpr std::size_t kMaxSmoothedSegments = 4000;

// The low alphas let the pass shading, painted before the bands, show through. Unknown and Suspect
// fall out of the switch to a fully transparent colour, so filling with it changes nothing.
QColor BandColour(Level level)
{
    switch (level) {
    case Level::Green:
        return QColor(0, 170, 0, 28);
    case Level::Amber:
        return QColor(255, 170, 0, 60);
    case Level::Red:
        return QColor(220, 0, 0, 50);
    case Level::Unknown:
    case Level::Suspect:
        break;
    }
    return QColor(0, 0, 0, 0);
}

// Liang-Barsky: the part of the segment inside r; false when none is.
bool Clip(QPointF& a, QPointF& b, const QRectF& r)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Here p is how far the segment moves towards the outside of one edge and q how far a lies
    // inside it. A negative p enters and raises t0, a positive p leaves and lowers t1. With a.x =
    // -10, b.x = 30 and the left edge at 0, p = -40 and q = -10, so t0 becomes 0.25.
    auto edge = [&](double p, double q) {
        // Parallel to this edge there is nothing to divide by: the segment stays in play only if
        // it lies on the inner side or on the edge itself.
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, a.x() - r.left()) || !edge(dx, r.right() - a.x()) || !edge(-dy, a.y() - r.top()) ||
        !edge(dy, r.bottom() - a.y()))
        return false;
    // Both ends are measured from the old a, which the next line overwrites.
    const QPointF from = a;
    a = from + t0 * (b - from);
    b = from + t1 * (b - from);
    return true;
}

// Adds a twentieth of the span at either end: 0 to 100 becomes -5 to 105. A single value gets 1 on
// both sides, so 7 becomes 6 to 8. Low above high is how Fit says that it found nothing, and gives
// 0 to 1.
Range Padded(double low, double high)
{
    if (low > high)
        return {0, 1};
    const double pad = high > low ? (high - low) / 20 : 1;
    return {low - pad, high + pad};
}

// One quantity's line in pixels. Where the line stays within a pixel column
// (as it does wherever several samples share one) it is a run of pixels in
// that column: one rectangle per column, the cheapest thing to paint.
struct PixelTrace {
    std::vector<QRect> spans;
    std::vector<QLineF> lines;
    std::vector<QPointF> dots;
    // Whether a run is being gathered; nX, low and high have a meaning only while it is set.
    bool bOpen = false;
    int nX = 0;
    double low = 0;
    double high = 0;

    // Takes the segments of a line in order, already clipped. Steps within a column or into a
    // neighbouring one grow runs; only a step across two columns or more is kept as a real line.
    void Add(QPointF a, QPointF b)
    {
        const int xa = static_cast<int>(std::floor(a.x()));
        const int xb = static_cast<int>(std::floor(b.x()));
        if (xa == xb) {
            Extend(xa, a.y(), b.y());
        } else if (std::abs(xb - xa) == 1) {
            // Into the next column: each column takes its part of the rise.
            const double edge = std::max(xa, xb);
            // The height at which the segment crosses the column border. From (10.5, 20) to (11.5,
            // 40) the border is 11 and y is 30, so column 10 gets 20 to 30 and column 11 gets 30
            // to 40. The two x values differ here because their floors do, so the divisor is not
            // zero.
            const double y = a.y() + (b.y() - a.y()) * (edge - a.x()) / (b.x() - a.x());
            Extend(xa, a.y(), y);
            Extend(xb, y, b.y());
        } else {
            Flush();
            lines.emplace_back(a, b);
        }
    }
    // Widens the open run to take in both heights. Moving to another column first closes the run
    // of the old one, so a span never covers more than one column.
    void Extend(int x, double y0, double y1)
    {
        if (bOpen && x != nX)
            Flush();
        if (!bOpen) {
            bOpen = true;
            nX = x;
            low = high = y0;
        }
        low = std::min({low, y0, y1});
        high = std::max({high, y0, y1});
    }
    // Turns the open run into a span. It must be called after the last segment of a line, or the
    // last column is lost; calling it with no run open does nothing.
    void Flush()
    {
        if (!bOpen)
            return;
        const int top = static_cast<int>(std::floor(low));
        // Rounds outwards to whole pixel rows, both ends included: 20.3 to 22.1 gives top 20 and
        // height 4, rows 20 to 23.
        spans.emplace_back(nX, top, 1, static_cast<int>(std::ceil(high)) - top + 1);
        bOpen = false;
    }
};

// The spans of all lines at once. Painted one by one, a tall span one pixel
// wide costs a call per pixel row; here each plot column is a row of an image
// (`turned`), so that a span is a run of memory, and the image is turned back
// (`upright`) and drawn once. Both images are kept from paint to paint.
void DrawSpans(QPainter& p, const QRect& area, const std::vector<PixelTrace>& traces, QImage& turned, QImage& upright)
{
    const int w = area.width();
    const int h = area.height();
    if (w <= 0 || h <= 0 ||
        std::all_of(traces.begin(), traces.end(), [](const PixelTrace& t) { return t.spans.empty(); }))
        return;
    // The images change only with the plot's size. They are always made together, so checking one
    // is enough.
    if (turned.size() != QSize(h, w)) {
        turned = QImage(h, w, QImage::Format_ARGB32_Premultiplied);
        upright = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    }
    // The image still holds the last paint's spans, or undefined pixels when new. The upright one
    // needs no clearing, as the transposition writes each of its pixels.
    turned.fill(Qt::transparent);
    // Raw rows: scanLine() would check for sharing at every pixel.
    auto* turnedBits = reinterpret_cast<QRgb*>(turned.bits());
    // A stride counted in pixels, since a QRgb is four bytes; a row may be padded, so the width
    // cannot stand in for it.
    const qsizetype turnedStride = turned.bytesPerLine() / 4;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        // Written straight into a premultiplied image, which is right because the line colours are
        // opaque. A translucent colour would have to be premultiplied first.
        const QRgb colour = PlotView::LineColour(i).rgba();
        for (const QRect& span : traces[i].spans) {
            // Clip keeps points on the right and bottom edges, which are one pixel past the last
            // column and row. With the area's left at 50 and a width of 600, x = 650 gives column
            // 600, drawn in column 599. Without the clamps the fill would write outside its row.
            const int x = std::clamp(span.left() - area.left(), 0, w - 1);
            const int y0 = std::clamp(span.top() - area.top(), 0, h - 1);
            const int y1 = std::clamp(span.bottom() - area.top(), 0, h - 1);
            QRgb* row = turnedBits + x * turnedStride;
            // The bottom row of a span belongs to it, hence the 1 added to the end. Where lines
            // share a pixel the later line wins.
            std::fill(row + y0, row + y1 + 1, colour);
        }
    }
    // Transposed in tiles, so that both images are walked a cache line at a time.
    auto* uprightBits = reinterpret_cast<QRgb*>(upright.bits());
    const qsizetype uprightStride = upright.bytesPerLine() / 4;
    // 16 pixels of four bytes are 64 bytes, a usual cache line.
    constexpr int kTile = 16;
    for (int x0 = 0; x0 < w; x0 += kTile)
        for (int y0 = 0; y0 < h; y0 += kTile)
            for (int x = x0; x < std::min(x0 + kTile, w); ++x) {
                const QRgb* from = turnedBits + x * turnedStride;
                for (int y = y0; y < std::min(y0 + kTile, h); ++y)
                    uprightBits[y * uprightStride + x] = from[y];
            }
    p.drawImage(area.topLeft(), upright);
}

} // namespace

// Worked out per call and not stored. The vectors for values, axisX and axisWidth run parallel to
// m_values, legendAt to m_lines.
struct PlotView::Layout {
    QRect area;
    std::vector<QPoint> legendAt; // per line
    Ticks time;
    std::vector<Ticks> values;
    std::vector<int> axisX; // where each value axis stands
    std::vector<int> axisWidth;
};

PlotView::PlotView(QWidget* parent) : QWidget(parent)
{
    // Takes the focus by click and by Tab; without it the zoom and arrow keys would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // A document's colours: the palette's base and text, as a view has them.
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    // Moves are then reported only while a button is held, which is all that dragging needs.
    setMouseTracking(false);
    setMinimumSize(200, 150);
    Fit();
}

void PlotView::SetSamples(const SampleColumns* pSamples)
{
    m_pSamples = pSamples;
    if (m_bFollow)
        Fit();
    update();
}

// Each line's nAxis must be below the number of titles, or 1 if there are none: Fit throws on a
// larger one when there are samples, and YOf does not check.
void PlotView::SetLines(std::vector<Line> lines, std::vector<QString> axisTitles)
{
    m_lines = std::move(lines);
    m_axisTitles = std::move(axisTitles);
    // At least one axis has to exist even without lines, because paintEvent draws its grid from
    // the first one.
    m_axisTitles.resize(std::max<std::size_t>(m_axisTitles.size(), 1));
    m_values.assign(m_axisTitles.size(), Range{});
    // Fit sets the time and the value ranges together. The axes may be new, so their ranges are
    // fitted in any case, but a time range the user chose is put back.
    const Range time = m_time;
    Fit();
    if (!m_bFollow)
        m_time = time;
    update();
}

void PlotView::SamplesChanged()
{
    if (m_bFollow)
        Fit();
    update();
}

void PlotView::ResetZoom()
{
    m_bFollow = true;
    Fit();
    update();
}

// Sets both kinds of range from the whole of the samples, whatever is shown now. It does not look
// at m_bFollow and does not repaint; both are up to the caller.
void PlotView::Fit()
{
    const SampleColumns* s = m_pSamples;
    const std::size_t n = s ? s->Size() : 0;
    if (n == 0) {
        const double now = static_cast<double>(std::time(nullptr));
        m_time = {now - 60, now + 60};
    } else if (s->IsSorted()) {
        m_time = {static_cast<double>(s->Time(0)), static_cast<double>(s->Time(n - 1))};
    } else {
        // A clock set back: the times are not in order, so look at them all.
        m_time = {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        for (std::size_t i = 0; i < n; ++i) {
            m_time.low = std::min(m_time.low, static_cast<double>(s->Time(i)));
            m_time.high = std::max(m_time.high, static_cast<double>(s->Time(i)));
        }
    }
    // Keeps a short or single-sample record from giving a span of zero, by which XOf would divide:
    // 1000 to 1030 becomes 940 to 1090.
    if (m_time.Span() < 60)
        m_time = {m_time.low - 60, m_time.high + 60};
    m_time = BoundedTimeRange(m_time);

    // One span per axis, so lines that share an axis share a range wide enough for them all.
    std::vector<ValueSpan> spans(m_values.size());
    for (const Line& line : m_lines)
        if (s)
            spans.at(line.nAxis).Add(s->Extent(line.nQuantity, 0, n));
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // An axis without values starts with low above high, so that the first band edge replaces
        // both; if no band follows either, Padded sees the reversed pair.
        double low = spans[i].IsEmpty() ? std::numeric_limits<double>::max() : spans[i].low;
        double high = spans[i].IsEmpty() ? std::numeric_limits<double>::lowest() : spans[i].high;
        // The bands' edges widen the axis so that limits are in view even when the values keep far
        // from them. An edge at the largest double or at infinity is an open end and is left out,
        // or it would flatten the line.
        for (const Line& line : m_lines)
            if (line.nAxis == i)
                for (const Band& band : line.bands)
                    for (double edge : {band.low, band.high})
                        if (std::abs(edge) < std::numeric_limits<double>::max()) {
                            low = std::min(low, edge);
                            high = std::max(high, edge);
                        }
        m_values[i] = BoundedValueRange(Padded(low, high));
    }
}

// The one way in for zooming and panning. Clearing m_bFollow keeps the next SamplesChanged from
// fitting the view again, and the signal comes last, so that a receiver reads the new ranges.
void PlotView::UserView(Range time, std::vector<Range> values)
{
    m_bFollow = false;
    m_time = BoundedTimeRange(time);
    for (std::size_t i = 0; i < m_values.size() && i < values.size(); ++i)
        m_values[i] = BoundedValueRange(values[i]);
    update();
    emit UserZoomed();
}

void PlotView::Zoom(double factor)
{
    const QRect area = PlotArea();
    ZoomAt(factor, QRectF(area).center());
}

void PlotView::ZoomAt(double factor, QPointF at)
{
    // Written as a negation so that NaN is turned away along with zero and negative factors.
    if (!(factor > 0))
        return;
    const QRectF area(PlotArea());
    // The place of the point as a share of the plot, from the left and, on the next line, from the
    // bottom. Over an axis or the legend it is clamped, so the zoom is about the nearest edge.
    const double fx = std::clamp((at.x() - area.left()) / area.width(), 0.0, 1.0);
    const double fy = std::clamp((area.bottom() - at.y()) / area.height(), 0.0, 1.0);
    // Keeps the value under the point where it is. For 0 to 100 with f = 0.25 and factor 1.25 the
    // pivot is 25 and the result 5 to 85, where 25 is again a quarter of the way up.
    auto scaled = [factor](Range r, double f) {
        const double pivot = r.low + f * r.Span();
        return Range{pivot - (pivot - r.low) / factor, pivot + (r.high - pivot) / factor};
    };
    std::vector<Range> values;
    for (const Range& r : m_values)
        values.push_back(scaled(r, fy));
    UserView(scaled(m_time, fx), values);
}

void PlotView::ZoomTo(QRectF pixels)
{
    const QRectF area(PlotArea());
    // The rectangle may have been dragged in any direction and beyond the plot. What is left after
    // the cut must be at least a pixel each way, or the new ranges would shrink to nothing.
    pixels = pixels.normalized().intersected(area);
    if (pixels.width() < 1 || pixels.height() < 1)
        return;
    // Cuts a share out of a range: 0 to 200 from 0.25 to 0.5 gives 50 to 100. The same shares
    // apply to each value axis, so the lines keep their places relative to one another.
    auto part = [](Range r, double from, double to) { return Range{r.low + from * r.Span(), r.low + to * r.Span()}; };
    const double x0 = (pixels.left() - area.left()) / area.width();
    const double x1 = (pixels.right() - area.left()) / area.width();
    const double y0 = (area.bottom() - pixels.bottom()) / area.height();
    const double y1 = (area.bottom() - pixels.top()) / area.height();
    std::vector<Range> values;
    for (const Range& r : m_values)
        values.push_back(part(r, y0, y1));
    UserView(part(m_time, x0, x1), values);
}

// Each axis moves by the same share of its own span: 50 pixels in a plot 500 wide that shows 1000
// seconds are 100 seconds.
void PlotView::Scroll(double dx, double dy)
{
    const QRectF area(PlotArea());
    const double st = dx / area.width() * m_time.Span();
    std::vector<Range> values;
    for (const Range& r : m_values) {
        const double sv = dy / area.height() * r.Span();
        values.push_back({r.low + sv, r.high + sv});
    }
    UserView({m_time.low + st, m_time.high + st}, values);
}

// The order matters: the legend's rows fix the top, the height fixes the number of value ticks,
// the width of their labels fixes the left and right edges, and only then is the width for the
// time ticks known.
PlotView::Layout PlotView::ComputeLayout() const
{
    Layout l;
    const QFontMetrics fm(font());
    const int lh = fm.height();
    int x = kMargin;
    int y = kMargin;
    for (const Line& line : m_lines) {
        // 18 pixels for the colour stroke and its gap, as DrawLegend places the name, and 14
        // before the next entry.
        const int w = 18 + fm.horizontalAdvance(line.name) + 14;
        // The second test keeps a name wider than the widget from leaving an empty row above it.
        if (x + w > width() - kMargin && x > kMargin) {
            x = kMargin;
            y += lh;
        }
        l.legendAt.emplace_back(x, y);
        x += w;
    }
    const int top = m_lines.empty() ? kMargin + lh / 2 : y + lh + 6;
    // Leaves room for two rows of text, the tick labels and the UTC title. The minimum heights and
    // widths here keep the area from vanishing in a small widget, since its size is divided by
    // elsewhere.
    const int bottom = std::max(top + 10, height() - kMargin - 2 * lh - kTickLength - 2);
    const int plotHeight = bottom - top;
    int left = kMargin;
    int right = width() - kMargin;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        l.values.push_back(ValueTicks(m_values[i], std::max(2, plotHeight / kPixelsPerValueTick)));
        int labels = 0;
        for (double v : l.values.back().at)
            labels = std::max(labels, fm.horizontalAdvance(ValueLabel(v, l.values.back().step)));
        const int w = kTickLength + 4 + labels + 6 + (m_axisTitles[i].isEmpty() ? 0 : lh);
        l.axisWidth.push_back(w);
        (i % 2 == 0 ? left : right) += i % 2 == 0 ? w : -w;
    }
    right = std::max(right, left + 10);
    l.area = QRect(QPoint(left, top), QPoint(right, bottom));
    // Even axes are stacked outwards to the left, odd ones to the right. Axes 0 and 1 stand on the
    // plot's edges, and axis 2 stands to the left of axis 0 by that axis's width.
    int outerLeft = l.area.left();
    int outerRight = l.area.right();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (i % 2 == 0) {
            l.axisX.push_back(outerLeft);
            outerLeft -= l.axisWidth[i];
        } else {
            l.axisX.push_back(outerRight);
            outerRight += l.axisWidth[i];
        }
    }
    l.time = TimeTicks(m_time, std::max(2, l.area.width() / kPixelsPerTimeTick));
    return l;
}

// Measures the legend and the tick labels each time, so callers fetch it once and keep it rather
// than asking per point.
QRect PlotView::PlotArea() const
{
    return ComputeLayout().area;
}

Ticks PlotView::TimeAxisTicks() const
{
    return ComputeLayout().time;
}

Ticks PlotView::ValueAxisTicks(std::size_t nAxis) const
{
    return ComputeLayout().values.at(nAxis);
}

QColor PlotView::LineColour(std::size_t nLine)
{
    static const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                      QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                      QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
                                      QColor(0x17, 0xbe, 0xcf)};
    return kColours[nLine % std::size(kColours)];
}

bool PlotView::Draws(int nQuantity) const
{
    return m_pSamples &&
           std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.nQuantity == nQuantity; });
}

std::vector<QPointF> PlotView::SuspectMarks(int nQuantity) const
{
    if (!Draws(nQuantity))
        return {};
    return TraceColumns(*m_pSamples, m_time, PlotArea().width()).Suspects(nQuantity);
}

std::vector<Polyline> PlotView::Trace(int nQuantity) const
{
    if (!Draws(nQuantity))
        return {};
    return TraceColumns(*m_pSamples, m_time, PlotArea().width()).Trace(nQuantity);
}

double PlotView::XOf(const QRect& area, double t) const
{
    return area.left() + (t - m_time.low) / m_time.Span() * area.width();
}

double PlotView::YOf(const QRect& area, std::size_t nAxis, double v) const
{
    const Range& r = m_values[nAxis];
    // Pixels count downwards, so the low end lies at the bottom: with top 20, height 200 and a
    // range of 0 to 50, the value 10 is at 180. Values outside the range land outside the area;
    // callers clip or clamp.
    return area.top() + area.height() - (v - r.low) / r.Span() * area.height();
}

QColor PlotView::Blend(double textShare) const
{
    const QColor base = palette().color(backgroundRole());
    const QColor text = palette().color(foregroundRole());
    auto mix = [textShare](int b, int t) { return static_cast<int>(b + (t - b) * textShare + 0.5); };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()), mix(base.blue(), text.blue()));
}

// Paints from back to front: passes, bands, grid, lines, suspect marks, axes, legend, and the drag
// rectangle on top.
void PlotView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The desktop's colours, light or dark; the bands and lines read on both.
    p.fillRect(rect(), palette().color(backgroundRole()));
    const Layout layout = ComputeLayout();
    const QRect& area = layout.area;

    const double top = area.top();
    // Not area.bottom(), which is one pixel less: this is where YOf puts the low end of an axis.
    const double bottom = area.top() + area.height();
    DrawPasses(p, area);
    DrawBands(p, area);
    p.setPen(Blend(0.12));
    for (double t : layout.time.at)
        p.drawLine(QPointF(XOf(area, t), top), QPointF(XOf(area, t), bottom));
    // Only the first axis gets grid lines across the plot, as the ticks of the others fall at
    // different heights.
    for (double v : layout.values.front().at)
        p.drawLine(QPointF(area.left(), YOf(area, 0, v)), QPointF(area.left() + area.width(), YOf(area, 0, v)));

    if (m_pSamples && !m_pSamples->Empty()) {
        // Built once per paint and shared, so the lines and the suspect marks use the same
        // columns.
        const TraceColumns columns(*m_pSamples, m_time, area.width());
        DrawLines(p, area, columns);
        DrawSuspects(p, area, columns);
    }
    DrawAxes(p, layout);
    DrawLegend(p, layout);

    if (!m_pSamples || m_pSamples->Empty() || m_lines.empty()) {
        p.setPen(Blend(0.5));
        p.drawText(area, Qt::AlignCenter, m_lines.empty() ? tr("Tick a quantity to plot it") : tr("No samples"));
    }
    if (m_drag == Drag::Zoom) {
        p.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m_dragFrom, m_dragTo).normalized());
    }
}

// Alone, a line's bands take the levels' colours; among others each line's
// warning and alarm bands take its own colour, faint, edged with a dashed line.
void PlotView::DrawBands(QPainter& p, const QRect& area) const
{
    const double top = area.top();
    const double bottom = area.top() + area.height();
    const bool bAlone = m_lines.size() == 1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        for (const Band& band : m_lines[i].bands) {
            // The high edge is the upper one and so has the smaller y. Clamping brings open ends
            // to the plot's edge and collapses a band that is wholly outside, which the next test
            // drops.
            const double y0 = std::clamp(YOf(area, m_lines[i].nAxis, band.high), top, bottom);
            const double y1 = std::clamp(YOf(area, m_lines[i].nAxis, band.low), top, bottom);
            if (y1 <= y0)
                continue;
            if (bAlone) {
                p.fillRect(QRectF(area.left(), y0, area.width(), y1 - y0), BandColour(band.level));
                continue;
            }
            // The normal bands of several lines would cover one another and tint most of the plot,
            // so only the others are shown.
            if (band.level == Level::Green)
                continue;
            QColor colour = LineColour(i);
            colour.setAlpha(band.level == Level::Red ? 44 : 24);
            p.fillRect(QRectF(area.left(), y0, area.width(), y1 - y0), colour);
            colour.setAlpha(140);
            p.setPen(QPen(colour, 1, Qt::DashLine));
            // An edge clamped to the plot's border is not where the limit lies, so it gets no
            // dashed line.
            for (double y : {y0, y1})
                if (y > top && y < bottom)
                    p.drawLine(QPointF(area.left(), y), QPointF(area.left() + area.width(), y));
        }
    }
}

void PlotView::SetSky(std::optional<orbit::Sky> sky)
{
    m_passes.SetSky(std::move(sky));
    update();
}

std::vector<std::pair<double, double>> PlotView::PassSpans() const
{
    std::vector<std::pair<double, double>> spans;
    // A pass counts if any part of it is in the range. Its times are passed on whole, even where
    // they reach outside; DrawPasses clamps them.
    for (const orbit::Pass& pass : m_passes.Over(m_time.low, m_time.high))
        if (pass.losUnix >= m_time.low && pass.aosUnix <= m_time.high)
            spans.emplace_back(pass.aosUnix, pass.losUnix);
    return spans;
}

QColor PlotView::PassColour(const QPalette& palette)
{
    QColor colour = palette.color(QPalette::Highlight);
    colour.setAlpha(48);
    return colour;
}

void PlotView::DrawPasses(QPainter& p, const QRect& area) const
{
    const double left = area.left();
    const double right = area.left() + area.width();
    for (const auto& [aos, los] : PassSpans()) {
        const double x0 = std::clamp(XOf(area, aos), left, right);
        const double x1 = std::clamp(XOf(area, los), left, right);
        // At least a pixel wide, so that a pass stays visible over a long time: 600 seconds out of
        // 30 days are about a quarter of a pixel in a plot 1000 wide.
        p.fillRect(QRectF(x0, area.top(), std::max(1.0, x1 - x0), area.height()), PassColour(palette()));
    }
}

// The second line found on the axis settles it for the text colour; an axis without lines gets
// that colour too.
QColor PlotView::AxisColour(std::size_t nAxis) const
{
    std::optional<std::size_t> only;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].nAxis != nAxis)
            continue;
        if (only)
            return palette().color(foregroundRole());
        only = i;
    }
    return only ? LineColour(*only) : palette().color(foregroundRole());
}

void PlotView::DrawLines(QPainter& p, const QRect& area, const TraceColumns& columns) const
{
    const QRectF clip(area);
    std::vector<PixelTrace> traces(m_lines.size());
    std::size_t nLines = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        for (const Polyline& line : columns.Trace(m_lines[i].nQuantity)) {
            auto pixel = [&](QPointF d) { return QPointF(XOf(area, d.x()), YOf(area, m_lines[i].nAxis, d.y())); };
            // A lone sample between two gaps has no segment to draw, so it becomes a dot.
            if (line.size() == 1) {
                if (const QPointF at = pixel(line.front()); clip.contains(at))
                    traces[i].dots.push_back(at);
                continue;
            }
            for (std::size_t k = 1; k < line.size(); ++k) {
                QPointF a = pixel(line[k - 1]);
                QPointF b = pixel(line[k]);
                if (Clip(a, b, clip))
                    traces[i].Add(a, b);
            }
            // Closes the run at the end of each polyline, so that the pieces on either side of a
            // break are not joined when they fall in one column.
            traces[i].Flush();
        }
        // Runs within columns are not counted, as they are painted without smoothing anyway. The
        // sum over all lines decides, so they are all smoothed or none is.
        nLines += traces[i].lines.size();
    }
    DrawSpans(p, area, traces, m_turned, m_upright);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, nLines < kMaxSmoothedSegments);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const QColor colour = LineColour(i);
        p.setPen(QPen(colour, 1.5));
        p.drawLines(traces[i].lines.data(), static_cast<int>(traces[i].lines.size()));
        p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawPoints(traces[i].dots.data(), static_cast<int>(traces[i].dots.size()));
    }
    p.restore();
}

void PlotView::DrawSuspects(QPainter& p, const QRect& area, const TraceColumns& columns) const
{
    constexpr double kArm = 3.5;
    // Keeps a whole cross, arms and pen included, inside the plot when its value is beyond the
    // axis.
    const double top = area.top() + kArm + 1;
    const double bottom = area.top() + area.height() - kArm - 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const std::vector<QPointF> marks = columns.Suspects(m_lines[i].nQuantity);
        if (marks.empty())
            continue;
        std::vector<QLineF> crosses;
        crosses.reserve(2 * marks.size());
        for (const QPointF& m : marks) {
            const QPointF at(XOf(area, m.x()), std::clamp(YOf(area, m_lines[i].nAxis, m.y()), top, bottom));
            crosses.emplace_back(at + QPointF(-kArm, -kArm), at + QPointF(kArm, kArm));
            crosses.emplace_back(at + QPointF(-kArm, kArm), at + QPointF(kArm, -kArm));
        }
        p.setPen(QPen(LineColour(i), 1.5));
        p.drawLines(crosses.data(), static_cast<int>(crosses.size()));
    }
    p.restore();
}

void PlotView::DrawAxes(QPainter& p, const Layout& l) const
{
    const QFontMetrics fm(font());
    const int lh = fm.height();
    const QRect& area = l.area;
    p.setPen(palette().color(foregroundRole()));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);

    const int y = area.top() + area.height();
    for (double t : l.time.at) {
        const double x = XOf(area, t);
        p.drawLine(QPointF(x, y), QPointF(x, y + kTickLength));
        const QString label = TimeLabel(t, l.time.step);
        const int w = fm.horizontalAdvance(label);
        p.drawText(QPointF(x - w / 2.0, y + kTickLength + fm.ascent() + 1), label);
    }
    QString title = tr("UTC");
    if (const QString date = TimeAxisDate(m_time, l.time.step); !date.isEmpty())
        title += QStringLiteral(" ") + date;
    p.drawText(QRect(area.left(), y + kTickLength + lh + 2, area.width(), lh), Qt::AlignHCenter, title);

    for (std::size_t i = 0; i < l.values.size(); ++i) {
        // The same even and odd rule as in ComputeLayout; the two must agree, or labels would be
        // drawn into the plot.
        const bool leftSide = i % 2 == 0;
        const int x = l.axisX[i];
        const int dir = leftSide ? -1 : 1;
        p.setPen(AxisColour(i));
        p.drawLine(x, area.top(), x, y);
        for (double v : l.values[i].at) {
            const double yy = YOf(area, i, v);
            p.drawLine(QPointF(x, yy), QPointF(x + dir * kTickLength, yy));
            const QString label = ValueLabel(v, l.values[i].step);
            const int w = fm.horizontalAdvance(label);
            const double lx = leftSide ? x - kTickLength - 3 - w : x + kTickLength + 3;
            p.drawText(QPointF(lx, yy + fm.ascent() / 2.0 - 1), label);
        }
        if (m_axisTitles[i].isEmpty())
            continue;
        p.save();
        // Turned by -90 degrees, the text has its top to the left. The baseline is set in by the
        // ascent on the left side and by the descent on the right, so the title just touches the
        // outer edge of the axis's room.
        const int tx = leftSide ? x - l.axisWidth[i] + fm.ascent() : x + l.axisWidth[i] - fm.descent();
        p.translate(tx, area.center().y());
        p.rotate(-90);
        const int w = fm.horizontalAdvance(m_axisTitles[i]);
        p.drawText(QPointF(-w / 2.0, 0), m_axisTitles[i]);
        p.restore();
    }
}

void PlotView::DrawLegend(QPainter& p, const Layout& l) const
{
    const QFontMetrics fm(font());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const QPoint at = l.legendAt[i];
        const int mid = at.y() + fm.height() / 2;
        p.setPen(QPen(LineColour(i), 2));
        p.drawLine(at.x(), mid, at.x() + 14, mid);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(QPointF(at.x() + 18, at.y() + fm.ascent()), m_lines[i].name);
    }
}

void PlotView::mousePressEvent(QMouseEvent* e)
{
    // Control with the left button pans as the middle button does; this is tested first, or it
    // would count as a zoom drag. Other buttons go to the base class.
    const bool pan =
        e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier));
    if (pan)
        m_drag = Drag::Pan;
    else if (e->button() == Qt::LeftButton)
        m_drag = Drag::Zoom;
    else
        return QWidget::mousePressEvent(e);
    m_dragFrom = m_dragTo = e->position();
    e->accept();
}

void PlotView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_drag == Drag::Pan) {
        const QPointF d = e->position() - m_dragFrom;
        // Moved along at each event, so that each one scrolls by its own step and not again by the
        // whole way so far. The signs make the plot follow the pointer: dragging right brings
        // earlier times into view.
        m_dragFrom = e->position();
        Scroll(-d.x(), d.y());
    } else if (m_drag == Drag::Zoom) {
        m_dragTo = e->position();
        update();
    }
    e->accept();
}

void PlotView::mouseReleaseEvent(QMouseEvent* e)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Zoom) {
        const QRectF r = QRectF(m_dragFrom, e->position()).normalized();
        // Less than 4 pixels either way is taken for a click and leaves the view alone. The update
        // below still runs, to wipe the rectangle.
        if (r.width() >= 4 && r.height() >= 4)
            ZoomTo(r);
        update();
    }
    e->accept();
}

void PlotView::wheelEvent(QWheelEvent* e)
{
    // Only the direction counts: each event is one step however far the wheel turned, and a purely
    // sideways turn does nothing.
    const int delta = e->angleDelta().y();
    if (delta != 0)
        ZoomAt(delta > 0 ? kZoomStep : 1 / kZoomStep, e->position());
    e->accept();
}

void PlotView::keyPressEvent(QKeyEvent* e)
{
    const QRect area = PlotArea();
    switch (e->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is the shifted equals key, so it also works without Shift.
    case Qt::Key_Equal:
        return Zoom(kZoomStep);
    case Qt::Key_Minus:
        return Zoom(1 / kZoomStep);
    // The arrows move by a tenth of the plot, whatever the zoom; up goes to higher values, right
    // to later times.
    case Qt::Key_Left:
        return Scroll(-area.width() / 10.0, 0);
    case Qt::Key_Right:
        return Scroll(area.width() / 10.0, 0);
    case Qt::Key_Up:
        return Scroll(0, area.height() / 10.0);
    case Qt::Key_Down:
        return Scroll(0, -area.height() / 10.0);
    default:
        return QWidget::keyPressEvent(e);
    }
}

} // namespace nobrel::history
