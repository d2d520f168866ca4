// The graph window over real widgets: a file's series, live growth, zoom, the
// shaded ranges, PNG and CSV.
#include "graph_window.h"
#include "log_fixture.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;
using nobrel::test::LocalTime;
using nobrel::test::LogFolder;

namespace {

class GraphWindowTest : public ::testing::Test {
protected:
    // A header, five lines a minute apart, one damaged line and a cut-off last line.
    QString WriteLog()
    {
        std::string text = kTelemetryLogHeader;
        for (int i = 0; i < 5; ++i) {
            text += FormatTelemetryLogLine(DistinctRecord(i), CTime(m_start.GetTime() + 60 * i), 6, "012:04:33:51",
                                           "N0CALL")
                        .str();
            if (i == 2)
                text += "3, 14, 2026, 16, x\n";
        }
        text += "3, 14, 2026, 16, 9, 9, 74";
        return m_folder.Write("pass.tlm", text);
    }
    void AppendLive(int seed)
    {
        m_live.AppendRecord(DistinctRecord(seed), m_start.GetTime() + seed, 0, "012:04:33:51", "N0CALL");
    }
    static QDateTimeAxis* TimeAxis(GraphWindow& w)
    {
        return qobject_cast<QDateTimeAxis*>(w.Chart()->axes(Qt::Horizontal).front());
    }
    static QValueAxis* ValueAxis(GraphWindow& w)
    {
        return qobject_cast<QValueAxis*>(w.Chart()->axes(Qt::Vertical).front());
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
    EXPECT_FALSE(w.IsLive());
    EXPECT_EQ(w.StatusText(), "pass.tlm: 5 samples, 2 lines skipped (the first is line 5)");

    w.SetTicked(kBattery1Temp, true);
    EXPECT_EQ(w.Ticked(), (std::vector<int>{kMainVoltage, kBattery1Temp}));
    ASSERT_TRUE(w.Series(kMainVoltage) && w.Series(kBattery1Temp));
    EXPECT_EQ(w.Series(kPlusX), nullptr);
    QLineSeries* voltage = w.Series(kMainVoltage);
    ASSERT_EQ(voltage->count(), 5);
    EXPECT_EQ(w.Series(kBattery1Temp)->count(), 5);
    EXPECT_EQ(voltage->at(4).y(), 7404);
    // 10:04 local with offset 6 is 16:04 UTC, on one time axis for both.
    EXPECT_EQ(voltage->at(4).x(), ChartTime(QDateTime(QDate(2026, 3, 14), QTime(16, 4), Qt::UTC)));
    EXPECT_TRUE(w.Bands().empty());
    EXPECT_EQ(w.Chart()->series().size(), 2);

    // One time axis; a value axis per unit, each taking in its points.
    QLineSeries* temperature = w.Series(kBattery1Temp);
    EXPECT_EQ(temperature->attachedAxes().front(), voltage->attachedAxes().front());
    EXPECT_LE(TimeAxis(w)->min().toMSecsSinceEpoch(), voltage->at(0).x());
    EXPECT_GE(TimeAxis(w)->max().toMSecsSinceEpoch(), voltage->at(4).x());
    auto* voltageAxis = qobject_cast<QValueAxis*>(voltage->attachedAxes().back());
    auto* temperatureAxis = qobject_cast<QValueAxis*>(temperature->attachedAxes().back());
    ASSERT_TRUE(voltageAxis && temperatureAxis);
    EXPECT_NE(voltageAxis, temperatureAxis);
    EXPECT_LE(voltageAxis->min(), 7400);
    EXPECT_GE(voltageAxis->max(), 7404);
    EXPECT_GT(voltageAxis->min(), 7000);
    EXPECT_LE(temperatureAxis->min(), -10);
    EXPECT_GE(temperatureAxis->max(), -6);
    EXPECT_LT(temperatureAxis->max(), 0);

    w.SetTicked(kBattery2Temp, true);
    EXPECT_EQ(w.Chart()->axes(Qt::Vertical).size(), 2);
    EXPECT_EQ(w.Series(kBattery2Temp)->attachedAxes().back(), w.Series(kBattery1Temp)->attachedAxes().back());
}

TEST_F(GraphWindowTest, OneQuantityShowsItsRangesShaded)
{
    GraphWindow w(&m_live, DefaultLimits());
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    ASSERT_EQ(w.Bands().size(), 5u); // red, amber, green, amber, red
    EXPECT_EQ(w.Chart()->series().size(), 6);
    // The green band is the warning range, drawn across the whole time axis.
    const QAreaSeries* green = w.Bands()[2];
    EXPECT_EQ(green->lowerSeries()->at(0).y(), 7000);
    EXPECT_EQ(green->upperSeries()->at(0).y(), 8300);
    EXPECT_EQ(green->upperSeries()->at(0).x(), TimeAxis(w)->min().toMSecsSinceEpoch());
    EXPECT_EQ(green->upperSeries()->at(1).x(), TimeAxis(w)->max().toMSecsSinceEpoch());
    // The axis shows the alarm bounds with the data.
    EXPECT_LT(ValueAxis(w)->min(), 6600);
    EXPECT_GT(ValueAxis(w)->max(), 8500);

    w.SetTicked(kMainVoltage, false);
    w.SetTicked(kPanelState, true); // no limits: nothing to shade
    EXPECT_TRUE(w.Bands().empty());
}

TEST_F(GraphWindowTest, LiveSamplesArrivePastTheCapAndAreKeptApartFromAFile)
{
    GraphWindow w(&m_live, DefaultLimits());
    EXPECT_TRUE(w.IsLive());
    for (int i = 0; i < 5; ++i)
        AppendLive(i);
    ASSERT_EQ(w.Series(kMainVoltage)->count(), 3);
    EXPECT_EQ(w.Series(kMainVoltage)->at(0).y(), 7402);
    EXPECT_EQ(w.Series(kMainVoltage)->at(2).y(), 7404);
    EXPECT_EQ(w.StatusText(), "Live: 3 samples");

    ASSERT_TRUE(w.OpenLog(WriteLog()));
    AppendLive(5);
    EXPECT_EQ(w.Series(kMainVoltage)->count(), 5);
    EXPECT_EQ(w.Series(kMainVoltage)->at(4).y(), 7404);

    w.ShowLive();
    ASSERT_EQ(w.Series(kMainVoltage)->count(), 3);
    EXPECT_EQ(w.Series(kMainVoltage)->at(2).y(), 7405);

    EXPECT_FALSE(w.OpenLog(m_folder.Path("absent.tlm")));
    EXPECT_TRUE(w.IsLive());
    EXPECT_TRUE(w.StatusText().startsWith("Cannot read"));
}

TEST_F(GraphWindowTest, AZoomHoldsTheViewUntilReset)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.IsFollowing());
    AppendLive(0);
    AppendLive(1);
    EXPECT_TRUE(w.IsFollowing());
    const QDateTime before = TimeAxis(w)->max();
    EXPECT_GE(before.toMSecsSinceEpoch(), w.Series(kMainVoltage)->at(1).x());

