// Fetching images with no hand on the station: the settings in the real
// settings file, and the decision when to fetch and which image.
#include "autofetch_decision.h"
#include "autofetch_settings.h"
#include "image_settings.h"

#include "profile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using nobrel::image::CAutoFetchPlanner;
using nobrel::image::CFetchScene;
using nobrel::image::CHeardRun;
using nobrel::image::ImageHeld;

// Must name the same file that CProfileStore uses after SetRegistryKey("TAVRIK-1"), or the tests
// would write one file and read another. On Linux the location follows XDG_CONFIG_HOME.
QString ConfigFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/TAVRIK-1/Nobrel.conf";
}

// Replaces the whole file, so nothing of an earlier case is left. The QFile closes on return,
// which puts the text on disk before a store opens it. ASSERT_TRUE leaves this function alone, not
// the calling test.
void WriteConfig(const std::string& text)
{
    QDir().mkpath(QFileInfo(ConfigFile()).absolutePath());
    QFile f(ConfigFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.c_str());
}

// An unreadable file gives an empty string. A check that a key is absent would pass on that, so it
// needs a check beside it that another key is present.
std::string ReadConfig()
{
    QFile f(ConfigFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// A store of its own for each read: it sees the file as the test left it.
CAutoFetchSettings ReadEdit(const std::string& text)
{
    // The file must be written before the store exists and the key set before Load, since the key
    // leads the store to the file.
    WriteConfig(text);
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    return CAutoFetchSettings::Load(store);
}

} // namespace

TEST(AutoFetchSettings, HandEditsThatMakeNoSenseReadAsTheDefault)
{
    const QString dflt = CAutoFetchSettings::DefaultFolder();
    EXPECT_TRUE(dflt.endsWith("/TAVRIK-1/Nobrel/images")) << dflt.toStdString();
    struct Case {
        const char* text;
        bool bAutoFetch;
        QString folder;
    };
    // The two settings fall back separately: with AutoFetch=1 and a relative folder, fetching
    // stays on and the folder alone is the default. Of the values here, just "1", with or without
    // spaces around it, turns fetching on. A trailing slash is dropped, "~" is not expanded, and
    // keys under [Images] are not seen.
    const Case cases[] = {
        {"", false, dflt},
        {"[Image]\nAutoFetch=1\nFolder=/srv/tavrik/images\n", true, "/srv/tavrik/images"},
        {"[Image]\nAutoFetch=0\nFolder=/srv/tavrik/images/\n", false, "/srv/tavrik/images"},
        {"[Image]\nAutoFetch= 1 \n", true, dflt},
        {"[Image]\nAutoFetch=2\n", false, dflt},
        {"[Image]\nAutoFetch=yes\n", false, dflt},
        {"[Image]\nAutoFetch=-1\n", false, dflt},
        {"[Image]\nAutoFetch=1.0\n", false, dflt},
        // A relative folder would follow the working folder, which a service's is not.
        {"[Image]\nAutoFetch=1\nFolder=images\n", true, dflt},
        {"[Image]\nFolder=\n", false, dflt},
        {"[Image]\nFolder=~/images\n", false, dflt},
        {"[Images]\nAutoFetch=1\n", false, dflt},
    };
    for (const Case& c : cases) {
        const CAutoFetchSettings s = ReadEdit(c.text);
        EXPECT_EQ(s.m_bAutoFetch, c.bAutoFetch) << c.text;
        EXPECT_EQ(s.m_strFolder, c.folder) << c.text;
    }
}

// The viewer's keys in the same section keep their values and their bytes.
TEST(AutoFetchSettings, SavedBesideTheViewersKeysWhichStayAsTheyWere)
{
    const std::string viewer = "[Image]\nByteOrder=little\nOffset=0\nPixelFormat=grey8\nRecent1=/home/ham/img 0.RAW\n"
                               "Width=704\n";
    WriteConfig(viewer);
    {
        CProfileStore store;
        store.SetRegistryKey("TAVRIK-1");
        // Loaded before the save and again after it from the same store, so a difference in the
        // viewer's settings could come from Save or Flush alone.
        const auto before = nobrel::image::ImageSettings::Load(store);
        CAutoFetchSettings s = CAutoFetchSettings::Load(store);
        s.m_bAutoFetch = true;
        s.m_strFolder = "/srv/tavrik images";
        s.Save(store);
        // Save changes the store; the checks on the file's text below need Flush to have written
        // it out.
        ASSERT_TRUE(store.Flush());
        const auto after = nobrel::image::ImageSettings::Load(store);
        EXPECT_EQ(after.recent, before.recent);
        EXPECT_EQ(after.geometry.width, before.geometry.width);
    }
    const std::string text = ReadConfig();
    // Lines are looked for one by one, with their line ends, so their order in the file is free
    // but their text is not.
    for (const char* line : {"ByteOrder=little\n", "Offset=0\n", "PixelFormat=grey8\n", "Recent1=/home/ham/img 0.RAW\n",
                             "Width=704\n", "AutoFetch=1\n", "Folder=/srv/tavrik images\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Writes the same text back and reads it through a new store, which proves that the folder
    // with a space in it survives the round trip.
    EXPECT_EQ(ReadEdit(text), (CAutoFetchSettings{true, "/srv/tavrik images"}));

    // Back to the default folder: the key goes, the viewer's stay.
    {
        CProfileStore store;
        store.SetRegistryKey("TAVRIK-1");
        // Saving the default folder removes the key instead of writing the path; a file without
        // the key reads as the default, as the first hand-edited case shows.
        CAutoFetchSettings{false, CAutoFetchSettings::DefaultFolder()}.Save(store);
        ASSERT_TRUE(store.Flush());
    }
    const std::string reset = ReadConfig();
    EXPECT_EQ(reset.find("Folder="), std::string::npos) << reset;
    EXPECT_NE(reset.find("AutoFetch=0\n"), std::string::npos) << reset;
    EXPECT_NE(reset.find("Recent1=/home/ham/img 0.RAW\n"), std::string::npos) << reset;
}

TEST(AutoFetchSettings, AFolderThatCannotHoldImagesIsSaidInOneSentence)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // None of the three folders exists yet, so the parents have to be made too. An empty answer
    // means success.
    const QString made = dir.filePath("a/b/images");
    EXPECT_EQ(PrepareImageFolder(made), "");
    EXPECT_TRUE(QFileInfo(made).isDir());
    // Preparing the folder must leave nothing in it; the Hidden filter makes a leftover dot file
    // show as well.
    EXPECT_EQ(QDir(made).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // A plain file in the folder's place gives one message, and a folder asked for beneath that
    // file gives another, because it cannot be created.
    QFile file(dir.filePath("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(PrepareImageFolder(dir.filePath("plain")),
              "The image folder " + dir.filePath("plain") + " is not a folder.");
    EXPECT_EQ(PrepareImageFolder(dir.filePath("plain/images")),
              "The image folder " + dir.filePath("plain/images") + " cannot be made.");
    // Not even root may make a file here.
    EXPECT_EQ(PrepareImageFolder("/proc"), "No file can be written in the image folder /proc.");
}

namespace {

// A scene in which everything allows a fetch: the sky known, 300 s of the pass left.
CFetchScene Open(int nOnBoard, std::set<int> whole = {}, std::set<int> holed = {})
{
    CFetchScene s;
    s.bAutoFetch = true;
    s.bLineOpen = true;
    s.nImagesOnBoard = nOnBoard;
    // The sets are captured by copy, as the scene outlives this function's parameters. A number in
    // both sets counts as whole, one in neither as missing.
    s.held = [whole, holed](int n) {
        return whole.count(n) ? ImageHeld::Whole : holed.count(n) ? ImageHeld::Holed : ImageHeld::Missing;
    };
    s.bKnowsSky = true;
    s.dNowUnix = 1'000'000;
    s.dLosUnix = s.dNowUnix + 300;
    // Identifies the pass. The planner keeps its tries, refusals and holds while this value stays
    // the same; the tests add 5700 to it to begin another pass.
    s.dPassKey = 999'000;
    return s;
}

} // namespace

TEST(AutoFetchDecision, AnOpportunityAndTheImageItTakes)
{
    struct Case {
        const char* what;
        CFetchScene scene;
        std::optional<int> image;
    };
    // Takes the scene by value and alters the copy, so a case differs from the open scene in just
    // the fields it names.
    auto with = [](CFetchScene s, auto change) {
        change(s);
        return s;
    };
    // Images are numbered from 0 to one below the count on board, and the lowest that is not whole
    // is taken, whether holed or missing. The time limit is inclusive: 120 s left allows a fetch,
    // 119.5 s does not.
    const Case cases[] = {
        {"nothing held: the lowest", Open(4), 0},
        {"the lowest not whole", Open(4, {0, 1}), 2},
        {"holes come before a higher missing image", Open(4, {0}, {1}), 1},
        {"a hole in a lower image before a missing one", Open(4, {1}, {0, 2}), 0},
        {"all held whole", Open(3, {0, 1, 2}), std::nullopt},
        {"whole ones above what is on board do not count", Open(2, {1, 2, 3}), 0},
        {"none on board", Open(0), std::nullopt},
        {"255 on board: 254 is the highest number",
         Open(255,
              [] {
                  // Numbers 0 to 253 are whole, which leaves 254 as the one candidate.
                  std::set<int> all;
                  for (int n = 0; n < 254; ++n)
                      all.insert(n);
                  return all;
              }()),
         254},
        {"fetching off", with(Open(4), [](auto& s) { s.bAutoFetch = false; }), std::nullopt},
        {"the line down", with(Open(4), [](auto& s) { s.bLineOpen = false; }), std::nullopt},
        {"a fetch runs", with(Open(4), [](auto& s) { s.bFetchRunning = true; }), std::nullopt},
        {"a dialog of the user's is open", with(Open(4), [](auto& s) { s.bUserDialogOpen = true; }), std::nullopt},
        {"120 s left", with(Open(4), [](auto& s) { s.dLosUnix = s.dNowUnix + 120; }), 0},
        {"119.5 s left", with(Open(4), [](auto& s) { s.dLosUnix = s.dNowUnix + 119.5; }), std::nullopt},
        {"between passes", with(Open(4), [](auto& s) { s.dLosUnix.reset(); }), std::nullopt},
        {"the sky known: telemetry heard is not enough",
         with(Open(4),
              [](auto& s) {
                  s.dLosUnix.reset();
                  s.dHeardSeconds = 600;
              }),
         std::nullopt},
        {"no sky, 10 s heard",
         with(Open(4),
              [](auto& s) {
                  s.bKnowsSky = false;
                  s.dLosUnix.reset();
                  s.dHeardSeconds = 10;
              }),
         0},
        {"no sky, 9 s heard",
         with(Open(4),
              [](auto& s) {
                  // The LOS set by Open stays 300 s ahead here, yet does not help: without a known
                  // sky the seconds heard decide, and 9 is under the 10 needed.
                  s.bKnowsSky = false;
                  s.dHeardSeconds = 9;
              }),
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A new planner for each case, so that tries counted in one do not weigh on the next.
        CAutoFetchPlanner planner;
        EXPECT_EQ(planner.Decide(c.scene), c.image) << c.what;
    }
}

TEST(AutoFetchDecision, AnImageIsTriedThreeTimesAPassThenTheNextOneAndAgainNextPass)
{
    CAutoFetchPlanner planner;
    // Image 0 has holes, 1 and 2 are missing. Decide counts a try whenever it names an image, so
    // three calls use up image 0 without a fetch being run.
    CFetchScene scene = Open(3, {}, {0});
    // Image 0 keeps ending with holes: three tries, then image 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(planner.Decide(scene), 0) << i;
    EXPECT_EQ(planner.Decide(scene), 1);
    scene = Open(3, {1, 2}, {0});
    EXPECT_EQ(planner.Decide(scene), std::nullopt); // 0 is used up, the rest whole
    scene.dPassKey += 5700;                         // the next pass
    // First try of the new pass. With the five refusals below uncounted, two more answers of 0
    // make three, and the call after them gets nothing because 1 and 2 are whole.
    EXPECT_EQ(planner.Decide(scene), 0);
    // Asking when there is no opportunity counts no try.
    scene.bUserDialogOpen = true;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(planner.Decide(scene), std::nullopt);
    scene.bUserDialogOpen = false;
    EXPECT_EQ(planner.Decide(scene), 0);
    EXPECT_EQ(planner.Decide(scene), 0);
    EXPECT_EQ(planner.Decide(scene), std::nullopt);
}

TEST(AutoFetchDecision, ARefusedImageEndsTheAskingAtItsNumberForThePass)
{
    CAutoFetchPlanner planner;
    CFetchScene scene = Open(200, {0, 1});
    EXPECT_EQ(planner.Decide(scene), 2);
    // The second try of image 2, still under the limit of three, so the empty answer that follows
    // comes from Refused and not from used-up tries.
    EXPECT_EQ(planner.Decide(scene), 2);
    planner.Refused(2); // telemetry claimed more than there is
    EXPECT_EQ(planner.Decide(scene), std::nullopt);
    // The pass key is the same as before, so the refusal still stands; image 0 lies below it and
    // may be fetched.
    scene = Open(200, {1});
    EXPECT_EQ(planner.Decide(scene), 0); // below the refused one
    scene.dPassKey += 5700;
    // Images 0 and 1 are whole again, so an answer of 2 shows that the new pass has lifted the
    // refusal.
    scene.held = [](int n) { return n < 2 ? ImageHeld::Whole : ImageHeld::Missing; };
    EXPECT_EQ(planner.Decide(scene), 2);
}

TEST(AutoFetchDecision, AFetchTheUserStoppedEndsFetchingForThePass)
{
    CAutoFetchPlanner planner;
    CFetchScene scene = Open(200, {});
    EXPECT_EQ(planner.Decide(scene), 0);
    // Image 0 has had one try and 199 others are missing, so the empty answer can come from Hold
    // alone, which covers more than the image being fetched.
    planner.Hold();
    EXPECT_EQ(planner.Decide(scene), std::nullopt);
    scene.dPassKey += 5700;
    EXPECT_EQ(planner.Decide(scene), 0);
}

TEST(AutoFetchDecision, TelemetryHeardWithoutAGapAndThePassItBelongsTo)
{
    // Tick takes the time of the last frame and the present time, in that order; a last frame of 0
    // means none was heard. A gap is the difference between the two at a tick.
    CHeardRun run;
    const std::time_t t0 = 1'000'000;
    run.Tick(0, t0); // nothing heard yet
    EXPECT_EQ(run.Seconds(t0), 0);
    EXPECT_EQ(run.PassStart(), 0);
    for (std::time_t t = t0; t <= t0 + 10; ++t)
        run.Tick(t, t);
    // Eleven ticks, but 10 s: the run is measured from its first frame to the time asked about,
    // not by counting ticks.
    EXPECT_EQ(run.Seconds(t0 + 10), 10);
    EXPECT_EQ(run.PassStart(), t0);
    // 3 s without a frame is no gap, 4 s is.
    run.Tick(t0 + 10, t0 + 13);
    EXPECT_EQ(run.Seconds(t0 + 13), 13);
    // 14 - 10 is a gap of 4 s, so the run falls to 0, while the pass keeps its start until the
    // longer silence tested below.
    run.Tick(t0 + 10, t0 + 14);
    EXPECT_EQ(run.Seconds(t0 + 14), 0);
    run.Tick(t0 + 15, t0 + 15);
    EXPECT_EQ(run.Seconds(t0 + 16), 1);
    EXPECT_EQ(run.PassStart(), t0);

    // The station's own fetch, from t0 + 20 to t0 + 90: the same pass, and the
    // telemetry counts again from the first frame after it, however soon that comes.
    run.Tick(t0 + 20, t0 + 20);
    // The frames at 15 and 20 are 5 s apart, yet the run goes on from 15: no tick came in between
    // to find the last frame 4 s old.
    EXPECT_EQ(run.Seconds(t0 + 20), 5);
    // No tick came for 70 s, longer than the silence that ends a pass. FetchEnded keeps the pass
    // start at t0 and makes the run begin afresh.
    run.FetchEnded(t0 + 90);
    run.Tick(t0 + 90, t0 + 90);
    EXPECT_EQ(run.Seconds(t0 + 90), 0);
    EXPECT_EQ(run.PassStart(), t0);
    run.Tick(t0 + 91, t0 + 91);
    // The run began at 90, and the time asked about is 95, so the answer is 5 although the last
    // tick was at 91.
    EXPECT_EQ(run.Seconds(t0 + 95), 5);

    // Silent for longer than 30 s: the pass is over; the next frame begins one.
    run.Tick(t0 + 95, t0 + 125);
    EXPECT_EQ(run.PassStart(), t0);
    // 125 - 95 is 30 s and still the same pass; 126 - 95 is 31 s and ends it, so PassStart returns
    // to 0 until another frame is heard.
    run.Tick(t0 + 95, t0 + 126);
    EXPECT_EQ(run.PassStart(), 0);
    run.Tick(t0 + 200, t0 + 200);
    EXPECT_EQ(run.PassStart(), t0 + 200);
}
