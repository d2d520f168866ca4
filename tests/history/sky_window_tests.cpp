// The windows that show the sky: the Health panel's Pass section, View >
// Passes with its sky plot, and the graphs' pass bands.
#include "graph_window.h"
#include "health_panel.h"
#include "log_clock.h"
#include "log_fixture.h"
#include "orbit_csv.h"
#include "pass_state.h"
#include "passes_window.h"
#include "sky_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::orbit::Pass;
using nobrel::test::TestPasses;
using nobrel::test::TestSky;

namespace {

// Flattens the list to (column 0, column 1) pairs in display order. Rows with the same label are
// kept as separate pairs, which the count of Warning rows below relies on.
std::vector<std::pair<QString, QString>> Rows(const QTreeWidget* pList)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < pList->topLevelItemCount(); ++i)
        rows.emplace_back(pList->topLevelItem(i)->text(0), pList->topLevelItem(i)->text(1));
    return rows;
}

// The first row with the label wins. A label that is not there gives an empty string, so the
// startsWith, endsWith and contains checks on it fail instead of crashing.
QString RowText(const QTreeWidget* pList, const QString& label)
{
    for (const auto& [l, value] : Rows(pList))
        if (l == label)
            return value;
    return {};
}

// A pass of some minutes, for texts during one.
Pass LongPass(const std::vector<Pass>& passes)
{
    for (const Pass& p : passes)
        if (p.DurationSeconds() > 240)
            return p;
    // ADD_FAILURE marks the test failed but lets it run on, so a pass must still be returned; the
    // list must not be empty, or front() is undefined.
    ADD_FAILURE() << "no pass of over four minutes";
    return passes.front();
}

} // namespace

TEST(PassSection, TellsThePassUnderWayTheNextOneAndTheElements)
{
    const nobrel::orbit::Sky sky = TestSky();
    const std::vector<Pass> passes = TestPasses(sky);
    ASSERT_GE(passes.size(), 3u);
    const Pass pass = LongPass(passes);
    TelemetryHistory history;
    HealthPanel panel(&history, DefaultLimits());
    EXPECT_TRUE(panel.PassList()->isHidden()) << "nothing given, nothing shown";

    // 3725 s is 1 h 2 min 5 s. Rounding AOS to a whole second moves the true countdown by up to
    // half a second, so the text checked below stops at "1:02:0" and leaves the last digit open.
    std::int64_t now = std::llround(pass.aosUnix) - 3725;
    // The clock reads `now` by reference: a later assignment moves the panel's time, and the
    // Refresh after it makes the panel look again.
    panel.SetClock([&now] { return now; });
    panel.SetSky(sky);
    const QString next = RowText(panel.PassList(), "Now");
    // mid(11, 8) cuts hh:mm:ss out of the formatted time, after ten characters of date and the T.
    EXPECT_TRUE(
        next.startsWith("next pass " + nobrel::orbit::FormatUtcSeconds(pass.aosUnix).mid(11, 8) + "Z (in 1:02:0"))
        << next.toStdString();
    EXPECT_TRUE(next.contains(QStringLiteral("max %1°").arg(std::llround(pass.maxElevationDeg))));
    EXPECT_EQ(RowText(panel.PassList(), "Elements").left(21), "TAVRIK-1, epoch 2026-");

    // During the pass: the look now and the countdown to LOS, each second anew.
    now = std::llround(pass.tcaUnix);
    panel.Refresh();
    const QString during = RowText(panel.PassList(), "Now");
    // The expected look is computed for the same whole second as the panel's clock, not taken from
    // the pass's maximum, because `now` is TCA rounded.
    nobrel::orbit::LookAngles look;
    ASSERT_TRUE(nobrel::orbit::LookAt(sky.model, nobrel::orbit::SiteToEarthFixed(sky.site), double(now), look));
    // The remainder keeps a rounded azimuth below 360: 359.6 rounds to 360 and must read 0.
    EXPECT_TRUE(during.startsWith(QStringLiteral("in pass: elevation %1°, azimuth %2°")
                                      .arg(look.elevationDeg, 0, 'f', 1)
                                      .arg(std::llround(look.azimuthDeg) % 360)))
        << during.toStdString();
    EXPECT_TRUE(during.endsWith("LOS in " + nobrel::orbit::FormatCountdown(pass.losUnix - double(now))))
        << during.toStdString();
    EXPECT_TRUE(during.contains(" km, ")) << during.toStdString();
    ++now;
    panel.Refresh();
    EXPECT_TRUE(RowText(panel.PassList(), "Now")
                    .endsWith("LOS in " + nobrel::orbit::FormatCountdown(pass.losUnix - double(now))));

    // After LOS the next pass is the one after.
    now = std::llround(pass.losUnix) + 5;
    panel.Refresh();
    // Takes the first pass that rises after `now`, so it counts on the search giving passes in
    // order of time.
    const auto after = std::find_if(passes.begin(), passes.end(), [&](const Pass& p) { return p.aosUnix > now; });
    ASSERT_NE(after, passes.end());
    EXPECT_TRUE(RowText(panel.PassList(), "Now")
                    .startsWith("next pass " + nobrel::orbit::FormatUtcSeconds(after->aosUnix).mid(11, 8) + "Z"));
    // Days later (a clock set forward, a station left running) the passes are searched anew.
    now += 3 * 86400;
    panel.Refresh();
    EXPECT_TRUE(RowText(panel.PassList(), "Now").contains("(in ")) << RowText(panel.PassList(), "Now").toStdString();
}

