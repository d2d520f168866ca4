// The image catalogue against real SQLite files: what a download leaves in it
// (counted from the file and its block map), what survives a reopen and a
// kill, and one clear sentence for every file it cannot use.
#include "block_map.h"
#include "image_catalogue.h"
#include "small_file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

// Readable failures: the text, not its code units.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace nobrel::image;
using namespace nobrel::test;

namespace {

// Set only for a child process. A test that finds it runs the child's part on the folder it names,
// and without it runs the parent's part. The next name does the same for the small file system.
constexpr char kChildFolder[] = "NOBREL_CATALOGUE_CHILD";
constexpr char kMountedAt[] = "NOBREL_SMALL_FS";
constexpr uid_t kNobody = 65534;

const QDateTime kFirst = QDateTime::fromString("2027-01-02T10:00:00Z", Qt::ISODate);
// An hour and a half later, 11:30 UTC, so that the first and last time of an entry can be told
// apart.
const QDateTime kSecond = kFirst.addSecs(5400);

// A download of image nImage into path that lost the given blocks: the file
// holds the others in order, the map says which cycle stored which.
void WriteDownload(const QString& path, int nImage, const std::set<int>& lost)
{
    // Writing to a path used before replaces both files, which the tests use to stand for a later
    // download into the same file or for a file cut short. Both are closed when the function
    // returns, so the catalogue finds them complete on disc.
    DownloadInfo info;
    info.image = nImage;
    info.utc = kFirst;
    QByteArray map = FormatMapHeader(info), file;
    BlockTracker tracker;
    for (int b = 0; b < kImageBlocks; ++b) {
        // A lost block gives two lines in the map and no bytes. With {7, 100, 1451} the map has
        // 1455 cycles and the file 1449 blocks, the number the catalogue must arrive at.
        const bool bLost = lost.count(b) > 0;
        if (bLost) // failed twice: the PHT goes on to the next block
            for (int i = 0; i < 2; ++i)
                map += FormatMapLine(tracker.Record(CycleOutcome::BadCheck));
        else
            map += FormatMapLine(tracker.Record(CycleOutcome::Stored));
        if (!bLost)
            file += QByteArray(kBlockBytes, static_cast<char>(b % 251));
    }
    QFile raw(path), blocks(MapPathFor(path));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly) && blocks.open(QIODevice::WriteOnly));
    raw.write(file);
    blocks.write(map);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a folder of its own, removed with the fixture, so no catalogue or image is left
// over for the next.
struct CatalogueTest : ::testing::Test {
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString DbPath() const { return Path("images.sqlite"); }
};

// Cuts the entries down to image number and stored blocks but keeps their order, so comparing the
// result also checks how the catalogue sorts.
std::vector<std::pair<int, int>> NumbersAndStored(const std::vector<CCatalogueEntry>& entries)
{
    std::vector<std::pair<int, int>> v;
    for (const CCatalogueEntry& e : entries)
        v.emplace_back(e.nImage, e.nStored);
    return v;
}

} // namespace

