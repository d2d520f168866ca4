// A second download of an image into the file of the first keeps every block
// that was good in either, against phtsim with line noise (--noise 1) whose
// seeds put the holes in different places; a kill in the middle leaves a
// file and map that agree, and the next download fills what is left.
#include "station_fixture.h"

#include "clock.h"
#include "file_dialog.h"
#include "image_request_dlg.h"
#include "image_transfer.h"

#include "block_map.h"
#include "image_source.h"
#include "line_noise.h"

#include "phtsim/image_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <map>

using namespace std::chrono_literals;
using namespace nobrel::image;

namespace {

// The holes each seed's noise leaves: blocks bad at every send.
constexpr std::uint32_t kFirstSeed = 3;  // 437, 1094
constexpr std::uint32_t kSecondSeed = 5; // 515, 824
constexpr std::uint32_t kThirdSeed = 12; // 562, 727

class MergeTransfer : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("img1.RAW"));
        m_previous = nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
            dlg.SetResultPath(m_file.toUtf8().constData());
            return INT_PTR{IDOK};
        });
        Open();
    }
    void TearDown() override
    {
        nobrel::platform::SetFileDialogHandler(m_previous);
        StationTest::TearDown();
    }
    void Open()
    {
        OpenStation();
        m_pDoc->StartReader();
        m_pht->SetImages(phtsim::ImageStore::Generated(2));
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    }
    void Noise(std::uint32_t seed, std::map<std::size_t, std::chrono::milliseconds> silence = {})
    {
        phtsim::ExchangeOptions options;
        options.faults = phtsim::cli::ImageNoise(1, seed);
        options.faults.silence_before = std::move(silence);
        m_pht->SetExchange(options);
    }
    BOOL FetchInto()
    {
        return RetrieveImageInto(m_pDoc->Core(), m_consumer->Window(), 1, CString(m_file.toUtf8().constData()), nullptr,
                                 &m_outcome);
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Append(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }
    QByteArray Source() const
    {
        const phtsim::Bytes bytes = m_pht->ImageBytes(1);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    // Every block the file holds is the image's, in its place; the file is
    // as long as the map's stored lines say, or after a kill at most one
    // block longer.
    void ExpectFileAndMapAgree(int nMissing, bool bKilled = false) const
    {
        const ImageSource placed = LoadImageSource(m_file);
        ASSERT_TRUE(placed.bMapped) << placed.note.toStdString();
        const qint64 nMapped = qint64{placed.nStored} * kBlockBytes, nFile = Read(m_file).size();
        if (bKilled && nFile > nMapped) {
            EXPECT_LE(nFile, nMapped + kBlockBytes);
            EXPECT_TRUE(placed.note.contains(QStringLiteral("are not in its block map"))) << placed.note.toStdString();
        } else {
            EXPECT_TRUE(placed.note.isEmpty()) << placed.note.toStdString();
            EXPECT_EQ(nFile, nMapped);
        }
        const QByteArray source = Source();
        for (int b = 0; b < kImageBlocks; ++b) {
            if (placed.present[static_cast<std::size_t>(b)]) {
                ASSERT_EQ(placed.bytes.mid(qint64{b} * kBlockBytes, kBlockBytes),
                          source.mid(qint64{b} * kBlockBytes, kBlockBytes))
                    << b;
            }
        }
        EXPECT_EQ(placed.Missing(), nMissing);
    }
    std::vector<int> Missing() const
    {
        const ImageSource placed = LoadImageSource(m_file);
        std::vector<int> missing;
        for (int b = 0; b < kImageBlocks; ++b)
            if (!placed.present[static_cast<std::size_t>(b)])
                missing.push_back(b);
        return missing;
    }

    QTemporaryDir m_dir;
    QString m_file;
    ImageTransferOutcome m_outcome;
    nobrel::platform::FileDialogHandler m_previous;
};

} // namespace

TEST_F(MergeTransfer, ASecondDownloadFillsTheFirstsHoles)
{
    Noise(kFirstSeed);
    ASSERT_TRUE(m_pDoc->RetrieveImage(1, &m_outcome));
    EXPECT_EQ(Missing(), (std::vector<int>{437, 1094}));
    EXPECT_EQ(m_outcome.nDownloads, 1);

    Noise(kSecondSeed);
    ASSERT_TRUE(m_pDoc->RetrieveImage(1, &m_outcome)); // through the save dialog, as the user would
    ExpectFileAndMapAgree(0);
    const ImageSource placed = LoadImageSource(m_file);
    EXPECT_EQ(placed.BlocksText(), QStringLiteral("1452 of 1452 blocks, from 2 downloads"));
    EXPECT_TRUE(placed.bytes == Source());

    const std::optional<BlockMap> map = ParseBlockMap(Read(MapPathFor(m_file)));
    ASSERT_TRUE(map);
    ASSERT_EQ(map->Downloads(), 2);
    EXPECT_TRUE(map->later[0].utc.isValid());
    // The second download appended only the two blocks the first lacked; the
    // rest it got good are held, among them its own holes' neighbours.
    std::vector<int> stored2;
    int nHeld = 0;
    for (const CycleEntry& e : map->cycles) {
        if (e.download == 1 && e.outcome == CycleOutcome::Stored)
            stored2.push_back(e.block);
        nHeld += e.download == 1 && e.outcome == CycleOutcome::Held ? 1 : 0;
        ASSERT_FALSE(e.download == 1 && e.outcome == CycleOutcome::Held && (e.block == 437 || e.block == 1094));
    }
    EXPECT_EQ(stored2, (std::vector<int>{437, 1094}));
    EXPECT_EQ(nHeld, kImageBlocks - 4); // less its own holes 515 and 824

    EXPECT_EQ(m_outcome.nStored, kImageBlocks);
    EXPECT_EQ(m_outcome.nDownloads, 2);
    EXPECT_EQ(m_outcome.nLost, 2);
    EXPECT_EQ(TransferEndBox(m_outcome).strText.str(),
              "Image Retrieved. See img1.RAW\n1452 of 1452 blocks, from 2 downloads");
}

