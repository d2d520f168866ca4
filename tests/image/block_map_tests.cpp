// The block map: its lines, the PHT followed through the cycles, and the
// stored blocks put in place, or the map ignored when it does not fit.
#include "block_map.h"
#include "block_map_writer.h"
#include "image_source.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nobrel::image;

namespace {

// One-letter names keep the tables of cycles below readable. In the map's text they come out as
// stored, bad, timeout and held.
constexpr CycleOutcome S = CycleOutcome::Stored, B = CycleOutcome::BadCheck, T = CycleOutcome::TimedOut,
                       H = CycleOutcome::Held;

// The file and map of a transfer that stored every block but the given ones;
// each block of the file is filled with its own number.
struct Download {
    // Holds the stored blocks back to back with no gap for a lost one, so the place of a block in
    // here is not its number. After Lost({5}), block 6 is the sixth block of the file, at index 5.
    QByteArray file;
    BlockMap map;
};

// Runs one tracker through all blocks, so the map's cycle and block numbers come from the tracker
// and not from this loop. Lost({5}) gives 1453 cycles (1451 stored, two bad) and 1451 blocks of
// bytes. The loop and the tracker stay in step only because a lost block takes exactly two
// failures.
Download Lost(const std::vector<int>& lost)
{
    Download d;
    BlockTracker tracker;
    for (int b = 0; b < kImageBlocks; ++b) {
        const bool bLost = std::find(lost.begin(), lost.end(), b) != lost.end();
        // Two failures are what makes the tracker give a block up. With a single one it would
        // expect the same block again, and the next block's outcome would be booked on the lost
        // one.
        for (CycleOutcome o : bLost ? std::vector{B, B} : std::vector{S})
            d.map.cycles.push_back(tracker.Record(o));
        // The fill wraps at 251, so blocks 0, 251, 502 and so on are all zeros, just like a blank.
        // Tests that tell stored from lost therefore look at the present flags as well as at the
        // bytes.
        if (!bLost)
            d.file += QByteArray(kBlockBytes, static_cast<char>(b % 251));
    }
    return d;
}

} // namespace

