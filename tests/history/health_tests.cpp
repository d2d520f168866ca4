// The health panel: each quantity in the colour of its limits, and since when.
#include "health_panel.h"
#include "log_clock.h"
#include "log_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace nobrel::history;
using nobrel::test::DistinctRecord;

namespace {

// Drives a HealthPanel through a TelemetryHistory and reads the result back from the cells of its
// tree widgets. A test appends records to m_history, and the panel that was given its address
// picks them up without any further call. Column 0 of a row holds the label, column 1 the value
// and column 2 the time since which the level has held. Other tests change the limits, the
// palette, the style sheet or the link rows, and the cells must follow. One test needs no history
// and checks the colours by arithmetic.
class HealthPanelTest : public ::testing::Test {
protected:
    // Each call adds a sample one minute after the one before, so sample n lies at kStart + 60 *
    // n: the third call stamps 1790000120. Fields without a parameter here come from
    // DistinctRecord(0).
    void Append(std::int32_t nMainVoltage, std::int8_t chBattery1Temp, const char* uptime = "012:04:33:51")
    {
        TelemetryRecord r = DistinctRecord(0);
        r.nMainVoltage = nMainVoltage;
        r.chBattery1Temp = chBattery1Temp;
        m_history.AppendRecord(r, kStart + 60 * m_nAppended++, 0, uptime);
    }
    // Takes the expected text from the time the history holds, so sample n, counted from 0, must
    // have been appended first.
    QString Since(int n) const { return IsoUtc(m_history.Samples().Time(static_cast<std::size_t>(n))); }
    static QColor Background(const HealthPanel& panel, int q, int column = 1)
    {
        return panel.List()->topLevelItem(q)->background(column).color();
    }
    static QString Text(const HealthPanel& panel, int q, int column)
    {
        return panel.List()->topLevelItem(q)->text(column);
    }

    static constexpr std::time_t kStart = 1'790'000'000;
    TelemetryHistory m_history;
    int m_nAppended = 0;
};

} // namespace

// Takes the main voltage through green, amber, amber and red. Column 2 must move when the level
// changes, not when the value does.
TEST_F(HealthPanelTest, ColoursTheLatestValuesAndDatesTheirLastChange)
{
    HealthPanel panel(&m_history, DefaultLimits());
    ASSERT_EQ(panel.List()->topLevelItemCount(), kQuantityCount);
    EXPECT_EQ(Text(panel, kMainVoltage, 0), "Main Voltage");
    EXPECT_EQ(Text(panel, kMainVoltage, 1), "-");
    // The style is tested and not the colour, because a brush that paints nothing still returns a
    // colour.
    EXPECT_EQ(panel.List()->topLevelItem(kMainVoltage)->background(1).style(), Qt::NoBrush);

    Append(7421, 20);
    EXPECT_EQ(Text(panel, kMainVoltage, 1), "7421 mV");
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Green));
    EXPECT_EQ(Text(panel, kMainVoltage, 2), Since(0));

    Append(6800, 20); // amber
    Append(6750, 20); // still amber: the time stays
    EXPECT_EQ(Text(panel, kMainVoltage, 1), "6750 mV");
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Amber));
    EXPECT_EQ(Background(panel, kMainVoltage, 0), HealthPanel::Colour(Level::Amber));
    // Amber began with sample 1 at kStart + 60. Sample 2 at kStart + 120 changed 6800 to 6750 but
    // not the level.
    EXPECT_EQ(Text(panel, kMainVoltage, 2), Since(1));
    // Levels are kept per quantity: the battery stayed at 20 throughout, so it is still green
    // since sample 0.
    EXPECT_EQ(Background(panel, kBattery1Temp), HealthPanel::Colour(Level::Green));
    EXPECT_EQ(Text(panel, kBattery1Temp, 2), Since(0));

    // Both quantities turn red in one sample. An uptime text without a time in it gives a dash and
    // an unknown level, not a zero.
    Append(6500, 46, "Uptime is <unknown>");
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Red));
    EXPECT_EQ(Background(panel, kBattery1Temp), HealthPanel::Colour(Level::Red));
    EXPECT_EQ(Text(panel, kMainVoltage, 2), Since(3));
    EXPECT_EQ(Text(panel, kUptime, 1), "-");
    EXPECT_EQ(panel.State(kUptime).level, Level::Unknown);
    // The checks above compare with Colour itself and would pass if it gave one colour for every
    // level. These two keep neighbouring levels apart.
    EXPECT_NE(HealthPanel::Colour(Level::Green), HealthPanel::Colour(Level::Amber));
    EXPECT_NE(HealthPanel::Colour(Level::Amber), HealthPanel::Colour(Level::Red));
}