TEST_F(CatalogueTest, ADownloadIsCountedFromItsFileAndMapAndASecondOneAddsToTheEntry)
{
    CImageCatalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.Open(DbPath(), &error)) << error.toStdString();
    WriteDownload(Path("img2.RAW"), 2, {7, 100, 1451});
    WriteDownload(Path("img0.RAW"), 0, {});
    WriteDownload(Path("img2b.RAW"), 2, {5});
    // Record is given no count: the number of stored blocks has to come from the file and the map
    // beside it, which is why the downloads are written first.
    ASSERT_TRUE(catalogue.Record(2, Path("img2.RAW"), kFirst, &error)) << error.toStdString();
    ASSERT_TRUE(catalogue.Record(0, Path("img0.RAW"), kSecond, &error));
    ASSERT_TRUE(catalogue.Record(2, Path("img2b.RAW"), kSecond, &error));

    // Recorded in the order 2, 0, 2 but listed by image number. An image may have several entries,
    // one for each file.
    EXPECT_EQ(NumbersAndStored(catalogue.Entries()),
              (std::vector<std::pair<int, int>>{{0, 1452}, {2, 1449}, {2, 1451}}));
    EXPECT_EQ(NumbersAndStored(catalogue.WithHoles()), (std::vector<std::pair<int, int>>{{2, 1449}, {2, 1451}}));
    EXPECT_TRUE(catalogue.HoldsWhole(0));
    EXPECT_FALSE(catalogue.HoldsWhole(2));
    EXPECT_FALSE(catalogue.Holed(0));
    ASSERT_TRUE(catalogue.Holed(2));
    EXPECT_EQ(catalogue.Holed(2)->strFile, Path("img2b.RAW")); // the newer of the two
    EXPECT_FALSE(catalogue.Holed(3));

    // The holes filled by a second download into the same file.
    WriteDownload(Path("img2.RAW"), 2, {});
    // Same path and same image, so the entry is brought up to date instead of a new one being
    // added: the first time stays, the last one moves on, and the downloads go from 1 to 2.
    ASSERT_TRUE(catalogue.Record(2, Path("img2.RAW"), kSecond, &error));
    const CCatalogueEntry e = catalogue.Entries()[1];
    EXPECT_EQ(e.strFile, Path("img2.RAW"));
    EXPECT_EQ(e.first, kFirst);
    EXPECT_EQ(e.last, kSecond);
    // Checked apart from the times because QDateTime compares moments: a local time for the same
    // moment would pass the two checks above.
    EXPECT_EQ(e.first.timeSpec(), Qt::UTC);
    EXPECT_EQ(e.nDownloads, 2);
    EXPECT_TRUE(e.Whole());
    EXPECT_TRUE(catalogue.HoldsWhole(2));
    // The file img2b.RAW still lacks block 5, but image 2 is now held whole in another file, so
    // there is nothing left to fetch for it.
    EXPECT_FALSE(catalogue.Holed(2));

    // The same file overwritten by another image (the save dialog's question said yes): a new entry.
    WriteDownload(Path("img2.RAW"), 3, {1});
    ASSERT_TRUE(catalogue.Record(3, Path("img2.RAW"), kSecond.addSecs(60), &error));
    // Image 3 is the highest number, so its entry is the last in the list.
    const CCatalogueEntry replaced = catalogue.Entries().back();
    EXPECT_EQ(replaced.nImage, 3);
    EXPECT_EQ(replaced.nDownloads, 1);
    EXPECT_EQ(replaced.first, kSecond.addSecs(60));
    // Still the three files img0, img2 and img2b: the new entry took the place of the old one for
    // that path.
    EXPECT_EQ(catalogue.Entries().size(), 3u);
}

TEST_F(CatalogueTest, WhatIsRecordedOutlivesTheProgramAndTheFileSaysWhichSchemaItHolds)
{
    QString error;
    WriteDownload(Path("img1.RAW"), 1, {3});
    {
        // The inner block closes the first catalogue, so the second has to read everything from
        // the file.
        CImageCatalogue catalogue;
        ASSERT_TRUE(catalogue.Open(DbPath(), &error));
        ASSERT_TRUE(catalogue.Record(1, Path("img1.RAW"), kFirst, &error));
    }
    CImageCatalogue again;
    ASSERT_TRUE(again.Open(DbPath(), &error)) << error.toStdString();
    EXPECT_EQ(NumbersAndStored(again.Entries()), (std::vector<std::pair<int, int>>{{1, 1451}}));
    // Closed before the plain connection below looks into the file and changes it.
    again.Close();
    {
        // The connection and its query must be gone before removeDatabase is called, because Qt
        // keeps a connection in use while copies of it exist. Hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(DbPath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA user_version") && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
        // The rollback journal, deleted after each commit. The test of a kill mid-write looks for
        // that journal beside the database.
        EXPECT_EQ(q.value(0).toString(), "delete");
        // One above the schema number just read, which is how a catalogue from a newer program
        // looks. The same object must then refuse to open it.
        ASSERT_TRUE(q.exec("PRAGMA user_version=2"));
    }
    QSqlDatabase::removeDatabase("peek");
    EXPECT_FALSE(again.Open(DbPath(), &error));
    EXPECT_EQ(error, "The image catalogue " + DbPath() +
                         " was written by a newer Nobrel; images are not catalogued by this one.");
}