TEST(PassSection, WarnsOfOldElementsAndSaysWhyThereAreNone)
{
    TelemetryHistory history;
    HealthPanel panel(&history, DefaultLimits());
    const nobrel::orbit::Sky sky = TestSky();
    // Twenty days after the epoch, so the age must read exactly "20.0 days old".
    std::int64_t now = std::llround(sky.elements.epochUnix + 20 * 86400.0);
    panel.SetClock([&now] { return now; });
    panel.SetSky(sky, "The last fetch failed: The server answered 404 Not Found.");
    EXPECT_TRUE(RowText(panel.PassList(), "Elements").endsWith("20.0 days old"))
        << RowText(panel.PassList(), "Elements").toStdString();
    // RowText would stop at the first Warning, so the rows are counted: two are expected when the
    // elements are old and a message of a failed fetch comes with them.
    int nWarnings = 0;
    for (const auto& [label, value] : Rows(panel.PassList()))
        nWarnings += label == "Warning";
    EXPECT_EQ(nWarnings, 2);

    panel.SetSky(std::nullopt, "no elements: No elements source is set.");
    // Comparing the whole list also proves that the Elements and Warning rows of the earlier sky
    // are gone. The list stays visible, unlike that of a panel which was given nothing.
    EXPECT_EQ(Rows(panel.PassList()),
              (std::vector<std::pair<QString, QString>>{{"Now", "no elements: No elements source is set."}}));
    EXPECT_FALSE(panel.PassList()->isHidden());
}

TEST(PassesWindow, ListsTheNextDaysPassesAsThePassSearchFindsThem)
{
    const nobrel::orbit::Sky sky = TestSky(5);
    // Ten minutes past the epoch, so a window that searched from the epoch instead of its clock
    // could list other passes.
    const std::int64_t now = std::llround(sky.elements.epochUnix) + 600;
    const std::vector<Pass> passes =
        nobrel::orbit::FindPasses(sky.model, sky.site, double(now), double(now) + 86400, 5).passes;
    // Without this, an empty table would agree with an empty search and the test would prove
    // nothing.
    ASSERT_GE(passes.size(), 3u);
    PassesWindow window;
    window.SetClock([now] { return now; });
    window.SetSky(sky);
    const QTableWidget* table = window.Table();
    // Must stop the test on a mismatch, since the loop uses the row number as an index into
    // `passes`.
    ASSERT_EQ(table->rowCount(), static_cast<int>(passes.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const Pass& p = passes[static_cast<std::size_t>(row)];
        const auto cell = [&](int c) { return table->item(row, c)->text().toStdString(); };
        const auto utc = [](double t) { return nobrel::orbit::FormatUtcSeconds(t).replace('T', ' ').toStdString(); };
        EXPECT_EQ(cell(PassesWindow::kAos), utc(p.aosUnix));
        EXPECT_EQ(cell(PassesWindow::kTca), utc(p.tcaUnix));
        EXPECT_EQ(cell(PassesWindow::kLos), utc(p.losUnix));
        EXPECT_EQ(cell(PassesWindow::kMaxElevation),
                  QStringLiteral("%1°").arg(p.maxElevationDeg, 0, 'f', 1).toStdString());
        EXPECT_EQ(cell(PassesWindow::kAosAzimuth), QStringLiteral("%1°").arg(p.aosAzimuthDeg, 0, 'f', 0).toStdString());
        EXPECT_EQ(cell(PassesWindow::kLosAzimuth), QStringLiteral("%1°").arg(p.losAzimuthDeg, 0, 'f', 0).toStdString());
        EXPECT_EQ(cell(PassesWindow::kDuration), nobrel::orbit::FormatCountdown(p.DurationSeconds()).toStdString());
    }
    // The day's limit holds for AOS; nothing is asked of the last pass's LOS.
    EXPECT_LE(passes.back().aosUnix, double(now) + 86400);

    window.SetSky(std::nullopt, "no elements: No elements have been fetched yet.");
    EXPECT_EQ(window.Table()->rowCount(), 0);
    EXPECT_EQ(window.StateLabel()->text(), "no elements: No elements have been fetched yet.");
}

TEST(PassesWindow, DrawsTheSatellitesPlaceLiveOnlyWhileShown)
{
    const nobrel::orbit::Sky sky = TestSky();
    const Pass pass = LongPass(TestPasses(sky));
    // A minute before AOS the satellite is below the horizon, so the plot has a sky but no point
    // to show.
    std::int64_t now = std::llround(pass.aosUnix) - 60;
    PassesWindow window;
    window.SetClock([&now] { return now; });
    window.SetSky(sky);
    EXPECT_FALSE(window.Ticking());
    EXPECT_FALSE(window.Plot()->SatellitePoint()) << "below the horizon";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.Ticking());

    // Refresh is deliberately not called: the point can appear only if the shown window's own
    // timer reads the changed clock.
    now = std::llround(pass.tcaUnix);
    QTRY_VERIFY(window.Plot()->SatellitePoint().has_value()); // the window's own once-a-second refresh
    nobrel::orbit::LookAngles look;
    ASSERT_TRUE(nobrel::orbit::LookAt(sky.model, nobrel::orbit::SiteToEarthFixed(sky.site), double(now), look));
    const QPointF at = window.Plot()->PointOf(look.elevationDeg, look.azimuthDeg);
    EXPECT_LT(QLineF(at, *window.Plot()->SatellitePoint()).length(), 0.5);
    // The grabbed image is in device pixels while PointOf answers in logical ones, so the point is
    // multiplied by the ratio before its colour is read.
    const QImage image = window.Plot()->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    EXPECT_EQ(image.pixelColor((at * scale).toPoint()), SkyPlot::SatelliteColour());
    // North is up: a place due north at the horizon is drawn straight above the centre, at the rim.
    const QPointF north = window.Plot()->PointOf(0, 0);
    // At the zenith the azimuth has no meaning; 123 stands for an arbitrary one, and the result
    // serves as the centre of the plot.
    const QPointF zenith = window.Plot()->PointOf(90, 123);
    EXPECT_NEAR(north.x(), zenith.x(), 1e-9);
    // Widget y grows downwards, so a smaller y is higher up.
    EXPECT_LT(north.y(), zenith.y());
    EXPECT_GT(window.Plot()->PointOf(0, 90).x(), zenith.x()) << "east to the right";

    window.hide();
    EXPECT_FALSE(window.Ticking());
}