TEST_F(HealthPanelTest, NewLimitsRecolourFromTheSamplesHeld)
{
    // Both samples go in before the panel exists, so it must read what the history already holds
    // while it is built.
    Append(7421, 20);
    Append(7500, 20);
    HealthPanel panel(&m_history, DefaultLimits());
    // The second sample lies at kStart + 60, one second before this fixed clock. With the real
    // time, the age of the samples would depend on the day the test runs.
    panel.SetClock([] { return kStart + 61; }); // just after the samples: live
    EXPECT_EQ(Text(panel, kMainVoltage, 2), Since(0));

    LimitsTable limits = DefaultLimits();
    // 7450 falls between the two samples: 7421 stays green and 7500 turns amber. The start moves
    // from sample 0 to sample 1, which can be found only by judging the held samples again under
    // the new limits.
    limits[kMainVoltage].warnHigh = 7450;
    panel.SetLimits(limits);
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Amber));
    EXPECT_EQ(Text(panel, kMainVoltage, 2), Since(1));

    // Emptying the history reaches the panel too: the level falls back to unknown and the old time
    // is blanked.
    m_history.Clear();
    EXPECT_EQ(panel.State(kMainVoltage).level, Level::Unknown);
    EXPECT_EQ(Text(panel, kMainVoltage, 2), "");
}

// A value no sensor can give is marked suspect, not coloured as an alarm,
// and the next plausible one takes its colour again.
TEST_F(HealthPanelTest, ValuesOutsideThePlausibleRangeAreSuspectNotAlarms)
{
    HealthPanel panel(&m_history, DefaultLimits());
    Append(7421, 20);
    // 98 is also above 46, which is red further down, so the plausible range has to win over the
    // alarm limits.
    Append(7421, 98); // beside 20 degC elsewhere: noise, not a fire
    EXPECT_EQ(panel.State(kBattery1Temp).level, Level::Suspect);
    EXPECT_EQ(Text(panel, kBattery1Temp, 1), "98 \u00b0C (suspect)");
    EXPECT_EQ(Background(panel, kBattery1Temp), HealthPanel::Colour(Level::Suspect));
    // Turning suspect counts as a change of level and starts a new time.
    EXPECT_EQ(Text(panel, kBattery1Temp, 2), Since(1));
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Green));
    for (Level level : {Level::Green, Level::Amber, Level::Red})
        EXPECT_NE(HealthPanel::Colour(Level::Suspect), HealthPanel::Colour(level));
    // 46 is plausible but past the alarm limit, so the row goes from suspect straight to red and
    // loses the suffix.
    Append(7421, 46);
    EXPECT_EQ(Background(panel, kBattery1Temp), HealthPanel::Colour(Level::Red));
    EXPECT_EQ(Text(panel, kBattery1Temp, 1), "46 \u00b0C");
}

TEST_F(HealthPanelTest, TheLinkSectionShowsTheRowsItIsGiven)
{
    HealthPanel panel(&m_history, DefaultLimits());
    // isHidden looks at the widget's own hidden flag, so it works although the panel is never
    // shown; isVisible would be false throughout.
    EXPECT_TRUE(panel.LinkList()->isHidden());
    panel.SetLinkRows({{"Port", "/dev/ttyUSB0"}, {"State", "open"}, {"Stray bytes", "3"}});
    ASSERT_EQ(panel.LinkList()->topLevelItemCount(), 3);
    EXPECT_FALSE(panel.LinkList()->isHidden());
    EXPECT_EQ(panel.LinkList()->topLevelItem(2)->text(0), "Stray bytes");
    EXPECT_EQ(panel.LinkList()->topLevelItem(2)->text(1), "3");
    // Two rows after three: the list is replaced, so no row of the first call may remain.
    panel.SetLinkRows({{"Port", "/dev/ttyUSB0"}, {"State", "waiting for the device since 03:14:05 UTC"}});
    ASSERT_EQ(panel.LinkList()->topLevelItemCount(), 2);
    EXPECT_EQ(panel.LinkList()->topLevelItem(1)->text(1), "waiting for the device since 03:14:05 UTC");
    panel.SetLinkRows({});
    EXPECT_TRUE(panel.LinkList()->isHidden());
}

