/*
 * Draws the sky as a disc seen from the site, with the zenith at the centre, the horizon as the
 * rim and north at the top. Show works out the track of a pass once and stores it as elevation and
 * azimuth, then asks for a repaint. Painting turns those angles into pixels through PointOf, so a
 * resized widget needs no new orbit calculation.
 */
#include "sky_plot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nobrel::history {

namespace {

constexpr double kTrackStepSeconds = 10;

} // namespace

SkyPlot::SkyPlot(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
}

void SkyPlot::Show(const orbit::Sky* pSky, const std::optional<orbit::Pass>& pass,
                   const std::optional<orbit::LookAngles>& now)
{
    m_track.clear();
    if (pSky && pass) {
        const orbit::SiteVector site = orbit::SiteToEarthFixed(pSky->site);
        orbit::LookAngles look;
        // The step is cut to end exactly on losUnix: a pass of 25 seconds is sampled at 0, 10, 20
        // and 25. The exit test stands after the sample so that this last point is included.
        for (double t = pass->aosUnix;; t = std::min(t + kTrackStepSeconds, pass->losUnix)) {
            // A time for which the model gives no look is left out, and the line then joins its
            // neighbours.
            if (orbit::LookAt(pSky->model, site, t, look))
                m_track.emplace_back(std::max(0.0, look.elevationDeg), look.azimuthDeg);
            if (t >= pass->losUnix)
                break;
        }
    }
    // A satellite below the horizon has no place on the disc, so none is kept.
    m_now = now && now->elevationDeg >= 0 ? now : std::nullopt;
    update();
}

QPointF SkyPlot::Centre() const
{
    return QPointF(width() / 2.0, height() / 2.0);
}

double SkyPlot::Radius() const
{
    const QFontMetrics metrics(font());
    // Leaves a text height and 4 pixels outside the rim for the compass letters.
    return std::min(width(), height()) / 2.0 - metrics.height() - 4;
}

QPointF SkyPlot::PointOf(double elevationDeg, double azimuthDeg) const
{
    // Distance from the centre falls evenly with elevation: at 30 degrees it is 60/90 of the
    // radius.
    const double r = Radius() * (90 - std::clamp(elevationDeg, 0.0, 90.0)) / 90;
    const double a = azimuthDeg * std::numbers::pi / 180;
    // Azimuth runs clockwise from north. Widget y grows downwards, hence the minus: 0 degrees
    // points up and 90 to the right.
    return Centre() + QPointF(r * std::sin(a), -r * std::cos(a));
}

std::optional<QPointF> SkyPlot::SatellitePoint() const
{
    if (!m_now)
        return std::nullopt;
    return PointOf(m_now->elevationDeg, m_now->azimuthDeg);
}

void SkyPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(90);
    p.setPen(grid);
    p.setBrush(Qt::NoBrush);
    const QPointF c = Centre();
    for (int elevation : {0, 30, 60}) {
        const double r = Radius() * (90 - elevation) / 90;
        p.drawEllipse(c, r, r);
        if (elevation > 0) // the horizon is the rim, where N stands
            p.drawText(PointOf(elevation, 0) + QPointF(3, -2), QStringLiteral("%1°").arg(elevation));
    }
    p.drawLine(PointOf(0, 0), PointOf(0, 180));
    p.drawLine(PointOf(0, 90), PointOf(0, 270));
    p.setPen(text);
    const QFontMetrics metrics(font());
    const double out = Radius() + metrics.height() / 2.0 + 2;
    const std::pair<const char*, double> compass[] = {{"N", 0}, {"E", 90}, {"S", 180}, {"W", 270}};
    for (const auto& [name, azimuth] : compass) {
        const double a = azimuth * std::numbers::pi / 180;
        const QPointF at = c + QPointF(out * std::sin(a), -out * std::cos(a));
        const QString label = QString::fromLatin1(name);
        // Text is placed by the left end of its baseline, so it is moved left by half its width
        // and down by about half its ascent to centre it on the point.
        p.drawText(at - QPointF(metrics.horizontalAdvance(label) / 2.0, -metrics.ascent() / 2.0 + 1), label);
    }
    // One point makes no line, so a track that short gets neither a path nor its end labels.
    if (m_track.size() > 1) {
        QPainterPath path(PointOf(m_track.front().first, m_track.front().second));
        for (const auto& [elevation, azimuth] : m_track)
            path.lineTo(PointOf(elevation, azimuth));
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawPath(path);
        p.drawText(PointOf(m_track.front().first, m_track.front().second) + QPointF(4, -4), tr("AOS"));
        p.drawText(PointOf(m_track.back().first, m_track.back().second) + QPointF(4, -4), tr("LOS"));
    }
    // Drawn last, to lie on top of the track and grid.
    if (const auto at = SatellitePoint()) {
        p.setPen(Qt::NoPen);
        p.setBrush(SatelliteColour());
        p.drawEllipse(*at, kSatelliteRadius, kSatelliteRadius);
    }
}

} // namespace nobrel::history
