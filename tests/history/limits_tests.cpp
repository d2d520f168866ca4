// Limits: the colour at each edge, the shaded bands, the settings and the dialog.
#include "limits_dialog.h"
#include "profile.h"
#include "quantity_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

#include <cmath>

#include <gtest/gtest.h>

using namespace nobrel::history;

// Each bound is tried on its own value and just past it. The bound itself still belongs to the
// better colour, so 8300 is green and 8300.5 amber, 8500 amber and 8501 red.
TEST(Limits, ABoundIsTheLastValueOnItsGoodSide)
{
    // The fields run in the order alarm low, warning low, warning high, alarm high, then the two
    // plausible bounds, which stay absent when left out.
    const Limits voltage{6600, 7000, 8300, 8500};
    const Limits highOnly{std::nullopt, std::nullopt, 800, 1200};
    // With the alarm and warning bounds equal there is no room for amber: 10 is green and 10.5 is
    // already red.
    const Limits noAmber{0, 0, 10, 10};
    struct Case {
        const Limits* limits;
        double value;
        Level level;
    };
    // NAN needs a level of its own, because its comparison with a bound is false and it would
    // otherwise pass for green.
    const Case cases[] = {
        {&voltage, 6599.5, Level::Red},  {&voltage, 6600, Level::Amber}, {&voltage, 6999, Level::Amber},
        {&voltage, 7000, Level::Green},  {&voltage, 8300, Level::Green}, {&voltage, 8300.5, Level::Amber},
        {&voltage, 8500, Level::Amber},  {&voltage, 8501, Level::Red},   {&voltage, NAN, Level::Unknown},
        {&highOnly, -1e9, Level::Green}, {&highOnly, 800, Level::Green}, {&highOnly, 801, Level::Amber},
        {&highOnly, 1200, Level::Amber}, {&highOnly, 1201, Level::Red},  {&noAmber, -1, Level::Red},
        {&noAmber, 0, Level::Green},     {&noAmber, 10, Level::Green},   {&noAmber, 10.5, Level::Red},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Classify(*c.limits, c.value), c.level) << c.value;
    // An absent bound excludes nothing, so a row without bounds is green however extreme the
    // value.
    EXPECT_EQ(Classify(Limits{}, -1e300), Level::Green);
}

// Bands must join without holes, each starting where the one before ends, and must stop at the
// ends of the range asked for.
TEST(Limits, BandsCoverTheRangeInColourOrder)
{
    struct Expected {
        double low, high;
        Level level;
    };
    // The size check is an ASSERT because the loop indexes both vectors. It leaves only this
    // lambda, so the later calls still run.
    auto expect = [](const std::vector<Band>& bands, const std::vector<Expected>& expected) {
        ASSERT_EQ(bands.size(), expected.size());
        for (std::size_t i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].low, expected[i].low) << i;
            EXPECT_EQ(bands[i].high, expected[i].high) << i;
            EXPECT_EQ(bands[i].level, expected[i].level) << i;
        }
    };
    const Limits voltage{6600, 7000, 8300, 8500};
    expect(Bands(voltage, 6000, 9000), {{6000, 6600, Level::Red},
                                        {6600, 7000, Level::Amber},
                                        {7000, 8300, Level::Green},
                                        {8300, 8500, Level::Amber},
                                        {8500, 9000, Level::Red}});
    // The range starts inside green and ends inside the upper amber, so both bands are cut to it
    // and the other colours give no band at all.
    expect(Bands(voltage, 7100, 8400), {{7100, 8300, Level::Green}, {8300, 8400, Level::Amber}});
    // Equal bounds would make amber bands of zero width; these must be left out, not returned
    // empty.
    expect(Bands(Limits{0, 0, 10, 10}, -5, 15), {{-5, 0, Level::Red}, {0, 10, Level::Green}, {10, 15, Level::Red}});
    const double lo = std::numeric_limits<double>::lowest(), hi = std::numeric_limits<double>::max();
    expect(Bands(Limits{std::nullopt, std::nullopt, 800, 1200}, lo, hi),
           {{lo, 800, Level::Green}, {800, 1200, Level::Amber}, {1200, hi, Level::Red}});
    // The plausible range is no colour: red goes on past it.
    expect(Bands(Limits{std::nullopt, std::nullopt, 800, 1200, 0, 5000}, lo, hi),
           {{lo, 800, Level::Green}, {800, 1200, Level::Amber}, {1200, hi, Level::Red}});
}

