// What the viewer paints from a picture, and the value it reads under the pointer.
#pragma once

#include "picture.h"

namespace nobrel::image {

// Grayscale8, RGB32 or ARGB32. With the stretch the values between the
// 0.5th and the 99.5th percentile of the pixels with data span the full range.
QImage DisplayImage(const Picture& picture, bool bStretch);

// "x 12, y 40: 183" ("R,G,B" for colour), "x 12, y 40: missing" in a gap,
// empty outside the picture.
QString PixelText(const Picture& picture, QPoint p);

} // namespace nobrel::image
