// The graph window over real widgets: a file read in the background, live
// growth, zoom and pan, the shaded ranges, PNG and CSV, and noise at every
// value a field can take.
#include "graph_window.h"
#include "log_clock.h"
#include "log_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;
using nobrel::test::LocalTime;
using nobrel::test::LogFolder;

namespace {

double Utc(int hour, int minute)
{
    return static_cast<double>(QDateTime(QDate(2026, 3, 14), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

std::vector<QPointF> Points(const std::vector<Polyline>& lines)
{
    std::vector<QPointF> points;
    for (const Polyline& line : lines)
        points.insert(points.end(), line.begin(), line.end());
    return points;
}

bool WaitForJob(GraphWindow& w)
{
    return QTest::qWaitFor([&] { return !w.IsBusy(); }, 60000);
}

class GraphWindowTest : public ::testing::Test {
protected:
    // A header, five lines a minute apart with a damaged line after the third, then
    // those five again nRepeats - 1 times, and a cut-off last line.
    QString WriteLog(int nRepeats = 1)
    {
        std::string lines[5];
        for (int i = 0; i < 5; ++i)
            lines[i] = FormatTelemetryLogLine(DistinctRecord(i), CTime(m_start.GetTime() + 60 * i), 6, "012:04:33:51",
                                              "N0CALL")
                           .str();
        std::string text = kTelemetryLogHeader;
        for (int i = 0; i < nRepeats * 5; ++i) {
            text += lines[i % 5];
            if (i == 2)
                text += "3, 14, 2026, 16, x\n";
        }
        text += "3, 14, 2026, 16, 9, 9, 74";
        return m_folder.Write("pass.tlm", text);
    }
    void AppendLive(int seed)
    {
        m_live.AppendRecord(DistinctRecord(seed), m_start.GetTime() + seed, 0, "012:04:33:51");
    }
    static std::vector<double> Values(GraphWindow& w, int q)
    {
        std::vector<double> v;
        for (const QPointF& p : Points(w.Plot()->Trace(q)))
            v.push_back(p.y());
        return v;
    }

    const CTime m_start = LocalTime(2026, 3, 14, 10, 0, 0);
    LogFolder m_folder;
    TelemetryHistory m_live{3};
};

} // namespace

TEST_F(GraphWindowTest, ShowsTheTickedQuantitiesOfAnOpenedLog)
{
    GraphWindow w(&m_live, DefaultLimits());
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_TRUE(WaitForJob(w));
    EXPECT_FALSE(w.IsLive());
    EXPECT_EQ(w.StatusText(), "pass.tlm: 5 samples, 2 lines skipped (the first is line 5)");

    w.SetTicked(kBattery1Temp, true);
    EXPECT_EQ(w.Ticked(), (std::vector<int>{kMainVoltage, kBattery1Temp}));
    EXPECT_TRUE(w.Plot()->Trace(kPlusX).empty());
    const std::vector<QPointF> voltage = Points(w.Plot()->Trace(kMainVoltage));
    ASSERT_EQ(voltage.size(), 5u);
    EXPECT_EQ(Values(w, kMainVoltage), (std::vector<double>{7400, 7401, 7402, 7403, 7404}));
    EXPECT_EQ(Values(w, kBattery1Temp), (std::vector<double>{-10, -9, -8, -7, -6}));
    // 10:04 local with offset 6 is 16:04 UTC, on one time axis for both.
    EXPECT_EQ(voltage[4].x(), Utc(16, 4));

    // One time axis taking in every point; a value axis per unit, each taking in its points.
    const Range time = w.Plot()->TimeRange();
    EXPECT_LE(time.low, Utc(16, 0));
    EXPECT_GE(time.high, Utc(16, 4));
    ASSERT_EQ(w.Plot()->AxisCount(), 2u);
    const Range volts = w.Plot()->ValueRange(0);
    const Range degrees = w.Plot()->ValueRange(1);
    EXPECT_LE(volts.low, 7400);
    EXPECT_GE(volts.high, 7404);
    EXPECT_GT(volts.low, 1000); // not the degrees
    EXPECT_LE(degrees.low, -10);
    EXPECT_GE(degrees.high, -6);
    EXPECT_LT(degrees.high, 1000); // nor the volts

    w.SetTicked(kBattery2Temp, true);
    EXPECT_EQ(w.Plot()->AxisCount(), 2u);
    EXPECT_EQ(w.Plot()->Lines().back().nAxis, 1u);
}

// Noise that frames correctly: the value axis is not scaled to what no sensor
// can give, whether the samples are live or from a log; the value is marked.
TEST_F(GraphWindowTest, SuspectValuesAreMarkedAndNeverScaledTo)
{
    TelemetryHistory live(100);
    live.SetPlausible(PlausibleOf(DefaultLimits()));
    TelemetryRecord r = DistinctRecord(0);
    for (int i = 0; i < 20; ++i) {
        r.nMainCurrent = i == 10 ? 329206 : 300 + i;
        live.AppendRecord(r, m_start.GetTime() + 60 * i, 0, "012:04:33:51");
    }
    GraphWindow w(&live, DefaultLimits());
    w.SetTicked(kMainVoltage, false);
    w.SetTicked(kMainCurrent, true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const Range axis = w.Plot()->ValueRange(0);
    EXPECT_LT(axis.high, 1300); // the alarm bound and the data, nothing near 329206
    EXPECT_GT(axis.high, 319);
    const std::vector<QPointF> marks = w.Plot()->SuspectMarks(kMainCurrent);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].y(), 329206);
    // Drawn at the top edge of the plot, in the line's colour.
    const QImage plot = w.Plot()->grab().toImage();
    const QRect area = w.Plot()->PlotArea();
    const int x = area.left() + static_cast<int>((marks[0].x() - w.Plot()->TimeRange().low) /
                                                 w.Plot()->TimeRange().Span() * area.width());
    bool marked = false;
    for (int y = area.top(); y < area.top() + 10; ++y)
        for (int dx = -3; dx <= 3; ++dx)
            marked |= plot.pixelColor(x + dx, y).blue() > 150 && plot.pixelColor(x + dx, y).red() < 120;
    EXPECT_TRUE(marked);

    // Stricter limits reach a log's samples too.
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_TRUE(WaitForJob(w));
    EXPECT_TRUE(w.Plot()->SuspectMarks(kMainCurrent).empty());
    LimitsTable strict = DefaultLimits();
    strict[kMainCurrent].alarmHigh.reset();
    strict[kMainCurrent].warnHigh.reset();
    strict[kMainCurrent].plausibleHigh = 302; // 300..304 in the log: two are above it
    w.SetLimits(strict);
    EXPECT_EQ(w.Plot()->SuspectMarks(kMainCurrent).size(), 2u);
    EXPECT_LT(w.Plot()->ValueRange(0).high, 303);
}

TEST_F(GraphWindowTest, OneQuantityShowsItsRangesShaded)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_TRUE(WaitForJob(w));
    const std::vector<Band> bands = w.Bands(kMainVoltage);
    ASSERT_EQ(bands.size(), 5u); // red, amber, green, amber, red
    EXPECT_EQ(bands[2].low, 7000);
    EXPECT_EQ(bands[2].high, 8300);
    EXPECT_EQ(bands[2].level, Level::Green);
    // The axis shows the alarm bounds with the data.
    const Range volts = w.Plot()->ValueRange(0);
    EXPECT_LT(volts.low, 6600);
    EXPECT_GT(volts.high, 8500);
    // Drawn: green in the warning range, red above the alarm bound.
    const QImage plot = w.Plot()->grab().toImage();
    const QRect area = w.Plot()->PlotArea();
    auto pixelAt = [&](double v) {
        const int y = area.top() + static_cast<int>((volts.high - v) / volts.Span() * area.height());
        return plot.pixelColor(area.left() + 3, y);
    };
    EXPECT_GT(pixelAt(7700).green(), pixelAt(7700).red());
    EXPECT_GT(pixelAt(8550).red(), pixelAt(8550).green());

    w.SetTicked(kMainVoltage, false);
    w.SetTicked(kPanelState, true); // no limits: nothing to shade
    EXPECT_TRUE(w.Bands(kPanelState).empty());
    EXPECT_TRUE(w.Bands(kMainVoltage).empty()); // not ticked
}

// Among several lines each keeps its bands, faint in its own colour, on its
// own axis, which is drawn in its colour and named by its unit (or, without
// one, by its quantities).
TEST_F(GraphWindowTest, SeveralQuantitiesKeepTheirBandsAndColourTheirAxes)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_TRUE(WaitForJob(w));
    w.SetTicked(kMinusY, true);
    w.SetTicked(kBattery1Temp, true);
    EXPECT_EQ(w.Plot()->AxisTitles(), (std::vector<QString>{"mV", "-Y", QString::fromUtf8("\u00b0C")}));
    EXPECT_EQ(w.Bands(kMainVoltage).size(), 5u);
    ASSERT_FALSE(w.Bands(kBattery1Temp).empty());
    EXPECT_TRUE(w.Bands(kMinusY).empty());
    for (const Band& band : w.Bands(kBattery1Temp))
        for (double edge : {band.low, band.high})
            if (std::isfinite(edge) && std::abs(edge) < 1e300) {
                EXPECT_LE(w.Plot()->ValueRange(2).low, edge);
                EXPECT_GE(w.Plot()->ValueRange(2).high, edge);
            }
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(w.Plot()->AxisColour(i), PlotView::LineColour(i)) << i;