// Outside the plausible range a value is suspect instead of in an alarm
// colour; a bound itself is still plausible.
TEST(Limits, WhatNoSensorCanGiveIsSuspect)
{
    const LimitsTable t = DefaultLimits();
    struct Case {
        int q;
        double value;
        Level level;
    };
    // A plausible bound belongs to its range, so a current of 5000 is merely red. A quantity
    // without such bounds, like kCdsBoot, is never suspect, and NAN stays Unknown.
    const Case cases[] = {
        {kMainCurrent, 329206, Level::Suspect},
        {kMainCurrent, 5000, Level::Red},
        {kMainCurrent, -1, Level::Suspect},
        {kMainVoltage, 0, Level::Red},
        {kMainVoltage, 12001, Level::Suspect},
        {kEmpTemp, 98, Level::Suspect},
        {kEmpTemp, 20, Level::Green},
        {kBattery1Temp, 71, Level::Suspect},
        {kBattery2Temp, -40, Level::Red},
        {kPlusZ, 4096, Level::Suspect},
        {kPlusZ, 965, Level::Green},
        {kResetCount, -1, Level::Suspect},
        {kResetCount, 3, Level::Green},
        {kCdsBoot, 255, Level::Green},
        {kMainCurrent, NAN, Level::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HealthOf(t[static_cast<std::size_t>(c.q)], c.value), c.level) << Info(c.q).label << " " << c.value;
        // IsSuspect must agree with HealthOf in every case, including NAN, for which it has to be
        // false.
        EXPECT_EQ(IsSuspect(t[static_cast<std::size_t>(c.q)], c.value), c.level == Level::Suspect);
    }
    EXPECT_EQ(Classify(t[kMainCurrent], 329206), Level::Red); // the colours alone know nothing of it

    const PlausibleTable p = PlausibleOf(t);
    EXPECT_EQ(p[kMainCurrent], (Plausible{0, 5000}));
    EXPECT_EQ(p[kCdsBoot], Plausible{});
    // Bounds that are no whole numbers of 32 bits must still convert: -0.5 comes out as 0, not -1,
    // and 1e20 is held at INT32_MAX, as converting it directly would be undefined.
    LimitsTable fractions = t;
    fractions[kMainVoltage].plausibleLow = -0.5;
    fractions[kMainVoltage].plausibleHigh = 1e20;
    EXPECT_EQ(PlausibleOf(fractions)[kMainVoltage], (Plausible{0, INT32_MAX}));
}

TEST(Limits, DefaultsCoverVoltageCurrentsAndTemperatures)
{
    const LimitsTable t = DefaultLimits();
    EXPECT_EQ(t[kMainVoltage], (Limits{6600, 7000, 8300, 8500, 0, 12000}));
    EXPECT_EQ(Classify(t[kMainVoltage], 7421), Level::Green);
    EXPECT_EQ(Classify(t[kMainCurrent], 1300), Level::Red);
    EXPECT_EQ(Classify(t[kAmpsInBatteries], -900), Level::Amber);
    // The loop relies on the temperature quantities being numbered without a break from
    // kBattery1Temp to kModeLPaTemp; another kind of quantity placed between them would be tested
    // here as a temperature.
    for (int q = kBattery1Temp; q <= kModeLPaTemp; ++q) {
        EXPECT_EQ(Classify(t[static_cast<std::size_t>(q)], 20), Level::Green) << Info(q).label;
        EXPECT_EQ(Classify(t[static_cast<std::size_t>(q)], 90), Level::Red) << Info(q).label;
    }
    // The cold limits differ by sensor: -5 is already a warning for the battery but still green
    // for kEmpTemp, whose warning bound is -20.
    EXPECT_EQ(Classify(t[kBattery1Temp], -5), Level::Amber);
    EXPECT_EQ(Classify(t[kEmpTemp], -5), Level::Green);
    EXPECT_EQ(t[kPanelState], Limits{});
    for (const Limits& l : t)
        EXPECT_TRUE(IsOrdered(l));
}

