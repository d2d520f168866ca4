// What the station knows of the sky: the satellite's model from its elements,
// the station's place and the lowest elevation that counts as a pass. The
// station core holds one while it has usable elements; the windows that show
// passes (the Health panel, View > Passes, the graphs' bands) are given it.
#pragma once

#include "elements.h"
#include "look_angles.h"
#include "sgp4.h"

#include <QString>

#include <optional>

namespace nobrel::orbit {

struct Sky {
    Elements elements;
    Sgp4 model;
    Site site;
    double minElevationDeg = 0;
};

// The sky, or why there is none ("no elements: ...", "no place: ...").
struct SkyOrWhy {
    std::optional<Sky> sky;
    QString why;
};

} // namespace nobrel::orbit