// Each pass of the range shown is a shaded band, from AOS to LOS, behind the lines.
TEST(PassBands, ShadeEachPassOfTheRangeShown)
{
    const nobrel::orbit::Sky sky = TestSky();
    const std::vector<Pass> passes = TestPasses(sky);
    ASSERT_GE(passes.size(), 3u);
    const Pass& first = passes[0];
    const Pass& second = passes[1];
    TelemetryHistory live(100);
    TelemetryRecord r = nobrel::test::DistinctRecord(0);
    // Two samples, 600 s before the first AOS and 600 s after the second LOS, stretch the live
    // range over both passes.
    live.AppendRecord(r, std::llround(first.aosUnix) - 600, 0, "012:04:33:51");
    live.AppendRecord(r, std::llround(second.losUnix) + 600, 0, "012:04:33:51");
    GraphWindow w(&live, DefaultLimits());
    // Takes the main voltage's line off the plot, so that it cannot cross the pixels sampled
    // below.
    w.SetTicked(kMainVoltage, false);
    w.resize(900, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.Plot()->PassSpans().empty()) << "no sky, no bands";
    w.SetSky(sky);
    const auto spans = w.Plot()->PassSpans();
    ASSERT_GE(spans.size(), 2u);
    // Exact equality: the spans carry the search's own unrounded times.
    EXPECT_EQ(spans[0], std::make_pair(first.aosUnix, first.losUnix));
    EXPECT_EQ(spans[1], std::make_pair(second.aosUnix, second.losUnix));

    const QImage plot = w.Plot()->grab().toImage();
    const QRect area = w.Plot()->PlotArea();
    const Range time = w.Plot()->TimeRange();
    // Maps a time to a pixel column on a linear scale: a time a quarter into the range falls a
    // quarter of the width right of the left edge.
    const auto x = [&](double t) {
        return area.left() + static_cast<int>((t - time.low) / time.Span() * area.width());
    };
    const int inside = x(first.tcaUnix);
    // The middle of the gap between the two passes, as far from both bands as it can be.
    const int outside = x(first.losUnix + (second.aosUnix - first.losUnix) / 2);
    // Rows between grid lines: the band's colour over the background inside, the background outside.
    int nShaded = 0, nRows = 0;
    // A row counts if the band's column differs from the gap's, and the gap's pixel equals its
    // left neighbour, which rules out a vertical line there.
    for (int y = area.top() + 2; y < area.bottom() - 2; y += 7, ++nRows)
        nShaded += plot.pixelColor(inside, y) != plot.pixelColor(outside, y) &&
                   plot.pixelColor(outside, y) == plot.pixelColor(outside - 1, y);
    // A row that falls on a horizontal grid line may show the same colour in both columns, so a
    // quarter may miss: of 60 rows, 46 must be shaded.
    EXPECT_GT(nShaded, nRows * 3 / 4) << nShaded << " of " << nRows;
}
