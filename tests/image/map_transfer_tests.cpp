// The block map a transfer writes beside its image, against phtsim's
// scripted faults: every block the PHT sent is named, and the map puts the
// stored ones in their places.
#include "station_fixture.h"

#include "clock.h"
#include "file_dialog.h"

#include "block_map.h"
#include "image_source.h"
#include "live_transfer.h"

#include "phtsim/image_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

using namespace std::chrono_literals;
using namespace nobrel::image;

namespace {

// What the transfer told its listener.
class RecordingListener : public TransferListener {
public:
    void TransferStarted(const QString& path, const DownloadInfo& info) override
    {
        ++nStarted;
        startedPath = path;
        startedInfo = info;
    }
    void TransferCycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome) override
    {
        cycles.push_back(entry);
        blocks.push_back(data.toByteArray());
        toCome.push_back(nBlocksToCome);
    }
    void TransferEnded() override { ++nEnded; }

    int nStarted = 0, nEnded = 0;
    QString startedPath;
    DownloadInfo startedInfo;
    std::vector<CycleEntry> cycles;
    std::vector<QByteArray> blocks;
    std::vector<int> toCome;
};

struct Pattern {
    const char* name;
    phtsim::ImageFaults faults;
    std::set<int> lost; // blocks the station never stores
    bool bPlaceable = true;
};

std::vector<Pattern> Patterns()
{
    std::vector<Pattern> patterns(5);
    patterns[0].name = "a bad block";
    patterns[0].faults.bad_check[100] = phtsim::BadCheck::FirstSend;
    patterns[1].name = "a block bad twice";
    patterns[1].faults.bad_check[7] = phtsim::BadCheck::EverySend;
    patterns[1].lost = {7};
    // The run of four failures counts as three cycles: the last block never comes.
    patterns[2].name = "two neighbours bad twice";
    patterns[2].faults.bad_check[7] = patterns[2].faults.bad_check[8] = phtsim::BadCheck::EverySend;
    patterns[2].lost = {7, 8, 1451};
    // Twelve seconds of the station's clock: two waits run out on a quiet line.
    patterns[3].name = "a silent stretch";
    patterns[3].faults.silence_before[300] = 600ms;
    patterns[3].lost = {1451};
    // The 43 bytes shift every later block: what is stored is a rotation of it.
    patterns[4].name = "surplus bytes";
    patterns[4].faults.surplus_after[0] = phtsim::Bytes(43, 0x99);
    patterns[4].bPlaceable = false;
    return patterns;
}

class MapTransfer : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        OpenStation();
        m_pDoc->StartReader();
        m_pDoc->m_pImageListener = &m_listener;
        m_pht->SetImages(phtsim::ImageStore::Generated(2));
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("pass.raw"));
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
        m_previous = nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
            dlg.SetResultPath(m_file.toUtf8().constData());
            return INT_PTR{IDOK};
        });
    }
    void TearDown() override
    {
        nobrel::platform::SetFileDialogHandler(m_previous);
        StationTest::TearDown();
    }
    QByteArray Read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A download of its own each time: into the same file it would add to the last.
    void Run(const phtsim::ImageFaults& faults)
    {
        QFile::remove(m_file);
        phtsim::ExchangeOptions options;
        options.faults = faults;
        m_pht->SetExchange(options);
        m_listener = RecordingListener();
        ASSERT_TRUE(m_pDoc->RetrieveImage(1));
        // Until the simulator has taken in every answer (and sent what follows the last).
        for (std::size_t n = m_pht->Received().size(); m_pht->WaitForReceived(n + 1, 100ms);)
            n = m_pht->Received().size();
    }
    QByteArray Source() const
    {
        const phtsim::Bytes bytes = m_pht->ImageBytes(1);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }

    QTemporaryDir m_dir;
    QString m_file;
    RecordingListener m_listener;
    nobrel::platform::FileDialogHandler m_previous;
};

} // namespace