    // Above the voltage's alarm bound: its own blue now, faint, where alone it was red.
    w.SetTicked(kBattery1Temp, false);
    const Range volts = w.Plot()->ValueRange(0);
    const QImage plot = w.Plot()->grab().toImage();
    const QRect area = w.Plot()->PlotArea();
    const int y = area.top() + static_cast<int>((volts.high - 8550) / volts.Span() * area.height());
    const QColor shade = plot.pixelColor(area.left() + 3, y);
    EXPECT_GT(shade.blue(), shade.red()) << shade.name().toStdString();
    EXPECT_LT(shade.blue() - shade.red(), 80) << shade.name().toStdString(); // faint
    const QColor axis = plot.pixelColor(area.left(), area.center().y());
    EXPECT_EQ(axis, PlotView::LineColour(0)) << axis.name().toStdString();

    w.SetTicked(kMinusX, true); // a second line without a unit shares the axis and its title
    EXPECT_EQ(w.Plot()->AxisTitles()[1], "-X, -Y");
    EXPECT_EQ(w.Plot()->AxisColour(1), w.Plot()->palette().color(QPalette::Text));
}

// On a dark palette each box stands out from the list's base, ticked or not,
// and a ticked one shows more of the text colour than an empty one.
TEST_F(GraphWindowTest, CheckBoxesFollowADarkPalette)
{
    GraphWindow w(&m_live, DefaultLimits());
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x23, 0x26, 0x29));
    dark.setColor(QPalette::Base, QColor(0x1b, 0x1d, 0x20));
    dark.setColor(QPalette::Button, QColor(0x23, 0x26, 0x29));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        dark.setColor(role, QColor(0xe6, 0xe6, 0xe6));
    w.setPalette(dark);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* list = w.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const QImage shot = list->viewport()->grab().toImage();
    const double scale = shot.devicePixelRatio();
    auto lightPixels = [&](int q) {
        const QRect row = list->visualItemRect(list->item(q));
        int n = 0;
        for (int y = static_cast<int>(row.top() * scale); y < static_cast<int>((row.bottom() + 1) * scale); ++y)
            for (int x = 0; x < static_cast<int>((row.left() + row.height() + 4) * scale); ++x)
                n += shot.pixelColor(x, y).lightness() > 150 ? 1 : 0;
        return n;
    };
    ASSERT_EQ(list->item(kMainVoltage)->checkState(), Qt::Checked);
    const int empty = lightPixels(kMainCurrent);
    EXPECT_GT(empty, 12);                            // the box's edges
    EXPECT_GT(lightPixels(kMainVoltage), empty + 4); // and the tick
}

