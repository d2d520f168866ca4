// A polar plot of the sky over the station: north up, east to the right, the
// horizon the outer circle and the zenith the centre, rings every 30° of
// elevation. It draws one pass's track from AOS to LOS and, while the
// satellite is up, its place now.
#pragma once

#include "passes.h"
#include "sky.h"

#include <QWidget>

#include <optional>

namespace nobrel::history {

class SkyPlot : public QWidget {
public:
    explicit SkyPlot(QWidget* parent = nullptr);

    // The pass to draw (none: an empty sky) and the look now, when above the horizon.
    void Show(const orbit::Sky* pSky, const std::optional<orbit::Pass>& pass,
              const std::optional<orbit::LookAngles>& now);

    // Where a place in the sky is drawn, in the widget's pixels.
    QPointF PointOf(double elevationDeg, double azimuthDeg) const;
    // The satellite's place as drawn, while it is shown.
    std::optional<QPointF> SatellitePoint() const;
    static QColor SatelliteColour() { return QColor(0xd0, 0x30, 0x20); }
    static constexpr int kSatelliteRadius = 5;
    QSize sizeHint() const override { return {320, 320}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPointF Centre() const;
    double Radius() const;

    std::vector<std::pair<double, double>> m_track; // elevation, azimuth
    std::optional<orbit::LookAngles> m_now;
};

} // namespace nobrel::history