TEST_F(CatalogueTest, ReconcileBringsEntriesInLineWithTheirFilesAndDropsTheGoneOnes)
{
    CImageCatalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.Open(DbPath(), &error));
    WriteDownload(Path("a.RAW"), 0, {});
    WriteDownload(Path("b.RAW"), 1, {});
    WriteDownload(Path("c.RAW"), 2, {});
    // Picks one letter for each image: image 0 goes to a.RAW, 1 to b.RAW and 2 to c.RAW.
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(catalogue.Record(n, Path(QString("abc")[n] + QString(".RAW")), kFirst, &error));
    // Killed mid-download: the file and its map were cut where the kill came.
    WriteDownload(Path("a.RAW"), 0, {10, 11, 12});
    ASSERT_TRUE(QFile::remove(Path("b.RAW")));
    // Afterwards a.RAW counts 1449 blocks instead of 1452, the entry for the removed b.RAW is
    // gone, and c.RAW is as it was.
    catalogue.Reconcile();
    EXPECT_EQ(NumbersAndStored(catalogue.Entries()), (std::vector<std::pair<int, int>>{{0, 1449}, {2, 1452}}));
}

namespace {

// The child of the next test: a write that spills into the database file, killed before it commits.
void KilledMidWrite(const char* folder)
{
    // Uses a plain connection and not the catalogue, since the transaction has to be stopped
    // halfway, at a point the catalogue's own calls do not offer.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "killed");
    db.setDatabaseName(QString(folder) + "/images.sqlite");
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // With a cache of one page SQLite cannot keep the changes in memory. It has to write them to
    // the database file before the commit, after saving the old pages in the journal.
    ASSERT_TRUE(q.exec("PRAGMA cache_size=1"));
    ASSERT_TRUE(q.exec("BEGIN"));
    // The change that recovery must undo: if it stayed, image 4 would show 0 blocks instead of
    // 1452.
    ASSERT_TRUE(q.exec("UPDATE images SET stored = 0"));
    // Some 400 kB of rows, far more than the cache holds. The number after the 200 letters keeps
    // the texts apart.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(q.exec(QString("INSERT INTO images VALUES ('%1%2', 9, 0, 0, 0, 1)").arg(QString(200, 'x')).arg(i)));
    // This signal cannot be caught, so no destructor runs and nothing is rolled back: the
    // half-written file and its journal stay behind.
    std::raise(SIGKILL);
}

} // namespace