TEST_F(GraphWindowTest, LiveSamplesArrivePastTheCapAndAreKeptApartFromAFile)
{
    GraphWindow w(&m_live, DefaultLimits());
    EXPECT_TRUE(w.IsLive());
    for (int i = 0; i < 5; ++i)
        AppendLive(i);
    EXPECT_EQ(Values(w, kMainVoltage), (std::vector<double>{7402, 7403, 7404}));
    EXPECT_EQ(w.StatusText(), "Live: 3 samples");
    EXPECT_GE(w.Plot()->TimeRange().high, static_cast<double>(m_live.Samples().Time(2)));

    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_TRUE(WaitForJob(w));
    AppendLive(5);
    EXPECT_EQ(Values(w, kMainVoltage).size(), 5u);
    EXPECT_EQ(Values(w, kMainVoltage).back(), 7404);

    w.ShowLive();
    EXPECT_EQ(Values(w, kMainVoltage), (std::vector<double>{7403, 7404, 7405}));

    EXPECT_FALSE(w.OpenLog(m_folder.Path("absent.tlm")));
    EXPECT_TRUE(w.IsLive());
    EXPECT_TRUE(w.StatusText().startsWith("Cannot read"));
}

TEST_F(GraphWindowTest, AReadCanBeCancelledAndTheViewStaysAsItWas)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    AppendLive(0);
    const QString big = WriteLog(20'000);
    ASSERT_TRUE(w.OpenLog(big));
    EXPECT_TRUE(w.IsBusy());
    EXPECT_TRUE(w.Progress()->isVisible());
    EXPECT_TRUE(w.StatusText().startsWith("Reading "));
    EXPECT_FALSE(w.OpenLog(big)); // one at a time
    w.Cancel();
    ASSERT_TRUE(WaitForJob(w));
    EXPECT_TRUE(w.IsLive());
    EXPECT_FALSE(w.Progress()->isVisible());
    EXPECT_TRUE(w.StatusText().endsWith("pass.tlm cancelled")) << w.StatusText().toStdString();
    EXPECT_EQ(Values(w, kMainVoltage), (std::vector<double>{7400}));

    ASSERT_TRUE(w.OpenLog(big));
    ASSERT_TRUE(WaitForJob(w));
    EXPECT_EQ(w.Source().Size(), 100'000u);
    EXPECT_TRUE(w.StatusText().startsWith("pass.tlm: 100000 samples, 2 lines skipped"));
    EXPECT_LE(Points(w.Plot()->Trace(kMainVoltage)).size(), 4u * w.Plot()->PlotArea().width() + 2);
}

TEST_F(GraphWindowTest, AZoomHoldsTheViewUntilReset)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    PlotView* plot = w.Plot();
    EXPECT_TRUE(w.IsFollowing());
    AppendLive(0);
    AppendLive(1);
    EXPECT_TRUE(w.IsFollowing());
    const Range before = plot->TimeRange();
    const double valueSpan = plot->ValueRange(0).Span();
    EXPECT_GE(before.high, static_cast<double>(m_live.Samples().Time(1)));

    QTest::keyClick(plot, Qt::Key_Plus);
    EXPECT_FALSE(w.IsFollowing());
    const Range zoomed = plot->TimeRange();
    EXPECT_LT(zoomed.high, before.high);
    EXPECT_NEAR(plot->ValueRange(0).Span(), valueSpan / 1.25, valueSpan * 0.01); // values zoom too
    QTest::keyClick(plot, Qt::Key_Right);
    EXPECT_GT(plot->TimeRange().high, zoomed.high);

    const Range panned = plot->TimeRange();
    AppendLive(2);
    EXPECT_EQ(plot->TimeRange(), panned);

    // A rectangle dragged over the left half of the plot shows that half.
    const QRect area = plot->PlotArea();
    const Range was = plot->TimeRange();
    QTest::mousePress(plot, Qt::LeftButton, {}, area.topLeft() + QPoint(1, 1));
    QTest::mouseMove(plot, area.center());
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(area.center().x(), area.bottom() - 1));
    EXPECT_NEAR(plot->TimeRange().Span(), was.Span() / 2, was.Span() * 0.02);
    EXPECT_NEAR(plot->TimeRange().low, was.low, was.Span() * 0.02);
    // Ctrl-drag to the right shows earlier times; the wheel zooms in about the cursor.
    const Range dragged = plot->TimeRange();
    QTest::mousePress(plot, Qt::LeftButton, Qt::ControlModifier, area.center());
    QTest::mouseMove(plot, area.center() + QPoint(area.width() / 4, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ControlModifier, area.center() + QPoint(area.width() / 4, 0));
    EXPECT_NEAR(plot->TimeRange().low, dragged.low - dragged.Span() / 4, dragged.Span() * 0.02);
    const Range wheeled = plot->TimeRange();
    QWheelEvent wheel(QPointF(area.center()), plot->mapToGlobal(QPointF(area.center())), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    EXPECT_NEAR(plot->TimeRange().Span(), wheeled.Span() / 1.25, wheeled.Span() * 0.01);

    w.ResetZoom();
    EXPECT_TRUE(w.IsFollowing());
    EXPECT_GE(plot->TimeRange().high, static_cast<double>(m_live.Samples().Back().utc));
}

TEST_F(GraphWindowTest, SavesThePlotAndTheTickedSeries)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_TRUE(WaitForJob(w));
    w.SetTicked(kPlusY, true);

    const QString png = m_folder.Path("plot.png");
    ASSERT_TRUE(w.SavePng(png));
    const QImage image(png);
    EXPECT_EQ(image.size(), w.Plot()->size());

    const QString csv = m_folder.Path("plot.csv");
    ASSERT_TRUE(w.ExportCsv(csv));
    ASSERT_TRUE(WaitForJob(w));
    EXPECT_EQ(w.StatusText(), "5 rows written to " + csv);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\n');
    ASSERT_EQ(rows.size(), 7); // header, five rows, the empty piece after the last line end
    EXPECT_EQ(rows[0], "UTC,Main Voltage (mV),+Y");
    EXPECT_EQ(rows[1], "2026-03-14T16:00:00Z,7400,42");
    EXPECT_EQ(rows[5], "2026-03-14T16:04:00Z,7404,46");
    EXPECT_FALSE(w.SavePng(m_folder.Path("no-such-folder/plot.png")));
    ASSERT_TRUE(w.ExportCsv(m_folder.Path("no-such-folder/plot.csv")));
    ASSERT_TRUE(WaitForJob(w));
    EXPECT_TRUE(w.StatusText().startsWith("Cannot write")) << w.StatusText().toStdString();
}

