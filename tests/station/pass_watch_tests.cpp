// The passes as the station follows them: the link's silence explained by
// the sky, and passes.csv with one record for each pass the station ran
// through, on the real file beside the telemetry log.
#include "message_boxes.h"
#include "pass_watch.h"

#include "clock.h"
#include "orbit_csv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using nobrel::orbit::Pass;
using nobrel::orbit::Sky;

namespace {

// Drives a pass watch and a station link through computed satellite passes on a test clock. SetUp
// finds one pass of more than 300 s; the tests then place frames and ticks at offsets from its
// start and end. The link counts the frames, and each tick lets the watch compare those counts and
// the time with the pass, append a finished pass to the CSV file and give the link its explanation
// for silence. Clock, link and block count are shared, so the order of Frame and Tick calls
// decides what a record holds.
const QByteArray kLine1 = "1 25544U 98067A   26360.50000000  .00016717  00000-0  30270-3 0  9993";
const QByteArray kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472 47651";

QByteArray Fixed(const QByteArray& line)
{
    // An element line is 68 characters plus a checksum digit. The digit is recomputed here, so the
    // constants above can be edited without working it out by hand.
    const QByteArray text = line.left(68);
    return text + char('0' + nobrel::orbit::ElementsChecksum(text));
}

Sky MakeSky()
{
    const nobrel::orbit::ElementsResult read = nobrel::orbit::ParseElements(Fixed(kLine1), Fixed(kLine2));
    EXPECT_TRUE(read.elements) << read.error.toStdString();
    const nobrel::orbit::Sgp4::Made made = nobrel::orbit::Sgp4::FromElements(*read.elements);
    return Sky{*read.elements, *made.model, {48.2, 16.4, 200}, 0};
}

QByteArray ReadAll(const QString& path)
{
    // A missing file and an empty one both read as empty, so a test that needs the file to be
    // absent has to ask QFile::exists.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Utc(double t)
{
    return nobrel::orbit::FormatUtcSeconds(t).toLatin1();
}

class PassWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sky = MakeSky();
        const auto passes = nobrel::orbit::FindPasses(m_sky->model, m_sky->site, m_sky->elements.epochUnix,
                                                      m_sky->elements.epochUnix + 86400, 0);
        for (const Pass& p : passes.passes)
            if (p.DurationSeconds() > 300) {
                m_pass = p;
                break;
            }
        // With no pass found, m_pass would stay as constructed. The length matters too: the
        // silence test still counts on being inside the pass at AOS + 200 s.
        ASSERT_GT(m_pass.DurationSeconds(), 300);
        m_dir = QDir(qEnvironmentVariable("NOBREL_TEST_TMP")).filePath("passes");
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
        m_file = m_dir + "/passes.csv";
        // The clock is set before the link opens, so the link's silence counts from exactly one
        // hour before AOS.
        At(Aos() - 3600);
        m_link.OnOpened("/dev/null");
    }
    // The test clock belongs to the whole process; left set, it would stand still for the tests
    // that follow.
    void TearDown() override { nobrel::platform::ResetClock(); }

    // Rounded inwards, so that both whole seconds lie within the pass: a pass from 1000.3 to
    // 1600.8 gives 1001 and 1600, and Los() + 1 is already past its end.
    std::time_t Aos() const { return static_cast<std::time_t>(std::ceil(m_pass.aosUnix)); }
    std::time_t Los() const { return static_cast<std::time_t>(std::floor(m_pass.losUnix)); }
    // The station's clock stands at t; the watch looks at it.
    void At(std::time_t t) { nobrel::platform::SetTestClock(t, 0); }
    void Tick(std::time_t t)
    {
        At(t);
        m_watch.Tick(m_sky, 1, m_link, m_nBlocks, m_file, t);
    }
    // Every kind is counted, but only telemetry and uptime are noted as frames heard. Call it
    // before the Tick that should see the frame.
    void Frame(std::time_t t, LinkCounter kind = LINK_TELEMETRY)
    {
        At(t);
        m_link.Count(kind);
        if (kind == LINK_TELEMETRY || kind == LINK_UPTIME)
            m_link.NoteFrame();
    }
    // The expected record of the pass now in m_pass. A time of 0 stands for none and leaves its
    // field empty; tail holds the block count and the flag for a pass seen only in part.
    QByteArray Line(const char* counts, std::time_t first, std::time_t last, const char* tail) const
    {
        return Utc(m_pass.aosUnix) + "," + Utc(m_pass.tcaUnix) + "," + Utc(m_pass.losUnix) + "," +
               QByteArray::number(m_pass.maxElevationDeg, 'f', 1) + "," + counts + "," +
               (first ? Utc(first) : QByteArray()) + "," + (last ? Utc(last) : QByteArray()) + "," + tail + "\n";
    }