TEST_F(CatalogueTest, AKillMidWriteLeavesTheCatalogueAsItWas)
{
    // In the child the variable is set, and this same test then does the writing and dies instead
    // of starting another child.
    if (const char* folder = std::getenv(kChildFolder))
        return KilledMidWrite(folder);
    QString error;
    WriteDownload(Path("img4.RAW"), 4, {});
    {
        // Closed before the fork, since an open SQLite connection must not be carried into a child
        // process.
        CImageCatalogue catalogue;
        ASSERT_TRUE(catalogue.Open(DbPath(), &error));
        ASSERT_TRUE(catalogue.Record(4, Path("img4.RAW"), kFirst, &error));
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kChildFolder, dir.path().toLocal8Bit().constData(), 1);
        // The child starts this executable afresh with a filter for this one test, so it does not
        // go on with Qt and SQLite state copied from the parent. If exec fails, _exit leaves
        // without running the parent's cleanup.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        ::execl(self.c_str(), self.c_str(), "--gtest_filter=CatalogueTest.AKillMidWriteLeavesTheCatalogueAsItWas",
                nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only death by the signal counts. A normal end, whatever its status, would mean that a step
    // failed before the kill and the file was never left half written.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(QFile::exists(DbPath() + "-journal")) << "the write never reached the file";

    CImageCatalogue catalogue;
    ASSERT_TRUE(catalogue.Open(DbPath(), &error)) << error.toStdString();
    // Opening plays the journal back: the old count is there again and the rows for image 9 are
    // gone.
    EXPECT_EQ(NumbersAndStored(catalogue.Entries()), (std::vector<std::pair<int, int>>{{4, 1452}}));
    EXPECT_FALSE(QFile::exists(DbPath() + "-journal"));
}

// A catalogue of many entries, for damage to cut into.
void WriteLongCatalogue(const QString& folder)
{
    // The catalogue is closed on return, so the caller damages a file that nobody has open.
    CImageCatalogue c;
    QString e;
    ASSERT_TRUE(c.Open(folder + "/images.sqlite", &e));
    WriteDownload(folder + "/x.RAW", 0, {});
    for (int i = 0; i < 300; ++i) {
        // Each entry needs a file of its own, because recording the same path again would not add
        // a row for it. The map is not copied along, so these images are recorded without one.
        ASSERT_TRUE(QFile::copy(folder + "/x.RAW", folder + QString("/x%1.RAW").arg(i)));
        ASSERT_TRUE(c.Record(i, folder + QString("/x%1.RAW").arg(i), kFirst, &e));
    }
}

TEST(CatalogueTrouble, AFileItCannotUseIsSaidInOneSentenceAndTheCallsAfterDoNothing)
{
    // Filled in twice. The first arg puts the text "%1" back in its place together with the
    // reason, and the path goes in when the case runs and its folder is known.
    const QString damaged = "The image catalogue %1 is damaged (%2); images are not catalogued until it is mended "
                            "or removed.";
    struct Case {
        const char* name;
        QString path; // below the test's folder
        std::function<void(const QString& folder)> make;
        QString said; // %1 the catalogue's path, %2 its folder
    } cases[] = {
        {"not a database", "images.sqlite",
         [](const QString& f) { WriteBytes(f + "/images.sqlite", QByteArray(4096, 'g')); },
         damaged.arg("%1", "file is not a database")},
        {"a folder", "images.sqlite", [](const QString& f) { QDir().mkpath(f + "/images.sqlite"); },
         "The image catalogue %1 is a folder, not a file; images are not catalogued until it is moved aside."},
        {"a file where its folder should be", "sub/images.sqlite",
         [](const QString& f) { WriteBytes(f + "/sub", "x"); },
         "The folder %2 for the image catalogue cannot be created; images are not catalogued until it can be."},
        {"cut short", "images.sqlite",
         [](const QString& f) {
             WriteLongCatalogue(f);
             QFile db(f + "/images.sqlite");
             // The header still speaks of all the pages while half of them are gone, so the damage
             // shows in the file's size.
             ASSERT_TRUE(db.resize(db.size() / 2));
         },
         damaged.arg("%1", "database disk image is malformed")},
        {"a page overwritten", "images.sqlite",
         [](const QString& f) {
             WriteLongCatalogue(f);
             QFile db(f + "/images.sqlite");
             // Only the last 4096 bytes change and the size stays right, so the damage is found
             // only by looking at that page. The page number in the expected sentence depends on
             // how long the catalogue is: another number of entries above may move it.
             ASSERT_TRUE(db.open(QIODevice::ReadWrite) && db.seek(db.size() - 4096));
             db.write(QByteArray(4096, 'z'));
         },
         damaged.arg("%1", "Page 16: btreeInitPage() returns error code 11")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        c.make(dir.path());
        const QString path = dir.filePath(c.path);
        CImageCatalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.Open(path, &error));
        // Plain replacement instead of arg, because not every sentence uses both marks. For
        // sub/images.sqlite the second mark becomes the folder sub, which is the one that cannot
        // be made.
        EXPECT_EQ(error, QString(c.said).replace("%1", path).replace("%2", QFileInfo(path).absolutePath()));
        EXPECT_FALSE(catalogue.IsOpen());
        // A complete and valid download, so that the refusal after it can only come from the
        // catalogue that is not open.
        WriteDownload(dir.filePath("img.RAW"), 1, {});
        EXPECT_FALSE(catalogue.Record(1, dir.filePath("img.RAW"), kFirst, &error));
        EXPECT_TRUE(catalogue.Entries().empty());
        catalogue.Reconcile();
    }
}

