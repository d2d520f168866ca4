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

constexpr CycleOutcome S = CycleOutcome::Stored, B = CycleOutcome::BadCheck, T = CycleOutcome::TimedOut;

// The file and map of a transfer that stored every block but the given ones;
// each block of the file is filled with its own number.
struct Download {
    QByteArray file;
    BlockMap map;
};

Download Lost(const std::vector<int>& lost)
{
    Download d;
    BlockTracker tracker;
    for (int b = 0; b < kImageBlocks; ++b) {
        const bool bLost = std::find(lost.begin(), lost.end(), b) != lost.end();
        for (CycleOutcome o : bLost ? std::vector{B, B} : std::vector{S})
            d.map.cycles.push_back(tracker.Record(o));
        if (!bLost)
            d.file += QByteArray(kBlockBytes, static_cast<char>(b % 251));
    }
    return d;
}

} // namespace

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
        BlockTracker tracker;
        std::vector<int> blocks;
        for (const auto& [outcome, bQuiet] : c.cycles) {
            const CycleEntry e = tracker.Record(outcome, bQuiet);
            EXPECT_EQ(e.cycle, static_cast<int>(blocks.size())) << c.name;
            blocks.push_back(e.block);
        }
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
}

TEST(BlockMap, ReadsBackWhatIsWritten)
{
    DownloadInfo info;
    info.image = 3;
    info.utc = QDateTime(QDate(2026, 12, 22), QTime(3, 14, 5), Qt::UTC);
    info.callsign = QStringLiteral("DL1ABC\n/P");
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
    crlf.replace("\n", "\r\n");
    const std::optional<BlockMap> copied = ParseBlockMap(crlf, &error);
    ASSERT_TRUE(copied) << error.toStdString();
    EXPECT_EQ(copied->cycles, cycles);
    EXPECT_EQ(copied->info.callsign, QStringLiteral("DL1ABC /P"));
    EXPECT_TRUE(ParseBlockMap("nobrel-blocks 1\n# no cycle yet\n")); // a transfer that stored nothing
}

TEST(BlockMap, EditedOrForeignMapsAreRefusedWithAReason)
{
    const QByteArray head = "nobrel-blocks 1\n";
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
    };
    for (const auto& [name, text] : cases) {
        QString error;
        EXPECT_FALSE(ParseBlockMap(text, &error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

TEST(BlockPlacement, StoredBlocksGoToTheirPlaceAndTheLostOnesStayBlank)
{
    const Download d = Lost({0, 700, 701, 1451});
    const ImageSource source = PlaceBlocks(d.file, d.map);
    ASSERT_TRUE(source.bMapped);
    EXPECT_EQ(source.BlocksText(), QStringLiteral("1448 of 1452 blocks; 4 missing"));
    ASSERT_EQ(source.bytes.size(), kImageBlocks * kBlockBytes);
    for (int b = 0; b < kImageBlocks; ++b) {
        const bool bLost = b == 0 || b == 700 || b == 701 || b == 1451;
        const QByteArray expected(kBlockBytes, bLost ? '\0' : static_cast<char>(b % 251));
        ASSERT_EQ(source.bytes.mid(qint64{b} * kBlockBytes, kBlockBytes), expected) << b;
        ASSERT_EQ(source.present[static_cast<std::size_t>(b)], !bLost) << b;
    }
}

TEST(BlockPlacement, AMapThatDoesNotFitIsIgnoredWithANote)
{
    const Download d = Lost({5});
    // Fewer blocks than the map lists, or more than the one a download cut short leaves.
    for (const QByteArray& file :
         {d.file.left(d.file.size() - kBlockBytes), d.file + QByteArray(kBlockBytes, 'x') + "x"}) {
        const ImageSource source = PlaceBlocks(file, d.map);
        EXPECT_FALSE(source.bMapped);
        EXPECT_EQ(source.bytes, file); // in order, as the file holds them
        EXPECT_TRUE(source.present.empty());
        EXPECT_TRUE(source.note.startsWith(QStringLiteral("Block map ignored"))) << source.note.toStdString();
        EXPECT_TRUE(source.BlocksText().contains(QStringLiteral("no block map")));
    }
}

TEST(BlockPlacement, TheFilesBesideEachOther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.raw"));
    const Download d = Lost({9});
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(d.file);
    image.close();
    BlockMapWriter writer;
    ASSERT_TRUE(writer.Start(MapPathFor(path), {2, {}, {}}));
    for (const CycleEntry& e : d.map.cycles)
        writer.Append(e);
    EXPECT_FALSE(writer.Failed());
    const ImageSource placed = LoadImageSource(path);
    EXPECT_TRUE(placed.bMapped);
    EXPECT_EQ(placed.info.image, 2);
    EXPECT_EQ(placed.Missing(), 1);

    QFile map(MapPathFor(path));
    ASSERT_TRUE(map.open(QIODevice::Append));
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
    EXPECT_FALSE(writer.Start(QStringLiteral("/proc/nobrel-none/pass.raw.blocks"), {}));
    writer.Append({0, 0, S});
    EXPECT_TRUE(writer.Failed());
    BlockMapWriter full;
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        full.Start(QStringLiteral("/dev/full"), {});
        EXPECT_TRUE(full.Failed());
    }
}