    std::optional<Sky> m_sky;
    Pass m_pass;
    QString m_dir, m_file;
    CStationLink m_link;
    CPassWatch m_watch;
    unsigned long m_nBlocks = 0;
    nobrel::test::MessageBoxes m_boxes;
};

const QByteArray kHeader = QByteArray(kPassesHeader) + "\n";

} // namespace

TEST_F(PassWatch, AWholePassLeavesOneRecordOfWhatCameInIt)
{
    Frame(Aos() - 100); // before the pass: not its
    Tick(Aos() - 10);
    EXPECT_FALSE(m_watch.InPass());
    EXPECT_EQ(m_watch.StateField(), "next pass " + Utc(m_pass.aosUnix).mid(11).toStdString());
    Tick(Aos());
    EXPECT_TRUE(m_watch.InPass());
    EXPECT_EQ(m_watch.StateField(), "in pass, LOS " + Utc(m_pass.losUnix).mid(11).toStdString());
    Frame(Aos() + 5);
    Frame(Aos() + 6, LINK_UPTIME);
    Frame(Aos() + 7, LINK_SHORT);
    Frame(Aos() + 8, LINK_UNKNOWN_KIND);
    Frame(Aos() + 9);
    Tick(Aos() + 10);
    // The record takes the growth during the pass, not the running total: 3 here, and 0 for the
    // next pass although m_nBlocks stays at 3.
    m_nBlocks += 3;
    Frame(Los() - 2);
    Tick(Los());
    EXPECT_FALSE(QFile::exists(m_file)) << "written when the pass ends";
    Tick(Los() + 2);
    EXPECT_FALSE(m_watch.InPass());
    EXPECT_EQ(ReadAll(m_file), kHeader + Line("3,1,1,1", Aos() + 5, Los() - 2, "3,0"));
    ASSERT_TRUE(m_watch.NextAosUnix());
    EXPECT_GT(*m_watch.NextAosUnix(), m_pass.losUnix);

    // The next pass's record joins the file; a pass with no frame has no frame times.
    const Pass first = m_pass;
    // The search starts a second after LOS so that it does not return the pass just recorded.
    const auto passes =
        nobrel::orbit::FindPasses(m_sky->model, m_sky->site, first.losUnix + 1, first.losUnix + 86400, 0);
    ASSERT_FALSE(passes.passes.empty());
    // Aos(), Los() and Line() all read m_pass, so the second line must be built before the first
    // pass is put back.
    m_pass = passes.passes.front();
    Tick(Aos() - 5);
    Tick(Aos() + 1);
    Tick(Los() + 1);
    const QByteArray second = Line("0,0,0,0", 0, 0, "0,0");
    m_pass = first;
    EXPECT_EQ(ReadAll(m_file), kHeader + Line("3,1,1,1", Aos() + 5, Los() - 2, "3,0") + second);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(PassWatch, AStationThatStartsOrClosesDuringAPassSaysItSawPart)
{
    Tick(Aos() + 60); // the first look: the pass was under way
    EXPECT_TRUE(m_watch.InPass());
    Frame(Aos() + 70);
    Tick(Los() + 1);
    const QByteArray late = Line("1,0,0,0", Aos() + 70, Aos() + 70, "0,1");
    EXPECT_EQ(ReadAll(m_file), kHeader + late);

    CPassWatch closing;
    At(Aos() - 30);
    // This watch sees the pass begin, but Close comes before LOS, so the record is still marked as
    // part. The link already counted a frame for the first watch; the 1 expected below shows that
    // counting starts afresh with the pass.
    closing.Tick(m_sky, 1, m_link, 0, m_file, Aos() - 30);
    At(Aos() + 30);
    closing.Tick(m_sky, 1, m_link, 0, m_file, Aos() + 30);
    Frame(Aos() + 40);
    closing.Close(m_link, 0, m_file, Aos() + 50);
    closing.Close(m_link, 0, m_file, Aos() + 51); // once only
    EXPECT_EQ(ReadAll(m_file), kHeader + late + Line("1,0,0,0", Aos() + 40, Aos() + 40, "0,1"));
}

TEST_F(PassWatch, ARecordThatCannotBeWrittenIsToldOnceAndKept)
{
    const QString good = m_file;
    // The folder does not exist, so the file cannot be created.
    m_file = m_dir + "/missing/passes.csv";
    Tick(Aos() - 10);
    Tick(Aos() + 10);
    Tick(Los() + 1);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Passes");
    EXPECT_NE(m_boxes.Shown()[0].text.find("missing/passes.csv cannot be written"), std::string::npos);

    // The next pass's end writes both, beside the log that can be written.
    m_file = good;
    const Pass first = m_pass;
    // Built while m_pass is still the failed pass; after the next assignment Line() would describe
    // the other one.
    const QByteArray firstLine = Line("0,0,0,0", 0, 0, "0,0");
    m_pass = nobrel::orbit::FindPasses(m_sky->model, m_sky->site, first.losUnix + 1, first.losUnix + 86400, 0)
                 .passes.front();
    Tick(Aos() - 10);
    Tick(Aos() + 10);
    Tick(Los() + 1);
    EXPECT_EQ(ReadAll(m_file), kHeader + firstLine + Line("0,0,0,0", 0, 0, "0,0"));
    EXPECT_EQ(m_boxes.Count(), 1u);
}

TEST_F(PassWatch, SilenceIsNormalBelowTheHorizonAndAnAlarmDuringAPass)
{
    m_link.OnOpened("/dev/pts/77");
    Tick(Aos() - 3600 + 20);
    EXPECT_EQ(m_link.PaneText(), "77") << "not quiet yet";
    EXPECT_EQ(m_link.QuietText(), "");
    Tick(Aos() - 3600 + 31);
    // 31 s after opening, 3600 - 31 = 3569 s remain, which is 59:29. At 20 s the link was not yet
    // quiet.
    EXPECT_EQ(m_link.QuietText(), "quiet: below the horizon, next pass in 59:29");
    EXPECT_FALSE(m_link.IsQuietAlarm());
    EXPECT_EQ(m_link.PaneText(), "77 quiet: below the horizon, next pass in 59:29");
    Frame(Aos() - 60);
    Tick(Aos() - 50);
    EXPECT_EQ(m_link.QuietText(), "") << "a frame came";
    // During a pass the silence counts from AOS.
    Tick(Aos() + 30);
    EXPECT_EQ(m_link.QuietText(), "");
    Tick(Aos() + 45);
    // The last frame came at AOS - 60, so the true silence is 105 s, yet only the 45 s since AOS
    // count. At AOS + 30 it was 90 s and raised nothing.
    EXPECT_EQ(m_link.QuietText(), "no frames for 45 s during a pass");
    EXPECT_TRUE(m_link.IsQuietAlarm());
    EXPECT_EQ(m_link.PaneText(), "77 no frames for 45 s during a pass");
    Frame(Aos() + 50);
    Tick(Aos() + 60);
    EXPECT_FALSE(m_link.IsQuietAlarm());

    // Without elements: as before the sky was known.
    m_watch.Tick(std::nullopt, 2, m_link, 0, m_file, Aos() + 200);
    // The watch was called directly above, which leaves the clock alone; PaneText needs it moved.
    // The last frame was at AOS + 50, so 150 s of silence show as 2 whole minutes, with no alarm
    // although the pass is still under way.
    At(Aos() + 200);
    EXPECT_EQ(m_link.QuietText(), "");
    EXPECT_FALSE(m_link.IsQuietAlarm());
    EXPECT_EQ(m_link.PaneText(), "77 quiet for 2 min");
    EXPECT_EQ(m_watch.StateField(), "");
}