TEST_F(MapTransfer, NamesEveryBlockThePhtSentAndPlacesTheStoredOnes)
{
    for (const Pattern& p : Patterns()) {
        SCOPED_TRACE(p.name);
        m_pht->ClearReceived();
        const std::size_t nSentBefore = m_pht->Stats().sent_blocks.size();
        Run(p.faults);
        QString error;
        const std::optional<BlockMap> map = ParseBlockMap(Read(MapPathFor(m_file)), &error);
        ASSERT_TRUE(map) << error.toStdString();
        EXPECT_EQ(map->info.image, 1);
        EXPECT_TRUE(map->info.utc.isValid());
        // One line per acknowledgement the station sent.
        const phtsim::Bytes sent = m_pht->Received();
        ASSERT_EQ(map->cycles.size() + 2, sent.size());

        // Every cycle in which a block came names the block the PHT sent.
        const std::vector<std::uint16_t> all = m_pht->Stats().sent_blocks;
        const std::vector<std::uint16_t> sends(all.begin() + static_cast<long>(nSentBefore), all.end());
        std::vector<std::uint16_t> named;
        for (const CycleEntry& e : map->cycles)
            if (e.outcome != CycleOutcome::TimedOut)
                named.push_back(static_cast<std::uint16_t>(e.block));
        ASSERT_GE(sends.size(), named.size());
        EXPECT_LE(sends.size(), named.size() + 1); // the block sent after the last answer
        EXPECT_TRUE(std::equal(named.begin(), named.end(), sends.begin()));

        const ImageSource placed = LoadImageSource(m_file);
        ASSERT_TRUE(placed.bMapped) << placed.note.toStdString();
        if (!p.bPlaceable)
            continue;
        QByteArray expected = Source();
        for (int b : p.lost)
            expected.replace(qint64{b} * kBlockBytes, kBlockBytes, QByteArray(kBlockBytes, '\0'));
        EXPECT_TRUE(placed.bytes == expected); // not printed: 371,712 bytes
        EXPECT_EQ(placed.Missing(), static_cast<int>(p.lost.size()));
        for (int b : p.lost)
            EXPECT_FALSE(placed.present[static_cast<std::size_t>(b)]) << b;
    }
}

TEST_F(MapTransfer, TheListenerIsToldOfEveryCycleAsTheMapIs)
{
    phtsim::ImageFaults faults;
    faults.bad_check[3] = phtsim::BadCheck::EverySend;
    Run(faults);
    EXPECT_EQ(m_listener.nStarted, 1);
    EXPECT_EQ(m_listener.nEnded, 1);
    EXPECT_EQ(m_listener.startedPath, m_file);
    EXPECT_EQ(m_listener.startedInfo.image, 1);
    const std::optional<BlockMap> map = ParseBlockMap(Read(MapPathFor(m_file)));
    ASSERT_TRUE(map);
    EXPECT_EQ(m_listener.cycles, map->cycles);
    const QByteArray source = Source();
    for (std::size_t i = 0; i < m_listener.cycles.size(); ++i) {
        const CycleEntry& e = m_listener.cycles[i];
        const QByteArray expected =
            e.outcome == CycleOutcome::Stored ? source.mid(qint64{e.block} * kBlockBytes, kBlockBytes) : QByteArray();
        ASSERT_EQ(m_listener.blocks[i], expected) << i;
    }
    EXPECT_EQ(m_listener.toCome.front(), kImageBlocks - 1);
    EXPECT_EQ(m_listener.toCome.back(), 0);
}

TEST_F(MapTransfer, NoMapBeforeThePhtAccepts)
{
    m_pht->SetImages(phtsim::ImageStore::Generated(0)); // refuses every number
    EXPECT_FALSE(m_pDoc->RetrieveImage(1));
    EXPECT_FALSE(QFile::exists(MapPathFor(m_file)));
    EXPECT_EQ(m_listener.nStarted, 0);
    EXPECT_EQ(m_listener.nEnded, 0);
}
