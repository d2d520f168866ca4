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

TEST(Limits, ABoundIsTheLastValueOnItsGoodSide)
{
    const Limits voltage{6600, 7000, 8300, 8500};
    const Limits highOnly{std::nullopt, std::nullopt, 800, 1200};
    const Limits noAmber{0, 0, 10, 10};
    struct Case {
        const Limits* limits;
        double value;
        Level level;
    };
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
    EXPECT_EQ(Classify(Limits{}, -1e300), Level::Green);
}

TEST(Limits, BandsCoverTheRangeInColourOrder)
{
    struct Expected {
        double low, high;
        Level level;
    };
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
    expect(Bands(voltage, 7100, 8400), {{7100, 8300, Level::Green}, {8300, 8400, Level::Amber}});
    expect(Bands(Limits{0, 0, 10, 10}, -5, 15), {{-5, 0, Level::Red}, {0, 10, Level::Green}, {10, 15, Level::Red}});
    const double lo = std::numeric_limits<double>::lowest(), hi = std::numeric_limits<double>::max();
    expect(Bands(Limits{std::nullopt, std::nullopt, 800, 1200}, lo, hi),
           {{lo, 800, Level::Green}, {800, 1200, Level::Amber}, {1200, hi, Level::Red}});
}

TEST(Limits, DefaultsCoverVoltageCurrentsAndTemperatures)
{
    const LimitsTable t = DefaultLimits();
    EXPECT_EQ(t[kMainVoltage], (Limits{6600, 7000, 8300, 8500}));
    EXPECT_EQ(Classify(t[kMainVoltage], 7421), Level::Green);
    EXPECT_EQ(Classify(t[kMainCurrent], 1300), Level::Red);
    EXPECT_EQ(Classify(t[kAmpsInBatteries], -900), Level::Amber);
    for (int q = kBattery1Temp; q <= kModeLPaTemp; ++q) {
        EXPECT_EQ(Classify(t[static_cast<std::size_t>(q)], 20), Level::Green) << Info(q).label;
        EXPECT_EQ(Classify(t[static_cast<std::size_t>(q)], 90), Level::Red) << Info(q).label;
    }
    EXPECT_EQ(Classify(t[kBattery1Temp], -5), Level::Amber);
    EXPECT_EQ(Classify(t[kEmpTemp], -5), Level::Green);
    EXPECT_EQ(t[kPanelState], Limits{});
    for (const Limits& l : t)
        EXPECT_TRUE(IsOrdered(l));
}

// Through the program's own profile store and its settings file.
class LimitsSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.SetRegistryKey("TAVRIK-1");
        QFile::remove(Path());
    }
    QString Path() const { return QString::fromUtf8(m_store.GetFileName().str()); }
    void WriteFile(const char* text)
    {
        QDir().mkpath(QFileInfo(Path()).path());
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static std::pair<std::string, std::string> Split(const QString& key)
    {
        const qsizetype slash = key.indexOf('/');
        return {key.left(slash).toStdString(), key.mid(slash + 1).toStdString()};
    }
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

TEST_F(LimitsSettings, SavedLimitsReadBackIncludingAbsentBounds)
{
    LimitsTable t = DefaultLimits();
    t[kMainVoltage] = {6500.5, std::nullopt, 8200, 8600};
    t[kEmpTemp] = {};
    t[kPanelState] = {0, 0, 1, 1};
    Save(t);
    EXPECT_EQ(Load(), t);
    EXPECT_EQ(LimitsKey(kMainVoltage, LimitField::WarnLow), "Limits/MainVoltage/WarnLow");
}

TEST_F(LimitsSettings, HandEditedGarbageReadsAsTheDefault)
{
    WriteFile("[Limits]\n"
              "MainVoltage\\WarnLow=abc\n"     // not a number: default
              "MainVoltage\\WarnHigh=\n"       // empty: no bound
              "MainVoltage\\AlarmHigh=8,600\n" // a list to the settings: default
              "MainCurrent\\AlarmHigh=1e400\n"
              "AmpsInBatteries\\AlarmLow=nan\n"
              "EmpTemp\\WarnHigh= 55 \n"
              "Battery1Temp\\AlarmLow=50\n"); // above its warning bound: the row's defaults
    const LimitsTable t = Load();
    const LimitsTable d = DefaultLimits();
    EXPECT_EQ(t[kMainVoltage], (Limits{6600, 7000, std::nullopt, 8500}));
    EXPECT_EQ(t[kMainCurrent], d[kMainCurrent]);
    EXPECT_EQ(t[kAmpsInBatteries], d[kAmpsInBatteries]);
    EXPECT_EQ(t[kEmpTemp], (Limits{-30, -20, 55, 70}));
    EXPECT_EQ(t[kBattery1Temp], d[kBattery1Temp]);
}

TEST(LimitsDialog, EditsAreTakenOnlyWhenEveryRowIsValid)
{
    LimitsDialog dlg(DefaultLimits());
    QTableWidget* table = dlg.Table();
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
    EXPECT_EQ(dlg.EditedLimits(), DefaultLimits());

    cell(kMainVoltage, 1)->setText(" 7100 ");
    cell(kMainCurrent, 3)->setText("");
    cell(kPanelState, 2)->setText("1");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    LimitsTable expected = DefaultLimits();
    expected[kMainVoltage].warnLow = 7100;
    expected[kMainCurrent].alarmHigh.reset();
    expected[kPanelState].warnHigh = 1;
    EXPECT_EQ(dlg.EditedLimits(), expected);
}