namespace {

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& c)
{
    // Undoes the sRGB curve for a channel from 0 to 1, a straight line near black and a power
    // above it. The weights below add up to 1, so black gives 0 and white 1.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, as the lighter colour goes on top. The result runs
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white, and the 0.05 keeps the divisor
// above zero.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Roles not set here keep the application's defaults. setColor without a group covers active,
// inactive and disabled widgets alike.
QPalette DarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(0x24, 0x27, 0x2c));
    palette.setColor(QPalette::Window, QColor(0x2c, 0x30, 0x36));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    return palette;
}

} // namespace

// Every level reads on a light and on a dark desktop (WCAG AA: 4.5 to 1 for
// text) and keeps the hue that gives it its meaning.
TEST(HealthColours, TextContrastAndHueOnLightAndDarkDesktops)
{
    const struct {
        Level level;
        const char* name;
        int hueLow, hueHigh; // degrees, the red band wrapping past 360
    } rows[] = {
        {Level::Green, "green", 100, 160},
        {Level::Amber, "amber", 35, 50},
        {Level::Red, "red", 350, 370},
        {Level::Suspect, "suspect (lilac)", 250, 290},
    };
    for (const auto& row : rows)
        for (bool bDark : {false, true}) {
            const QColor back = HealthPanel::Colour(row.level, bDark);
            const QColor text = HealthPanel::TextColour(row.level, bDark);
            EXPECT_GE(Contrast(back, text), 4.5) << row.name << (bDark ? " dark" : " light");
            int hue = back.hslHue();
            // Brings a red just past 0 into the band that runs over 360: hue 5 becomes 365 and
            // lies within 350 to 370, while 355 is left alone. In the green band a hue of 90
            // becomes 450 and still fails, now against the upper end.
            if (hue < row.hueLow)
                hue += 360;
            EXPECT_GE(hue, row.hueLow) << row.name << (bDark ? " dark" : " light");
            EXPECT_LE(hue, row.hueHigh) << row.name << (bDark ? " dark" : " light");
            // A dark desktop's levels are darker than its text, a light one's lighter.
            EXPECT_EQ(Luminance(back) < Luminance(text), bDark) << row.name;
        }
}

TEST_F(HealthPanelTest, ADarkPaletteTakesTheDarkColoursAndBackAgain)
{
    HealthPanel panel(&m_history, DefaultLimits());
    Append(7421, 20);
    auto foreground = [&](int q) { return panel.List()->topLevelItem(q)->foreground(1).color(); };
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Green, false));
    EXPECT_EQ(foreground(kMainVoltage), HealthPanel::TextColour(Level::Green, false));
    // No sample arrives between this change and the checks, so the panel must recolour its rows on
    // the palette change itself.
    panel.setPalette(DarkPalette());
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Green, true));
    EXPECT_EQ(foreground(kMainVoltage), HealthPanel::TextColour(Level::Green, true));
    Append(6500, 20); // new values under the dark palette stay dark
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Red, true));
    // A default palette sets no roles of its own, so the panel goes back to the colours it
    // inherits.
    panel.setPalette(QPalette());
    EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Red, false));
}

// The style sheet that ships for a dark look makes the panel take its dark colours.
TEST_F(HealthPanelTest, TheShippedDarkStyleSheetGivesTheDarkLook)
{
    // NOBREL_DARK_QSS must be a string literal, as QStringLiteral takes nothing else. If the file
    // cannot be opened, the test ends before the application has been changed.
    QFile qss(QStringLiteral(NOBREL_DARK_QSS));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    {
        // The inner scope destroys the panel before the style sheet is taken away again.
        HealthPanel panel(&m_history, DefaultLimits());
        Append(7421, 20);
        // Qt applies a style sheet's palette when a widget is polished, normally on its first
        // show. This panel is never shown, so both it and its list are polished by hand before
        // their palettes are read.
        panel.ensurePolished();
        panel.List()->ensurePolished();
        EXPECT_TRUE(HealthPanel::IsDark(panel.palette()));
        EXPECT_TRUE(HealthPanel::IsDark(panel.List()->palette()));
        EXPECT_EQ(Background(panel, kMainVoltage), HealthPanel::Colour(Level::Green, true));
    }
    // The style sheet belongs to the application object that the tests share. Left in place, it
    // would darken the panels of later tests that expect light colours.
    qApp->setStyleSheet(QString());
}