TEST_F(GraphWindowTest, NoiseAtEveryValueKeepsTheAxesFewAndTheTimeBounded)
{
    // What noise that happens to frame can bring: any 32-bit value, at every update.
    TelemetryHistory live(1000);
    GraphWindow w(&live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int q : {kMainCurrent, kPlusX, kBattery1Temp, kImagesAvailable, kUptime})
        w.SetTicked(q, true);
    std::mt19937 random(7);
    const std::int32_t pick[] = {INT32_MIN, INT32_MAX, 0, 0};
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    auto expectBounded = [&](const char* when) {
        ASSERT_LE(w.Plot()->TimeAxisTicks().at.size(), static_cast<std::size_t>(kMaxTicks)) << when;
        ASSERT_GE(w.Plot()->TimeRange().Span(), kMinTimeSpan) << when;
        ASSERT_LE(std::abs(w.Plot()->TimeRange().low), kMaxTime) << when;
        for (std::size_t a = 0; a < w.Plot()->AxisCount(); ++a) {
            const Range r = w.Plot()->ValueRange(a);
            ASSERT_LE(w.Plot()->ValueAxisTicks(a).at.size(), static_cast<std::size_t>(kMaxTicks)) << when;
            // A range the pixels can be worked out from: finite, not empty.
            ASSERT_TRUE(std::isfinite(r.low) && std::isfinite(r.high) && r.Span() > 0) << when;
        }
    };
    for (int i = 0; i < 300; ++i) {
        TlmSample s;
        s.utc = 1'800'000'000 + i;
        for (auto& v : s.values)
            v = i % 5 == 4 ? any(random) : pick[(i + static_cast<int>(&v - s.values.data())) % 4];
        live.Append(s);
        if (i % 50 == 0) {
            w.Plot()->repaint();
            expectBounded("following");
        }
    }
    EXPECT_EQ(w.Plot()->ValueRange(0).low, BoundedValueRange(w.Plot()->ValueRange(0)).low);
    EXPECT_LE(w.Plot()->ValueRange(0).low, INT32_MIN);
    EXPECT_GE(w.Plot()->ValueRange(0).high, INT32_MAX);
    // As far in and out as the user can go.
    for (double factor : {1e6, 1e-12, 1e12}) {
        for (int k = 0; k < 200; ++k)
            w.Plot()->Zoom(k % 2 ? factor : 1.25);
        w.Plot()->repaint();
        expectBounded("zoomed");
    }
    // A time offset as large as the settings can hold, then back to now.
    TlmSample far;
    far.utc = static_cast<std::int64_t>(INT32_MAX) * 3600;
    live.Append(far);
    w.ResetZoom();
    w.Plot()->repaint();
    expectBounded("a time 245,000 years ahead");
}
