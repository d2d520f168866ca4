// A sky for the windows' tests: a low orbit (about 92 minutes) over a
// station at 48° N, with the first pass after the elements' epoch found by
// the pass search the windows use.
#pragma once

#include "passes.h"
#include "sky.h"

#include <gtest/gtest.h>

namespace nobrel::test {

// The set as a file holds it.
inline constexpr const char* kTestElements = "TAVRIK-1\n"
                                             "1 25544U 98067A   26360.50000000  .00016717 -12345-5  30270-3 0  9990\n"
                                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 47659\n";
inline constexpr qint64 kTestCatalogue = 25544;
inline const orbit::Site kTestSite{48.1, 11.6, 520};

inline orbit::Sky TestSky(double minElevationDeg = 0)
{
    const orbit::ElementsResult read = orbit::ReadElements(kTestElements, kTestCatalogue);
    EXPECT_TRUE(read.elements) << read.error.toStdString();
    orbit::Sgp4::Made made = orbit::Sgp4::FromElements(*read.elements);
    EXPECT_TRUE(made.model) << made.error.toStdString();
    return orbit::Sky{*read.elements, *made.model, kTestSite, minElevationDeg};
}

// The passes of the day after the epoch.
inline std::vector<orbit::Pass> TestPasses(const orbit::Sky& sky)
{
    const double from = sky.elements.epochUnix;
    return orbit::FindPasses(sky.model, sky.site, from, from + 86400, sky.minElevationDeg).passes;
}

} // namespace nobrel::test