    QTest::keyClick(w.View(), Qt::Key_Plus);
    EXPECT_FALSE(w.IsFollowing());
    const QDateTime zoomed = TimeAxis(w)->max();
    EXPECT_LT(zoomed, before);
    QTest::keyClick(w.View(), Qt::Key_Right);
    EXPECT_GT(TimeAxis(w)->max(), zoomed);

    const QDateTime panned = TimeAxis(w)->max();
    AppendLive(2);
    EXPECT_EQ(TimeAxis(w)->max(), panned);

    w.ResetZoom();
    EXPECT_TRUE(w.IsFollowing());
    EXPECT_GE(TimeAxis(w)->max().toMSecsSinceEpoch(), w.Series(kMainVoltage)->at(2).x());
}

TEST_F(GraphWindowTest, SavesThePlotAndTheTickedSeries)
{
    GraphWindow w(&m_live, DefaultLimits());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.OpenLog(WriteLog()));
    w.SetTicked(kPlusY, true);

    const QString png = m_folder.Path("plot.png");
    ASSERT_TRUE(w.SavePng(png));
    const QImage image(png);
    EXPECT_EQ(image.size(), w.View()->size());

    const QString csv = m_folder.Path("plot.csv");
    ASSERT_TRUE(w.ExportCsv(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\n');
    ASSERT_EQ(rows.size(), 7); // header, five rows, the empty piece after the last line end
    EXPECT_EQ(rows[0], "UTC,Main Voltage,+Y");
    EXPECT_EQ(rows[1], "2026-03-14T16:00:00Z,7400,42");
    EXPECT_EQ(rows[5], "2026-03-14T16:04:00Z,7404,46");
    EXPECT_FALSE(w.SavePng(m_folder.Path("no-such-folder/plot.png")));
}
