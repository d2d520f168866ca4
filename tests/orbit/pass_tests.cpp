// The pass search held against an independent one written in Python on
// python3-sgp4 (reference_passes.py): over seven days, for sites in both
// hemispheres and far north, no pass missed or invented, AOS and LOS within
// 2 s, the time of the highest elevation within 2 s and that elevation
// within 0.1 degree.
#include "passes.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace nobrel::orbit;

namespace {

// One line of the script's output, in the order of its four columns; the times are Unix seconds,
// as in Pass.
struct Reference {
    double aos, tca, los, maxElevation;
};

// A sun-synchronous low orbit and one like the space station's.
const char* const kPolar[2] = {"1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                               "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"};
const char* const kInclined[2] = {"1 25544U 98067A   26360.50000000  .00016717  00000-0  30270-3 0  9993",
                                  "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 47651"};

// The lines above already have 69 columns; the last one is dropped and worked out anew.
QByteArray Fixed(const char* line)
{
    const QByteArray text = QByteArray(line).left(68);
    return text + char('0' + ElementsChecksum(text));
}

// Runs the script once per call and turns its output into passes. The function returns a value, so
// it can only use EXPECT: after a failure it still returns, perhaps with an empty list, and the
// callers' checks on the size are what stop the test.
std::vector<Reference> ReferencePasses(const Elements& e, const Site& site, double from, double seconds, double min)
{
    QProcess python;
    // The start is written with 'f' and three decimals because ten significant digits would be
    // used up by the whole seconds of a Unix time. Rounding to the millisecond is far below the 2
    // s tolerance.
    python.start(QStringLiteral(NOBREL_PYTHON3),
                 {QStringLiteral(NOBREL_ORBIT_TEST_DIR "/reference_passes.py"), QString::fromLatin1(e.line1),
                  QString::fromLatin1(e.line2), QString::number(site.latitudeDeg, 'g', 10),
                  QString::number(site.longitudeDeg, 'g', 10), QString::number(site.altitudeM, 'g', 10),
                  QString::number(from, 'f', 3), QString::number(seconds, 'f', 3), QString::number(min, 'g', 10)});
    // The limit is in milliseconds, two minutes; the call also returns false if Python could not
    // be started.
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<Reference> passes;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // The newline at the end of the output leaves an empty last piece, which splits into one
        // field and is dropped here.
        if (f.size() == 4)
            passes.push_back({f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
    }
    return passes;
}

struct Trial {
    const char* name;
    const char* const* lines;
    Site site;
    double minElevation;
};

class PassAgreement : public testing::TestWithParam<Trial> {};

} // namespace

TEST_P(PassAgreement, SevenDaysMatchTheIndependentSearch)
{
    const Trial& trial = GetParam();
    const ElementsResult read = ParseElements(Fixed(trial.lines[0]), Fixed(trial.lines[1]));
    ASSERT_TRUE(read.elements) << read.error.toStdString();
    const Sgp4::Made made = Sgp4::FromElements(*read.elements);
    ASSERT_TRUE(made.model) << made.error.toStdString();
    // The search starts an hour after the epoch and covers 604800 s.
    const double from = read.elements->epochUnix + 3600, span = 7 * 86400.0;
    const PassSearch found = FindPasses(*made.model, trial.site, from, from + span, trial.minElevation);
    ASSERT_TRUE(found.error.isEmpty()) << found.error.toStdString();
    const std::vector<Reference> reference =
        ReferencePasses(*read.elements, trial.site, from, span, trial.minElevation);
    // Keeps an empty or very short reference list from counting as agreement.
    ASSERT_GE(reference.size(), 10u);

    // Passes that only graze the minimum may fall either side of it in two searches.
    const auto marginal = [&](double maxElevation) { return maxElevation < trial.minElevation + 0.1; };
    // Walks both lists side by side, with j at the first reference pass not yet dealt with. This
    // relies on both being in order of time.
    std::size_t j = 0;
    for (const Pass& p : found.passes) {
        // These ended before the found pass began, so no found pass can match them any more.
        while (j < reference.size() && reference[j].los < p.aosUnix) {
            EXPECT_TRUE(marginal(reference[j].maxElevation)) << "missed the pass from " << reference[j].aos;
            ++j;
        }
        // The found pass has no partner. j stays where it is, since that reference pass may belong
        // to the next one found.
        if (j == reference.size() || reference[j].aos > p.losUnix) {
            EXPECT_TRUE(marginal(p.maxElevationDeg)) << "invented the pass from " << p.aosUnix;
            continue;
        }
        // The two overlap in time, so they are taken as the same pass and j moves on.
        const Reference& r = reference[j++];
        EXPECT_NEAR(p.aosUnix, r.aos, 2.0);
        EXPECT_NEAR(p.losUnix, r.los, 2.0);
        EXPECT_NEAR(p.tcaUnix, r.tca, 2.0);
        EXPECT_NEAR(p.maxElevationDeg, r.maxElevation, 0.1);
    }
    // Reference passes left over after the last found one were missed too, unless they are
    // marginal.
    for (; j < reference.size(); ++j)
        EXPECT_TRUE(marginal(reference[j].maxElevation)) << "missed the pass from " << reference[j].aos;
}

INSTANTIATE_TEST_SUITE_P(Sites, PassAgreement,
                         testing::Values(Trial{"PolarMidNorth", kPolar, {48.137, 11.575, 520}, 0},
                                         Trial{"PolarSouth", kPolar, {-33.87, 151.21, 40}, 0},
                                         Trial{"PolarFarNorth", kPolar, {78.22, 15.65, 10}, 0},
                                         Trial{"InclinedSouth", kInclined, {-41.29, 174.78, 0}, 0},
                                         Trial{"InclinedNorthAbove10", kInclined, {51.5, -0.12, 30}, 10}),
                         [](const testing::TestParamInfo<Trial>& trial) { return std::string(trial.param.name); });

TEST(PassSearch, APassShorterThanAStepIsFoundWhole)
{
    const ElementsResult read = ParseElements(Fixed(kPolar[0]), Fixed(kPolar[1]));
    const Sgp4::Made made = Sgp4::FromElements(*read.elements);
    ASSERT_TRUE(made.model);
    const Site site{48.137, 11.575, 520};
    const double from = read.elements->epochUnix;
    const PassSearch all = FindPasses(*made.model, site, from, from + 86400, 0);
    // max_element gives the end iterator for an empty list, which must not be dereferenced.
    ASSERT_FALSE(all.passes.empty());
    // Just under the top of a high pass, the pass lasts seconds and lies between two steps.
    const Pass& high = *std::max_element(all.passes.begin(), all.passes.end(), [](const Pass& a, const Pass& b) {
        return a.maxElevationDeg < b.maxElevationDeg;
    });
    // If the top were 80 degrees, the minimum would be 79.8 and only the short arc above it would
    // count as a pass.
    const double min = high.maxElevationDeg - 0.2;
    // The window is the high pass itself, so no other pass can be the one found.
    const PassSearch narrow = FindPasses(*made.model, site, high.aosUnix, high.losUnix, min);
    ASSERT_EQ(narrow.passes.size(), 1u);
    const Pass& p = narrow.passes[0];
    EXPECT_LT(p.DurationSeconds(), 60);
    const std::vector<Reference> reference =
        ReferencePasses(*read.elements, site, high.aosUnix, high.losUnix - high.aosUnix, min);
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_NEAR(p.aosUnix, reference[0].aos, 2.0);
    EXPECT_NEAR(p.losUnix, reference[0].los, 2.0);
    EXPECT_NEAR(p.maxElevationDeg, reference[0].maxElevation, 0.1);
}