// Through the program's own profile store and its settings file.
class LimitsSettings : public ::testing::Test {
protected:
    // Settings saved by an earlier test would be read back by Load, so each test starts without
    // the file. The key is set before Path() asks the store for its name.
    void SetUp() override
    {
        m_store.SetRegistryKey("TAVRIK-1");
        QFile::remove(Path());
    }
    QString Path() const { return QString::fromUtf8(m_store.GetFileName().str()); }
    // QFile does not create missing folders, so the path is made first. The file is closed on
    // return, which puts the text on disk before Load reads it.
    void WriteFile(const char* text)
    {
        QDir().mkpath(QFileInfo(Path()).path());
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Only the first slash separates: "Limits/MainVoltage/WarnLow" gives section "Limits" and
    // entry "MainVoltage/WarnLow".
    static std::pair<std::string, std::string> Split(const QString& key)
    {
        const qsizetype slash = key.indexOf('/');
        return {key.left(slash).toStdString(), key.mid(slash + 1).toStdString()};
    }
    // LoadLimits supplies each default as text, and the store hands that text back when the entry
    // is missing. The temporary from toUtf8 lives until the call has finished.
    LimitsTable Load()
    {
        return LoadLimits([this](const QString& key, const QString& fallback) {
            const auto [section, entry] = Split(key);
            return QString::fromUtf8(
                m_store.GetProfileString(section.c_str(), entry.c_str(), fallback.toUtf8().constData()).str());
        });
    }
    void Save(const LimitsTable& table)
    {
        SaveLimits(table, [this](const QString& key, const QString& value) {
            const auto [section, entry] = Split(key);
            m_store.WriteProfileString(section.c_str(), entry.c_str(), value.toUtf8().constData());
        });
    }
    CProfileStore m_store;
};

TEST_F(LimitsSettings, AFreshStoreReadsTheDefaults)
{
    EXPECT_EQ(Load(), DefaultLimits());
}

// An absent bound must be saved as an entry with empty text. If it were simply not written,
// reading would bring the default back.
TEST_F(LimitsSettings, SavedLimitsReadBackIncludingAbsentBounds)
{
    LimitsTable t = DefaultLimits();
    // The braces name four fields, so this also clears the plausible bounds 0 and 12000. The half
    // in 6500.5 shows that fractions survive the text.
    t[kMainVoltage] = {6500.5, std::nullopt, 8200, 8600};
    t[kEmpTemp] = {};
    t[kPanelState] = {0, 0, 1, 1};
    t[kMainCurrent].plausibleHigh = 3000;
    t[kPlusY].plausibleLow.reset();
    Save(t);
    EXPECT_EQ(Load(), t);
    // The key text is fixed here because existing settings files depend on it: under a changed key
    // their values would no longer be found.
    EXPECT_EQ(LimitsKey(kMainVoltage, LimitField::WarnLow), "Limits/MainVoltage/WarnLow");
    EXPECT_EQ(LimitsKey(kMainCurrent, LimitField::PlausibleHigh), "Limits/MainCurrent/PlausibleHigh");
}

TEST_F(LimitsSettings, HandEditedGarbageReadsAsTheDefault)
{
    // The backslash in the file stands for the slash inside the entry name. 1e400 is too large for
    // a double and counts as unreadable, while blanks around 55 do no harm.
    WriteFile("[Limits]\n"
              "MainVoltage\\WarnLow=abc\n"     // not a number: default
              "MainVoltage\\WarnHigh=\n"       // empty: no bound
              "MainVoltage\\AlarmHigh=8,600\n" // a list to the settings: default
              "MainCurrent\\AlarmHigh=1e400\n"
              "AmpsInBatteries\\AlarmLow=nan\n"
              "EmpTemp\\WarnHigh= 55 \n"
              "Battery1Temp\\AlarmLow=50\n"      // above its warning bound: the row's defaults
              "Battery2Temp\\PlausibleHigh=44\n" // below its alarm bound: the row's defaults
              "PlusX\\PlausibleHigh=1023\n"      // a 10-bit converter
              "ResetCount\\PlausibleLow=\n");    // no bound

    const LimitsTable t = Load();
    const LimitsTable d = DefaultLimits();
    // Unreadable text costs only its own field: the low warning bound returns to 7000 while the
    // emptied high one stays absent.
    EXPECT_EQ(t[kMainVoltage], (Limits{6600, 7000, std::nullopt, 8500, 0, 12000}));
    EXPECT_EQ(t[kMainCurrent], d[kMainCurrent]);
    EXPECT_EQ(t[kAmpsInBatteries], d[kAmpsInBatteries]);
    EXPECT_EQ(t[kEmpTemp], (Limits{-30, -20, 55, 70, -60, 90}));
    // Here each number is readable but conflicts with its neighbours, so the whole row falls back,
    // not just the edited field.
    EXPECT_EQ(t[kBattery1Temp], d[kBattery1Temp]);
    EXPECT_EQ(t[kBattery2Temp], d[kBattery2Temp]);
    EXPECT_EQ(t[kPlusX].plausibleHigh, 1023);
    EXPECT_EQ(t[kResetCount], (Limits{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 127}));
}

// accept() is called directly, without showing the dialog. result() starts as Rejected, so a
// refused accept() leaves it there.
TEST(LimitsDialog, EditsAreTakenOnlyWhenEveryRowIsValid)
{
    LimitsDialog dlg(DefaultLimits());
    QTableWidget* table = dlg.Table();
    // Rows are quantity numbers, and the limit fields start at column 2 in the order of Limits, so
    // field 5, the high plausible bound, is in column 7.
    auto cell = [&](int q, int field) { return table->item(q, 2 + field); };
    ASSERT_EQ(table->rowCount(), kQuantityCount);
    EXPECT_EQ(cell(kMainVoltage, 1)->text(), "7000");
    EXPECT_EQ(cell(kMainCurrent, 0)->text(), "");

    cell(kMainVoltage, 1)->setText("seven");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.ErrorText().contains("Main Voltage"));

    cell(kMainVoltage, 1)->setText("8400"); // above the high warning bound
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.ErrorText().contains("rise"));
    // After a refusal nothing is taken over, not even from the rows that were valid.
    EXPECT_EQ(dlg.EditedLimits(), DefaultLimits());

    cell(kMainVoltage, 1)->setText(" 7100 ");
    // Emptying the alarm bound leaves the warning bound as the nearest one, and the plausible
    // bound of 700 below must still be checked against that.
    cell(kMainCurrent, 3)->setText("");
    cell(kPanelState, 2)->setText("1");
    EXPECT_EQ(cell(kMainCurrent, 5)->text(), "5000"); // the plausible range follows the alarm bounds
    cell(kMainCurrent, 5)->setText("700");            // below the warning bound
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.ErrorText().contains("Plausible"));
    cell(kMainCurrent, 5)->setText("3000");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    LimitsTable expected = DefaultLimits();
    expected[kMainVoltage].warnLow = 7100;
    expected[kMainCurrent].alarmHigh.reset();
    expected[kMainCurrent].plausibleHigh = 3000;
    expected[kPanelState].warnHigh = 1;
    EXPECT_EQ(dlg.EditedLimits(), expected);
}
