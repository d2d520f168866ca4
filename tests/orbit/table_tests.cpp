// The command line's tables and the values it reads, and what the model and
// the search do at their edges: deep-space elements, a decayed satellite, a
// pass already under way.
#include "orbit_csv.h"
#include "orbit_options.h"
#include "pass_state.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

using namespace nobrel::orbit;

namespace {

QByteArray Fixed(QByteArray line)
{
    line = line.left(68);
    return line + char('0' + ElementsChecksum(line));
}

// Hands back the model by value, so the elements it was made from may go. It dereferences the
// result, so it is only for lines that do make a model; the deep-space test parses its lines
// itself for that reason.
Sgp4 Model(const char* line1, const char* line2)
{
    const ElementsResult read = ParseElements(Fixed(line1), Fixed(line2));
    EXPECT_TRUE(read.elements) << read.error.toStdString();
    return *Sgp4::FromElements(*read.elements).model;
}

const char* const kLeo[2] = {"1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                             "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"};

// The text needs its Z, or Qt would read it as local time. Only whole seconds come back, which is
// why the tests add fractions by hand.
double Unix(const char* iso)
{
    return double(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch());
}

} // namespace

TEST(OrbitTables, PassesCsvAsTheCommandLinePrintsIt)
{
    // Chosen for the rounding. AOS at 04.6 s prints as 05, TCA at 00.5 s as 01 and LOS at 35.2 s
    // as 35. The azimuth 359.96 would round to 360.0 and is printed as 0.0. The exact duration is
    // 630.6 s, yet the table has 630, the difference between the two printed times, and not 631.
    Pass a{Unix("2027-01-02T03:14:05Z") - 0.4,
           Unix("2027-01-02T03:19:00Z") + 0.5,
           Unix("2027-01-02T03:24:35Z") + 0.2,
           47.25,
           211.04,
           359.96};
    Pass b{Unix("2027-01-02T04:50:00Z"), Unix("2027-01-02T04:52:00Z"), Unix("2027-01-02T04:54:00Z"), 0.04, 0, 0.04};
    EXPECT_EQ(PassesCsv({a, b}),
              "aos_utc,tca_utc,los_utc,max_elevation_deg,aos_azimuth_deg,los_azimuth_deg,duration_s\n"
              "2027-01-02T03:14:05Z,2027-01-02T03:19:01Z,2027-01-02T03:24:35Z,47.3,211.0,0.0,630\n"
              "2027-01-02T04:50:00Z,2027-01-02T04:52:00Z,2027-01-02T04:54:00Z,0.0,0.0,0.0,240\n");
    // No passes still give the header line.
    EXPECT_EQ(PassesCsv({}), "aos_utc,tca_utc,los_utc,max_elevation_deg,aos_azimuth_deg,los_azimuth_deg,duration_s\n");
}

TEST(OrbitTables, EphemerisCsvEveryStepToTheMillisecond)
{
    const Sgp4 model = Model(kLeo[0], kLeo[1]);
    // The quarter second makes the milliseconds count: the epoch is 18:52:04.080, so the first row
    // must read 04.330.
    const double from = model.EpochUnix() + 0.25;
    // Two minutes in steps of 30 s make five rows, 0, 30, 60, 90 and 120 s, since both ends are
    // included.
    const EphemerisTable table = EphemerisCsv(model, from, 2, 30);
    EXPECT_TRUE(table.error.isEmpty());
    const QList<QByteArray> lines = table.csv.split('\n');
    ASSERT_EQ(lines.size(), 7); // header, 0 s .. 120 s, and the empty rest after the last "\n"
    EXPECT_EQ(lines[0], "time_utc,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s");
    // A time stamp with milliseconds has 24 characters; the 25th is the comma.
    EXPECT_EQ(lines[5].left(25), FormatUtcMilliseconds(from + 120).toLatin1() + ',');
    EXPECT_TRUE(lines[1].startsWith("2006-06-26T18:52:04.330Z,"));
    State s;
    ASSERT_EQ(model.PropagateAt(from + 30, s), ModelError::None);
    QByteArray expected = FormatUtcMilliseconds(from + 30).toLatin1();
    // Position first and then velocity, in the order of the header. Six decimals of a kilometre
    // are a millimetre.
    for (double value : {s.r[0], s.r[1], s.r[2], s.v[0], s.v[1], s.v[2]})
        expected += ',' + QByteArray::number(value, 'f', 6);
    EXPECT_EQ(lines[2], expected);
    EXPECT_TRUE(lines[6].isEmpty());

    // 86400 minutes at a step of 0.001 s would be 5,184,000,000 rows.
    EXPECT_FALSE(EphemerisCsv(model, from, 60 * 1440, 0.001).error.isEmpty()); // too many lines
    // A step of zero would never get past the first time.
    EXPECT_FALSE(EphemerisCsv(model, from, 10, 0).error.isEmpty());
}

TEST(OrbitTables, ADecayingSatelliteStopsWithTheReason)
{
    const Sgp4 model = Model("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
                             "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708");
    // The rows before the decay are kept beside the error. In orbit at minute 50 means at least
    // the rows 0 to 50, 51 of them; decayed at 55 means at most 0 to 54, which is 55. The 1 added
    // to both bounds is the header.
    const EphemerisTable table = EphemerisCsv(model, model.EpochUnix(), 120, 60);
    // python3-sgp4 has it in orbit at minute 50 and decayed at 55.
    EXPECT_GE(table.csv.count('\n'), 1 + 51);
    EXPECT_LE(table.csv.count('\n'), 1 + 55);
    EXPECT_TRUE(table.error.endsWith("the satellite has decayed by these elements.")) << table.error.toStdString();
    // The day asked for runs far past the decay, so the search has to say so and not just return
    // the passes it found up to then.
    const PassSearch search = FindPasses(model, {0, 0, 0}, model.EpochUnix(), model.EpochUnix() + 86400, 0);
    EXPECT_TRUE(search.error.contains("decayed")) << search.error.toStdString();
}

TEST(OrbitTables, DeepSpaceElementsAreRefusedWithASentence)
{
    const ElementsResult read =
        ParseElements(Fixed("1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190"),
                      Fixed("2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891"));
    // Parsing accepts these lines, as they are well formed; it is the model that refuses them.
    ASSERT_TRUE(read.elements);
    EXPECT_EQ(Sgp4::FromElements(*read.elements).error.toStdString(),
              "These elements have a period of 1436.2 minutes: the deep-space model they need (225 minutes and more) "
              "is not supported.");
    // 221.5 minutes is still near-Earth.
    QByteArray line2 = kLeo[1];
    // Overwrites the mean motion, columns 53 to 63, with text of the same 11 characters so that
    // the later columns stay in place. 1440 / 6.5 = 221.5 minutes, just under the limit of 225.
    // The checksum no longer fits after this, so Fixed has to run afterwards.
    line2.replace(52, 11, " 6.50000000");
    const ElementsResult high = ParseElements(Fixed(kLeo[0]), Fixed(line2));
    ASSERT_TRUE(high.elements) << high.error.toStdString();
    EXPECT_TRUE(Sgp4::FromElements(*high.elements).model);
}

TEST(OrbitTables, APassUnderWayAtTheStartHasItsRealAos)
{
    const Sgp4 model = Model(kLeo[0], kLeo[1]);
    const Site site{48.137, 11.575, 520};
    const double from = model.EpochUnix();
    const std::vector<Pass> day = FindPasses(model, site, from, from + 86400, 0).passes;
    ASSERT_GE(day.size(), 3u);
    // The second pass of the day, so that it has a neighbour on both sides.
    const Pass& p = day[1];
    // The window opens at the highest point, minutes after the satellite rose, yet the AOS has to
    // be the true one and not the start of the window.
    const std::vector<Pass> inside = FindPasses(model, site, p.tcaUnix, p.tcaUnix + 60, 0).passes;
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NEAR(inside[0].aosUnix, p.aosUnix, 0.05);
    EXPECT_NEAR(inside[0].losUnix, p.losUnix, 0.05);
    // A window ending inside a pass keeps its real LOS; one between passes has none.
    const std::vector<Pass> ending = FindPasses(model, site, p.aosUnix - 600, p.aosUnix + 10, 0).passes;
    ASSERT_EQ(ending.size(), 1u);
    EXPECT_NEAR(ending[0].losUnix, p.losUnix, 0.05);
    // Staying a second clear of both passes keeps small differences in the crossing times from
    // putting a piece of one into the window.
    EXPECT_TRUE(FindPasses(model, site, p.losUnix + 1, day[2].aosUnix - 1, 0).passes.empty());
}

TEST(OrbitOptions, EachValueOrAClearRefusal)
{
    // A refused value is empty and equals no number, so these comparisons also check that the text
    // was accepted.
    EXPECT_EQ(ParseUtcTime("2027-01-02T03:14:05Z").value, Unix("2027-01-02T03:14:05Z"));
    EXPECT_EQ(ParseUtcTime("2027-01-02T03:14:05.250Z").value, Unix("2027-01-02T03:14:05Z") + 0.25);
    EXPECT_EQ(ParseUtcTime("2027-01-02T03:14+00:00").value, Unix("2027-01-02T03:14:00Z"));
    // A time without a zone is refused, and so is +02:00, which is not converted; +00:00 above
    // passes because it is UTC.
    for (const char* bad : {"2027-01-02T03:14:05", "2027-01-02", "2027-13-02T03:14:05Z", "yesterday", "",
                            "2027-01-02T03:14:05+02:00", "2027-01-02T25:00:00Z"})
        EXPECT_EQ(ParseUtcTime(bad).error,
                  QStringLiteral("--from wants a time in UTC such as 2027-01-02T03:14:05Z, not \"%1\".").arg(bad));

    const Parsed<Site> site = ParseSite("-33.87,151.21,40");
    ASSERT_TRUE(site.value);
    EXPECT_EQ(site.value->latitudeDeg, -33.87);
    EXPECT_EQ(site.value->longitudeDeg, 151.21);
    EXPECT_EQ(site.value->altitudeM, 40);
    // The altitude may be left out and is then 0 m.
    EXPECT_EQ(ParseSite("48.1,11.6").value->altitudeM, 0);
    // 91, 180.5 and 100001 are just outside the ranges. The text nan can be read as a number, and
    // it compares false with any limit, so it needs a check that is not fooled by that.
    for (const char* bad : {"48.1", "48.1,11.6,5,6", "north,11.6", "91,0", "0,180.5", "0,0,100001", "0,0,nan", ""})
        EXPECT_TRUE(ParseSite(bad).error.startsWith("--site wants LAT,LON or LAT,LON,ALT")) << bad;

    EXPECT_EQ(ParseDays("1").value, 1);
    EXPECT_EQ(ParseDays("60").value, 60);
    for (const char* bad : {"0", "61", "2.5", "two", ""})
        EXPECT_EQ(ParseDays(bad).error,
                  QStringLiteral("--days wants a whole number from 1 to 60, not \"%1\".").arg(bad));

    EXPECT_EQ(ParseMinElevation("10.5").value, 10.5);
    EXPECT_EQ(ParseMinElevation("-1").error, "--min-elevation wants a number of degrees from 0 to 89, not \"-1\".");
    EXPECT_EQ(ParseMinutes("90").value, 90);
    EXPECT_EQ(ParseMinutes("0").error, "--minutes wants a number of minutes above 0, not \"0\".");
    // One minute more than 60 days, as 60 * 1440 = 86400.
    EXPECT_FALSE(ParseMinutes("86401").value);
    EXPECT_EQ(ParseStepSeconds("0.5").value, 0.5);
    EXPECT_EQ(ParseStepSeconds("0").error, "--step wants a number of seconds from 0.001 to 86400, not \"0\".");
    EXPECT_FALSE(ParseStepSeconds("inf").value);
}

TEST(PassStateTest, InAPassAndBetweenPasses)
{
    const Sgp4 model = Model(kLeo[0], kLeo[1]);
    const Site site{48.137, 11.575, 520};
    const std::vector<Pass> day = FindPasses(model, site, model.EpochUnix(), model.EpochUnix() + 86400, 0).passes;
    ASSERT_GE(day.size(), 2u);
    const Pass& p = day[1];

    const double during = p.tcaUnix - 30;
    const PassState in = PassStateAt(model, site, during, 0);
    ASSERT_TRUE(in.inPass && in.pass);
    EXPECT_NEAR(in.pass->aosUnix, p.aosUnix, 0.05);
    EXPECT_GT(in.look.elevationDeg, 0);
    const QString text = PassStateText(in, during);
    EXPECT_TRUE(text.startsWith("in pass: elevation ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("LOS in " + FormatCountdown(p.losUnix - during))) << text.toStdString();

    // 4325 s is 1 h 12 min 5 s, the countdown expected in the text below.
    const double before = p.aosUnix - 4325;
    const PassState next = PassStateAt(model, site, before, 0);
    ASSERT_FALSE(next.inPass);
    ASSERT_TRUE(next.pass);
    EXPECT_NEAR(next.pass->aosUnix, p.aosUnix, 0.05);
    EXPECT_LT(next.look.elevationDeg, 0);
    // mid(11) drops the date and the T, leaving a time such as 03:14:05Z.
    EXPECT_EQ(PassStateText(next, before), QStringLiteral("next pass %1 (in 1:12:05), max %2°")
                                               .arg(FormatUtcSeconds(p.aosUnix).mid(11))
                                               .arg(std::llround(p.maxElevationDeg)));
}

TEST(PassStateTest, CountdownsAndRanges)
{
    EXPECT_EQ(FormatCountdown(372), "6:12");
    // The fraction must not carry the text over to 1:00:00.
    EXPECT_EQ(FormatCountdown(3599.4), "59:59");
    EXPECT_EQ(FormatCountdown(4325), "1:12:05");
    // A moment already past counts as zero, with no minus sign.
    EXPECT_EQ(FormatCountdown(-3), "0:00");
    PassState state;
    state.inPass = true;
    // LOS is at 1372, so at time 1000 there are 372 s left, shown as 6:12.
    state.pass = Pass{1000, 1100, 1372, 47, 0, 0};
    state.look = {34.21, 210.6, 1240.4, 0};
    EXPECT_EQ(PassStateText(state, 1000), "in pass: elevation 34.2°, azimuth 211°, range 1,240 km, LOS in 6:12");
    // 359.7 rounds to 360, which has to be written as 0.
    state.look.azimuthDeg = 359.7;
    EXPECT_TRUE(PassStateText(state, 1000).contains("azimuth 0°"));
    // A default state has no pass at all, neither under way nor to come.
    EXPECT_EQ(PassStateText(PassState{}, 0), "no pass in the next 2 days");
}