// No block map, or one of another image: the dialog's own question has been
// asked, so the file is replaced; given to the fetch, it is kept.
TEST_F(MergeTransfer, AFileOfAnotherImageIsReplacedOnlyThroughTheDialog)
{
    const QByteArray other(10 * kBlockBytes, 'o');
    const QByteArray otherMap = FormatMapHeader({0, {}, {}}) + "0 0 stored\n";
    const std::pair<const char*, QByteArray> maps[] = {{"no block map", QByteArray()},
                                                       {"another image's map", otherMap}};
    for (const auto& [name, mapText] : maps) {
        SCOPED_TRACE(name);
        QFile::remove(MapPathFor(m_file));
        QFile::remove(m_file);
        Append(m_file, other);
        if (!mapText.isEmpty())
            Append(MapPathFor(m_file), mapText);
        m_boxes.Clear();
        m_pht->ClearReceived();
        EXPECT_FALSE(FetchInto());
        EXPECT_TRUE(Read(m_file) == other);
        EXPECT_EQ(Read(MapPathFor(m_file)), mapText);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].caption, "Image File Kept");
        EXPECT_NE(m_boxes.Shown()[0].text.find("holds no download of image 1"), std::string::npos);
        EXPECT_EQ(m_outcome.strWhy.str().substr(0, m_file.size()), m_file.toStdString());
        ASSERT_TRUE(m_pht->WaitForReceived(2, 5s));
        EXPECT_EQ(m_pht->Received(), (phtsim::Bytes{'D', 0xFF}));

        ASSERT_TRUE(m_pDoc->RetrieveImage(1, &m_outcome));
        EXPECT_TRUE(Read(m_file) == Source());
        EXPECT_EQ(m_outcome.nDownloads, 1);
        EXPECT_EQ(LoadImageSource(m_file).BlocksText(), QStringLiteral("1452 of 1452 blocks; 0 missing"));
    }
}

// A download killed in the middle, in a process of its own, leaves its
// blocks and their lines; one more block in the file or a cut last line of
// the map, as a kill between the two writes leaves them, is cut off by the
// next download, which fills what is left.
TEST_F(MergeTransfer, AKillDuringASecondDownloadLeavesFileAndMapInStepForAThird)
{
    Noise(kFirstSeed);
    ASSERT_TRUE(m_pDoc->RetrieveImage(1, &m_outcome));
    CloseStation(); // the port is the child's now

    // Held up at block 1000, so that the kill comes before the end.
    Noise(kSecondSeed, {{1000, 3000ms}});
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(FETCH_CHILD_EXE), {QStringLiteral("1"), m_file, QStringLiteral("20")});
    ASSERT_TRUE(child.waitForStarted());
    const QString mapPath = MapPathFor(m_file);
    ASSERT_TRUE(nobrel::test::PumpUntil(
        [&] {
            const QByteArray map = Read(mapPath);
            const qsizetype nAt = map.indexOf("\ndownload 2 ");
            return nAt >= 0 && map.mid(nAt).count('\n') > 700;
        },
        60s));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ExpectFileAndMapAgree(1, true); // block 437 filled, 1094 not reached
    EXPECT_EQ(Missing(), std::vector<int>{1094});

    Append(m_file, Source().mid(0, 100));
    Append(mapPath, "17 1");
    const ImageSource cut = LoadImageSource(m_file);
    ASSERT_TRUE(cut.bMapped);
    EXPECT_TRUE(cut.note.contains(QStringLiteral("are not in its block map"))) << cut.note.toStdString();
    EXPECT_TRUE(cut.note.contains(QStringLiteral("last line was cut short"))) << cut.note.toStdString();

    Open();
    Noise(kThirdSeed);
    ASSERT_TRUE(FetchInto());
    ExpectFileAndMapAgree(0);
    EXPECT_EQ(LoadImageSource(m_file).BlocksText(), QStringLiteral("1452 of 1452 blocks, from 3 downloads"));
    const std::optional<BlockMap> map = ParseBlockMap(Read(mapPath));
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->bLastLineCut);
    EXPECT_EQ(map->Downloads(), 3);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// The fetch that nobreld runs links no window library.
TEST(FetchChild, LinksNoWindowLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(FETCH_CHILD_EXE)});
    ASSERT_TRUE(ldd.waitForFinished(10'000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
}