namespace {

// Runs the named test of this executable again in a child, with envName=envValue
// and, when uid is given, as that user; its exit status, or -1.
int RunChild(const std::string& test, const char* envName, const std::string& envValue, std::optional<uid_t> uid = {})
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string filter = "--gtest_filter=" + test;
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: once the user is changed, the process may no longer change its
        // groups. The statuses 126 and 127 tell a failed change of user and a failed exec from a
        // failed test.
        if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0))
            ::_exit(126);
        ::setenv(envName, envValue.c_str(), 1);
        ::execl(self.c_str(), self.c_str(), filter.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    // A child killed by a signal has no exit status and gives -1, so a crash is not taken for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder's catalogue as a user who may read but not write it (the file,
// or the folder the journal goes in).
void ReadOnlyCases(const QString& root)
{
    // Two different obstacles: in the first folder the file itself refuses writing, in the second
    // the file would allow it but the folder does not, and SQLite could not create its journal
    // there.
    const QString file = root + "/file/images.sqlite", folder = root + "/folder";
    const QString until = "; images are not catalogued until it can be.";
    for (const auto& [path, said] :
         {std::pair{file, "The image catalogue " + file + " is read-only" + until},
          std::pair{folder + "/images.sqlite", "The folder " + folder + " of the image catalogue is read-only" + until},
          std::pair{folder + "/new.sqlite", "The folder " + folder + " of the image catalogue is read-only" + until}}) {
        SCOPED_TRACE(path.toStdString());
        CImageCatalogue catalogue;
        QString error;
        EXPECT_FALSE(catalogue.Open(path, &error));
        EXPECT_EQ(error, said);
        // The catalogue that did not exist before must not have been left behind by the attempt to
        // open it.
        EXPECT_FALSE(QFile::exists(folder + "/new.sqlite"));
    }
}

// Leaves a closed catalogue without entries, made while writing is still allowed.
void MakeCatalogue(const QString& path)
{
    CImageCatalogue c;
    QString error;
    ASSERT_TRUE(c.Open(path, &error)) << error.toStdString();
}

} // namespace

TEST(CatalogueTrouble, AReadOnlyFileOrFolderIsSaidAndNothingIsWritten)
{
    if (const char* root = std::getenv(kChildFolder))
        return ReadOnlyCases(root);
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/file") && QDir().mkpath(root + "/folder"));
    MakeCatalogue(root + "/file/images.sqlite");
    MakeCatalogue(root + "/folder/images.sqlite");
    const auto mode = [](const QString& path, mode_t m) { ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), m), 0); };
    // A temporary folder is open to its owner alone. Without this the child running as nobody
    // could not even reach the files, and the cases would fail for another reason.
    mode(root, 0755);
    if (::geteuid() != 0) {
        mode(root + "/file/images.sqlite", 0444);
        mode(root + "/folder", 0555);
        ReadOnlyCases(root);
        // Writing is allowed again so that the temporary folder can be removed with what is in it.
        mode(root + "/folder", 0755);
        return;
    }
    // Root writes everything: the cases run as nobody, who owns what it may write.
    const auto own = [](const QString& path) {
        ASSERT_EQ(::chown(path.toLocal8Bit().constData(), kNobody, kNobody), 0);
    };
    // Nobody gets the folder but not the file in it, and in the next line the file but not its
    // folder. That gives the same two obstacles that the modes above give an ordinary user.
    own(root + "/file");
    own(root + "/folder/images.sqlite");
    EXPECT_EQ(RunChild("CatalogueTrouble.AReadOnlyFileOrFolderIsSaidAndNothingIsWritten", kChildFolder,
                       root.toStdString(), kNobody),
              0)
        << "the run as nobody failed; its output is above";
}