// A stored block moves the tracker on by one, a first failure keeps it on the same block, and a
// second failure of that block moves it on. Quiet timeouts do not count as failures: in the last
// case block 1 stays due through three of them and is then stored in the fourth cycle that names
// it.
TEST(BlockTracker, FollowsThePhtThroughEveryPattern)
{
    struct Case {
        const char* name;
        std::vector<std::pair<CycleOutcome, bool>> cycles; // outcome, line quiet
        std::vector<int> blocks;
    };
    const Case cases[] = {
        {"all good", {{S, false}, {S, false}, {S, false}}, {0, 1, 2}},
        {"bad once, fetched again", {{S, false}, {B, false}, {S, false}, {S, false}}, {0, 1, 1, 2}},
        {"bad twice: given up", {{B, false}, {B, false}, {S, false}}, {0, 0, 1}},
        // The second block's own resend after three failures in a row.
        {"two neighbours bad twice", {{B, false}, {B, false}, {B, false}, {B, false}, {S, false}}, {0, 0, 1, 1, 2}},
        {"cut block then good", {{T, false}, {S, false}}, {0, 0}},
        // Nothing on the line: no block was out, the 0x20 went unheard.
        {"silent stretch", {{S, false}, {T, true}, {T, true}, {T, true}, {S, false}, {S, false}}, {0, 1, 1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        // The tracker carries the block due and its failures from call to call, so each case needs
        // a fresh one.
        BlockTracker tracker;
        std::vector<int> blocks;
        for (const auto& [outcome, bQuiet] : c.cycles) {
            const CycleEntry e = tracker.Record(outcome, bQuiet);
            // Cycles are numbered from 0 without gaps, repeats included. The size before the push
            // is the number this cycle must have.
            EXPECT_EQ(e.cycle, static_cast<int>(blocks.size())) << c.name;
            blocks.push_back(e.block);
        }
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
}

// Writes a map line by line as a transfer would, pins the exact text, and parses it back. The
// pinned text matters as much as the round trip, since maps already on disc have to stay readable.
TEST(BlockMap, ReadsBackWhatIsWritten)
{
    DownloadInfo info;
    info.image = 3;
    info.utc = QDateTime(QDate(2026, 12, 22), QTime(3, 14, 5), Qt::UTC);
    // The line break inside the callsign must come out as a space. Written as it is, it would
    // split the header and leave a line holding just /P.
    info.callsign = QStringLiteral("DL1ABC\n/P");
    // Block 1 fails once and is stored on its resend, and block 2 does the same after a timeout,
    // so five cycles cover three blocks.
    const std::vector<CycleEntry> cycles = {{0, 0, S}, {1, 1, B}, {2, 1, S}, {3, 2, T}, {4, 2, S}};
    QByteArray text = FormatMapHeader(info);
    for (const CycleEntry& e : cycles)
        text += FormatMapLine(e);
    EXPECT_TRUE(text.startsWith("nobrel-blocks 1\nimage 3\nutc 2026-12-22T03:14:05Z\ncallsign DL1ABC /P\n"));
    EXPECT_TRUE(text.endsWith("1 1 bad\n2 1 stored\n3 2 timeout\n4 2 stored\n"));
    QString error;
    const std::optional<BlockMap> map = ParseBlockMap(text, &error);
    ASSERT_TRUE(map) << error.toStdString();
    EXPECT_EQ(map->cycles, cycles);
    EXPECT_EQ(map->info.image, 3);
    EXPECT_EQ(map->info.utc, info.utc);
    EXPECT_EQ(map->info.callsign, QStringLiteral("DL1ABC /P"));
    // Copied through a system that ends lines with CR LF, it reads the same.
    QByteArray crlf = text;
    // The callsign is checked again after this because it runs to the end of its line, where a
    // carriage return left in place would become part of it.
    crlf.replace("\n", "\r\n");
    const std::optional<BlockMap> copied = ParseBlockMap(crlf, &error);
    ASSERT_TRUE(copied) << error.toStdString();
    EXPECT_EQ(copied->cycles, cycles);
    EXPECT_EQ(copied->info.callsign, QStringLiteral("DL1ABC /P"));
    // The first line is enough for a map: image, utc and callsign may be absent, a line beginning
    // with # is passed over, and no cycle at all is no error.
    EXPECT_TRUE(ParseBlockMap("nobrel-blocks 1\n# no cycle yet\n")); // a transfer that stored nothing
}

TEST(BlockMap, EditedOrForeignMapsAreRefusedWithAReason)
{
    const QByteArray head = "nobrel-blocks 1\n";
    // Each text ends with a line break. Without it the faulty line could count as an unfinished
    // last line, which the parser drops without an error, and the case would test something else.
    const std::pair<const char*, QByteArray> cases[] = {
        {"another file", "P5 704 528 255\n"},
        {"a newer format", "nobrel-blocks 2\n0 0 stored\n"},
        {"a cycle left out", head + "0 0 stored\n2 1 stored\n"},
        {"a block skipped", head + "0 0 stored\n1 2 stored\n"},
        {"a block stored twice", head + "0 0 stored\n1 0 stored\n"},
        {"a block going back", head + "0 0 bad\n1 1 bad\n2 0 stored\n"},
        {"not starting at block 0", head + "0 5 stored\n"},
        {"a block past the image", head + "0 1452 stored\n"},
        {"an unknown outcome", head + "0 0 kept\n"},
        {"a line cut short", head + "0 0 stored\n1 1\n2 2 stored\n"},
        {"a header after the cycles", head + "0 0 stored\nimage 3\n"},
        {"a bad image number", head + "image 300\n0 0 stored\n"},
        {"a signed number", head + "0 +0 stored\n"},
        {"a download out of order", head + "0 0 stored\ndownload 3\n"},
        {"a download with no number", head + "download\n"},
        {"a download at an unreadable time", head + "download 2 utc yesterday\n"},
        {"a download with more words", head + "download 2 at noon\n"},
        {"a header after a download", head + "download 2\nimage 3\n"},
        {"a download not starting at block 0", head + "0 0 stored\ndownload 2\n0 1 stored\n"},
        {"a download going on from the last", head + "0 0 stored\ndownload 2\n1 1 stored\n"},
        {"a held block repeated", head + "0 0 held\n1 0 stored\n"},
    };
    for (const auto& [name, text] : cases) {
        // A fresh string for each case, so that a reason left over from the one before cannot pass
        // for this one's.
        QString error;
        EXPECT_FALSE(ParseBlockMap(text, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(BlockMap, LaterDownloadsReadBackWithTheirCycles)
{
    // Both downloads are of image 1, but a download line has no word for the image. The later
    // entries take it from the header, which the check on later[0].image relies on.
    DownloadInfo first{1, QDateTime(QDate(2027, 1, 2), QTime(12, 0, 0), Qt::UTC), QStringLiteral("DL1ABC")};
    DownloadInfo second{1, QDateTime(QDate(2027, 1, 2), QTime(13, 5, 0), Qt::UTC), QStringLiteral("DL1ABC /P")};
    // The last number is the download, counted from 0 here but from 1 in the text: entries with 1
    // follow the line "download 2". Cycle and block numbers start again at 0 with each download.
    const std::vector<CycleEntry> cycles = {{0, 0, S, 0}, {1, 1, B, 0}, {2, 1, B, 0}, {0, 0, H, 1},
                                            {1, 1, S, 1}, {0, 0, H, 2}, {1, 1, H, 2}};
    QByteArray text = FormatMapHeader(first);
    for (const CycleEntry& e : cycles) {
        // Cycle 0 of a later download is where its line belongs, ahead of its first cycle. The
        // third download gets an empty DownloadInfo, which writes a bare "download 3" and reads
        // back with an invalid time.
        if (e.cycle == 0 && e.download > 0)
            text += FormatDownloadLine(e.download + 1, e.download == 1 ? second : DownloadInfo{});
        text += FormatMapLine(e);
    }
    EXPECT_TRUE(text.contains("2 1 bad\ndownload 2 utc 2027-01-02T13:05:00Z callsign DL1ABC /P\n0 0 held\n1 1 stored\n"
                              "download 3\n0 0 held\n"))
        << text.toStdString();
    QString error;
    const std::optional<BlockMap> map = ParseBlockMap(text, &error);
    ASSERT_TRUE(map) << error.toStdString();
    EXPECT_EQ(map->cycles, cycles);
    // The first download is described by the header and the others by later, so two entries in
    // later make three downloads, and later[0] belongs to the entries whose download is 1.
    EXPECT_EQ(map->Downloads(), 3);
    EXPECT_EQ(map->later[0].utc, second.utc);
    EXPECT_EQ(map->later[0].callsign, second.callsign);
    EXPECT_EQ(map->later[0].image, 1);
    EXPECT_FALSE(map->later[1].utc.isValid());
    EXPECT_FALSE(map->bLastLineCut);
}

// A write that never ended leaves a last line without its end: it is left
// out, whatever it holds, and the rest is the map.
TEST(BlockMap, AnUnfinishedLastLineIsLeftOut)
{
    const QByteArray head = "nobrel-blocks 1\nimage 1\n0 0 stored\n";
    // The second tail looks like a complete cycle but is dropped too, because the line break is
    // the only sign that a write was finished. Dropping it costs one block at most, while trusting
    // a cut line could put blocks in the wrong place.
    for (const QByteArray& tail : {QByteArray("1 1 sto"), QByteArray("1 1 stored"), QByteArray("downl")}) {
        const std::optional<BlockMap> map = ParseBlockMap(head + tail);
        ASSERT_TRUE(map) << tail.toStdString();
        EXPECT_EQ(map->cycles.size(), 1u);
        EXPECT_EQ(map->Downloads(), 1);
        EXPECT_TRUE(map->bLastLineCut);
    }
    // Here the unfinished line is the first one, so nothing is left that marks the text as a block
    // map.
    EXPECT_FALSE(ParseBlockMap("nobrel-bl")); // no map at all
}

TEST(BlockPlacement, StoredBlocksGoToTheirPlaceAndTheLostOnesStayBlank)
{
    // The first block, the last block and two neighbours are lost: the edges, and the run of four
    // failures in which the tracker must give up one block and then the next.
    const Download d = Lost({0, 700, 701, 1451});
    const ImageSource source = PlaceBlocks(d.file, d.map);
    ASSERT_TRUE(source.bMapped);
    EXPECT_EQ(source.BlocksText(), QStringLiteral("1448 of 1452 blocks; 4 missing"));
    // The result has the full size of an image however many blocks are missing, so a block can be
    // found by its number alone.
    ASSERT_EQ(source.bytes.size(), kImageBlocks * kBlockBytes);
    for (int b = 0; b < kImageBlocks; ++b) {
        const bool bLost = b == 0 || b == 700 || b == 701 || b == 1451;
        const QByteArray expected(kBlockBytes, bLost ? '\0' : static_cast<char>(b % 251));
        ASSERT_EQ(source.bytes.mid(qint64{b} * kBlockBytes, kBlockBytes), expected) << b;
        // The bytes cannot settle this for block 251, which is stored but filled with zeros like a
        // lost one.
        ASSERT_EQ(source.present[static_cast<std::size_t>(b)], !bLost) << b;
    }
}

TEST(BlockPlacement, AMapThatDoesNotFitIsIgnoredWithANote)
{
    // The map lists 1451 stored blocks. The first file holds 1450; the second holds one block and
    // one byte too many, which is the smallest surplus refused, since up to one whole block extra
    // is accepted as a download cut short.
    const Download d = Lost({5});
    // Fewer blocks than the map lists, or more than the one a download cut short leaves.
    for (const QByteArray& file :
         {d.file.left(d.file.size() - kBlockBytes), d.file + QByteArray(kBlockBytes, 'x') + "x"}) {
        const ImageSource source = PlaceBlocks(file, d.map);
        EXPECT_FALSE(source.bMapped);
        EXPECT_EQ(source.bytes, file); // in order, as the file holds them
        // With the map ignored there are no flags at all, so present must not be indexed before
        // bMapped has been looked at.
        EXPECT_TRUE(source.present.empty());
        EXPECT_TRUE(source.note.startsWith(QStringLiteral("Block map ignored"))) << source.note.toStdString();
        EXPECT_TRUE(source.BlocksText().contains(QStringLiteral("no block map")));
    }
}

// Two downloads: the second appends what the first lacked, holds the rest.
TEST(BlockPlacement, LaterDownloadsFillTheHolesOfTheFirst)
{
    struct Case {
        const char* name;
        std::vector<int> lostFirst, lostSecond;
        const char* text;
        int nDownloads;
    };
    // In the first case blocks 5 and 700 come from the second download; block 9 fails there but
    // stays present because the first had stored it. In the second case block 9 fails in both and
    // remains the one hole. In the third the second download stores nothing new, so it is not
    // counted and the text names no downloads.
    const Case cases[] = {
        {"all filled", {5, 700}, {9}, "1452 of 1452 blocks, from 2 downloads", 2},
        {"one hole in both", {5, 9}, {9, 1000}, "1451 of 1452 blocks, from 2 downloads; 1 missing", 2},
        {"nothing new", {9}, {9}, "1451 of 1452 blocks; 1 missing", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Download d = Lost(c.lostFirst);
        std::vector<bool> held(kImageBlocks, false);
        // Gathers what the first download stored. The "or" keeps a block held once any of its
        // cycles stored it.
        for (const CycleEntry& e : d.map.cycles)
            held[static_cast<std::size_t>(e.block)] = held[static_cast<std::size_t>(e.block)] || e.outcome == S;
        d.map.later.push_back({});
        // A later download begins again at cycle 0 and block 0, so it cannot go on with the
        // tracker inside Lost.
        BlockTracker tracker;
        for (int b = 0; b < kImageBlocks; ++b) {
            const bool bLost = std::find(c.lostSecond.begin(), c.lostSecond.end(), b) != c.lostSecond.end();
            const bool bHeld = held[static_cast<std::size_t>(b)];
            // A failure comes before being held: block 9 of the first case is bad in this download
            // although the file already has it.
            for (CycleOutcome o : bLost ? std::vector{B, B} : std::vector{bHeld ? H : S}) {
                CycleEntry e = tracker.Record(o);
                // The tracker knows nothing of downloads, so the entry is marked here. Left at 0,
                // these cycles would read as part of the first download.
                e.download = 1;
                d.map.cycles.push_back(e);
            }
            // Held blocks add no bytes. In the first case the file begins with 1450 blocks, then
            // block 5 follows at index 1450 and block 700 at index 1451, so placing them takes the
            // cycles of both downloads.
            if (!bLost && !bHeld)
                d.file += QByteArray(kBlockBytes, static_cast<char>(b % 251));
        }
        const ImageSource source = PlaceBlocks(d.file, d.map);
        ASSERT_TRUE(source.bMapped) << source.note.toStdString();
        EXPECT_EQ(source.BlocksText(), QString::fromUtf8(c.text));
        EXPECT_EQ(source.nDownloads, c.nDownloads);
        for (int b = 0; b < kImageBlocks; ++b) {
            const bool bPresent = source.present[static_cast<std::size_t>(b)];
            // The expected bytes follow from the flag, so this checks that flags and bytes agree.
            // That the right number of blocks is present is checked by the text above.
            const QByteArray expected(kBlockBytes, bPresent ? static_cast<char>(b % 251) : '\0');
            ASSERT_EQ(source.bytes.mid(qint64{b} * kBlockBytes, kBlockBytes), expected) << b;
        }
    }
}

// A kill between a block's write and its line leaves the file up to one
// block longer than the map: the placement stands, the rest is left out.
TEST(BlockPlacement, AFileCutShortOfItsLastLineKeepsItsMap)
{
    const Download d = Lost({5});
    // One whole block is the most that can be left over and three bytes are a block cut partway.
    // Both are dropped without giving up the map.
    for (const QByteArray& extra : {QByteArray(kBlockBytes, 'x'), QByteArray("xyz")}) {
        const ImageSource source = PlaceBlocks(d.file + extra, d.map);
        ASSERT_TRUE(source.bMapped);
        EXPECT_EQ(source.Missing(), 1);
        EXPECT_EQ(source.note, QStringLiteral("The last %1 bytes of the file are not in its block map (a download cut "
                                              "short) and are left out.")
                                   .arg(extra.size()));
        // Block 6 is the sixth block in the file because block 5 is missing, yet it must land at
        // its own place.
        EXPECT_EQ(source.bytes.mid(6 * kBlockBytes, kBlockBytes), QByteArray(kBlockBytes, 6));
    }
}

TEST(HeldDownload, AddsOnlyToAFileOfTheSameImageThatFitsItsMap)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("img.RAW"));
    const Download d = Lost({3});
    // An ASSERT inside the lambda leaves the lambda and not the test, so a failed write shows up
    // again in the checks that follow.
    auto write = [](const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QByteArray map = FormatMapHeader({2, {}, {}});
    for (const CycleEntry& e : d.map.cycles)
        map += FormatMapLine(e);

    // The steps from here build on each other: no file, a file without a map, a matching pair,
    // then a file and a map that no longer go together. Their order matters, as each write changes
    // what the next call finds.
    EXPECT_EQ(ExamineHeldDownload(path, 2).kind, HeldDownload::None);
    write(path, d.file + "xyz");
    EXPECT_EQ(ExamineHeldDownload(path, 2).why, QStringLiteral("it has no block map"));
    // The file and the map each end in an unfinished piece, as after a kill. Neither keeps the
    // download from being taken up.
    write(MapPathFor(path), map + "17 1");
    const HeldDownload held = ExamineHeldDownload(path, 2);
    ASSERT_EQ(held.kind, HeldDownload::Same) << held.why.toStdString();
    EXPECT_EQ(held.nFileBytes, d.file.size()); // the three bytes more are to be cut off
    EXPECT_EQ(held.nStored, kImageBlocks - 1);
    EXPECT_EQ(held.nDownloads, 1);
    EXPECT_FALSE(held.present[3]);
    EXPECT_EQ(ExamineHeldDownload(path, 1).why, QStringLiteral("its block map names image 2"));
    // One byte more than a whole extra block, the same limit that PlaceBlocks keeps.
    write(path, d.file + QByteArray(kBlockBytes + 1, 'x'));
    EXPECT_EQ(ExamineHeldDownload(path, 2).why, QStringLiteral("it does not fit its block map"));
    // The line break makes this a finished line, so it is judged as a map's first line. The
    // parser's own reason is then put into the sentence.
    write(MapPathFor(path), "garbage\n");
    EXPECT_EQ(ExamineHeldDownload(path, 2).why, QStringLiteral("its block map cannot be used: it is no block map"));
    EXPECT_EQ(ExamineHeldDownload(dir.path(), 2).why, QStringLiteral("it is no plain file"));
}

// A later download cuts a last line cut short off the map before its own line.
TEST(BlockMapWriter, ALaterDownloadBeginsOnAWholeLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("img.RAW.blocks"));
    BlockMapWriter first;
    ASSERT_TRUE(first.Start(path, {1, {}, {}}));
    first.Append({0, 0, S});
    {
        // The first writer is still open here. The text expected at the end holds only if Append
        // has already put its line into the file by now.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("1 1 sto");
    }
    BlockMapWriter second;
    // The 2 is the number written in the download line, while the entry appended next carries 1
    // for the same download.
    ASSERT_TRUE(second.Continue(path, 2, {1, QDateTime(QDate(2027, 1, 2), QTime(13, 0, 0), Qt::UTC), {}}));
    second.Append({0, 0, H, 1});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("nobrel-blocks 1\nimage 1\n0 0 stored\ndownload 2 utc 2027-01-02T13:00:00Z\n0 0 held\n"));
}

// The whole way on disc: an image and the map written beside it, found again by LoadImageSource
// from the image's path alone.
TEST(BlockPlacement, TheFilesBesideEachOther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.raw"));
    const Download d = Lost({9});
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(d.file);
    // Closed before loading, so that no bytes are still waiting in the file's buffer.
    image.close();
    BlockMapWriter writer;
    ASSERT_TRUE(writer.Start(MapPathFor(path), {2, {}, {}}));
    for (const CycleEntry& e : d.map.cycles)
        writer.Append(e);
    // Asked once after all the appends, since a failure is remembered by the writer and not
    // returned by each call.
    EXPECT_FALSE(writer.Failed());
    const ImageSource placed = LoadImageSource(path);
    EXPECT_TRUE(placed.bMapped);
    EXPECT_EQ(placed.info.image, 2);
    EXPECT_EQ(placed.Missing(), 1);

    QFile map(MapPathFor(path));
    ASSERT_TRUE(map.open(QIODevice::Append));
    // A finished line, so it is not forgiven as a cut one: the whole map is ignored, the image is
    // still loaded, and the note quotes the line.
    map.write("garbage\n");
    map.close();
    const ImageSource ignored = LoadImageSource(path);
    EXPECT_FALSE(ignored.bMapped);
    EXPECT_TRUE(ignored.note.contains(QStringLiteral("garbage"))) << ignored.note.toStdString();

    const ImageSource missing = LoadImageSource(dir.filePath(QStringLiteral("none.raw")));
    EXPECT_FALSE(missing.bLoaded);
    EXPECT_TRUE(missing.note.contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(LoadImageSource(dir.path()).bLoaded); // a folder
}

TEST(BlockMapWriter, AMapThatCannotBeWrittenIsGivenUpQuietly)
{
    BlockMapWriter writer;
    // Nothing can be created below /proc, even by root, so this fails whoever runs the test. The
    // Append after it must do no harm, because a transfer goes on without its map.
    EXPECT_FALSE(writer.Start(QStringLiteral("/proc/nobrel-none/pass.raw.blocks"), {}));
    writer.Append({0, 0, S});
    EXPECT_TRUE(writer.Failed());
    BlockMapWriter full;
    // On Linux /dev/full can be opened but refuses every write for lack of room, so the failure
    // comes from writing the header and not from opening. The check on its existence skips this
    // part elsewhere.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        full.Start(QStringLiteral("/dev/full"), {});
        EXPECT_TRUE(full.Failed());
    }
}