namespace {

// Writes until the file system has no room left.
void FillUp(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Whole blocks first for speed, then single bytes, which use up the room left where a block no
    // longer fits.
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void FullDiscCases(const QString& small)
{
    QTemporaryDir images; // the downloads themselves are elsewhere, with room
    WriteDownload(images.filePath("a.RAW"), 0, {});
    WriteDownload(images.filePath("b.RAW"), 1, {});
    const QString full =
        "The disc holding the image catalogue %1 is full; images are not catalogued until there is room.";
    const QString path = small + "/images.sqlite";
    CImageCatalogue catalogue;
    QString error;
    ASSERT_TRUE(catalogue.Open(path, &error)) << error.toStdString();
    ASSERT_TRUE(catalogue.Record(0, images.filePath("a.RAW"), kFirst, &error));
    FillUp((small + "/filler").toStdString());
    // The disc ran full under an open catalogue. The call fails with the sentence, and the entry
    // recorded before can still be read, with no trace of the one refused.
    EXPECT_FALSE(catalogue.Record(1, images.filePath("b.RAW"), kSecond, &error));
    EXPECT_EQ(error, full.arg(path));
    EXPECT_EQ(NumbersAndStored(catalogue.Entries()), (std::vector<std::pair<int, int>>{{0, 1452}}));

    // Creating a catalogue needs room too, so a full disc must be told apart here from a folder
    // that cannot be written.
    CImageCatalogue fresh;
    EXPECT_FALSE(fresh.Open(small + "/new.sqlite", &error));
    EXPECT_EQ(error, full.arg(small + "/new.sqlite"));

    ASSERT_TRUE(QFile::remove(small + "/filler"));
    // The same catalogue object goes on without being opened again: a full disc refuses one record
    // but does not shut the catalogue.
    ASSERT_TRUE(catalogue.Record(1, images.filePath("b.RAW"), kSecond, &error)) << error.toStdString();
    EXPECT_EQ(catalogue.Entries().size(), 2u);
}

} // namespace

TEST(CatalogueTrouble, AFullDiscIsSaidAndWhatWasRecordedStays)
{
    if (const char* mounted = std::getenv(kMountedAt))
        return FullDiscCases(mounted);
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the six X.
    char pattern[] = "/tmp/nobrel-small-fs-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path dir(pattern);
    const int status = RunOnSmallFileSystems({{dir, "256k"}}, "CatalogueTrouble.AFullDiscIsSaidAndWhatWasRecordedStays",
                                             kMountedAt, dir.string());
    // Done before the status is looked at, since the skips below return and would leave the folder
    // behind.
    std::filesystem::remove_all(dir);
    // These two values mean the small file system could not be set up, so nothing was tested and
    // the test is skipped. Other values come from the run itself and must be 0.
    if (status == kNoNamespace)
        GTEST_SKIP() << "no private mount namespace can be made here (unshare refused)";
    if (status == kNoMount)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0) << "the run on the small file system failed; its output is above";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Made before the tests run because Qt loads its SQLite driver as a plugin and needs the
    // application object for that. The children come through here too, as they start the same
    // executable.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
