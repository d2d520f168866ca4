// The fetch with no window, as the unattended station runs it: no box for
// what is to be expected, each said to the observer as a sentence; the rest
// of the program runs once a cycle.
#include "station_fixture.h"

#include "clock.h"
#include "image_fetch.h"

#include "block_map.h"
#include "live_transfer.h"
#include "replug_line.h"

#include "phtsim/image_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace std::chrono_literals;
using namespace nobrel::image;

namespace {

// Both the fetch's observer and, through Listener(), its own transfer listener, so one object sees
// the messages and the cycles of a fetch. It counts calls and keeps texts for the tests to
// compare, and can steer a fetch through nCancelAt and nHookAt.
class RecordingObserver : public CImageFetchObserver, public TransferListener {
public:
    void CyclesBegin() override { ++nBegun; }
    void CyclesEnd() override { ++nEnded; }
    void BlockStored() override { ++nStored; }
    void Progress(int nPassed, int nLost, int nSecondsLeft) override { last = {nPassed, nLost, nSecondsLeft}; }
    void Note(LPCSTR lpszText) override { notes.push_back(lpszText); }
    // The answer hangs on blocks stored, not on cycles run, and stays yes once the limit is
    // reached. With nCancelAt at 100 it is no at 99 stored and yes from 100 on; a negative limit
    // never cancels. Each question is counted, whatever the answer.
    bool CancelRequested() override
    {
        ++nAsked;
        return nCancelAt >= 0 && nStored >= nCancelAt;
    }
    // Runs the pending Qt events for real, so what the program has queued gets its turn in the
    // middle of a fetch.
    void LetTheRestRun() override
    {
        ++nRuns;
        QCoreApplication::processEvents();
    }
    void Report(const CString& strSentence) override { reports.push_back(strSentence.str()); }
    QString CallSign() override { return QStringLiteral("DL0TST"); }
    TransferListener* Listener() override { return this; }

    void TransferStarted(const QString&, const DownloadInfo&) override {}
    // Cycles are numbered from 0: a hook at 99 runs on the hundredth cycle, after it has been
    // counted.
    void TransferCycle(const CycleEntry& entry, QByteArrayView, int) override
    {
        ++nCycles;
        if (entry.cycle == nHookAt && onCycle)
            onCycle();
    }
    void TransferEnded() override {}

    // Starts at -1 throughout, so a Progress that was never called can't pass for one that
    // reported zeros.
    struct Shown {
        int nPassed = -1, nLost = -1, nSecondsLeft = -1;
        bool operator==(const Shown&) const = default;
    };
    int nBegun = 0, nEnded = 0, nStored = 0, nAsked = 0, nRuns = 0, nCycles = 0;
    int nCancelAt = -1;
    int nHookAt = -1;
    std::function<void()> onCycle;
    Shown last;
    // Tests compare these lists whole, so one message too many fails as surely as a missing one.
    std::vector<std::string> notes, reports;
};

class UnattendedFetch : public nobrel::test::StationTest {
protected:
    // Leaves the station closed: a test either calls Open() or opens it on a line of its own.
    void SetUp() override
    {
        StationTest::SetUp();
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("TAVRIK-1_img1.RAW"));
    }
    // Three generated images, numbered 0 to 2, on a clock running at twenty times real speed.
    void Open()
    {
        OpenStation();
        m_pDoc->StartReader();
        m_pht->SetImages(phtsim::ImageStore::Generated(3));
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    }
    BOOL Fetch(int nImage)
    {
        return FetchImageUnattended(m_pDoc->Core(), m_consumer->Window(), nImage, CString(m_file.toUtf8().constData()),
                                    m_observer, &m_outcome);
    }
    // A file that can't be opened reads as empty, so a missing file and an empty one look the same
    // here.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Takes the terminal as an argument, since the image may come from one other than m_pht.
    QByteArray Source(phtsim::Terminal& pht, int n) const
    {
        const phtsim::Bytes bytes = pht.ImageBytes(static_cast<std::uint8_t>(n));
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    void SetFaults(const phtsim::ImageFaults& faults)
    {
        phtsim::ExchangeOptions options;
        options.faults = faults;
        m_pht->SetExchange(options);
    }

    QTemporaryDir m_dir;
    QString m_file;
    RecordingObserver m_observer;
    ImageTransferOutcome m_outcome;
};

} // namespace

TEST_F(UnattendedFetch, FetchesTheWholeImageLettingTheRestRunOnceACycle)
{
    Open();
    phtsim::ImageFaults faults;
    // Block 100 fails its check once and passes when sent again: 1452 blocks take 1453 cycles and
    // none is lost.
    faults.bad_check[100] = phtsim::BadCheck::FirstSend; // one cycle more than blocks
    SetFaults(faults);
    EXPECT_TRUE(Fetch(1)) << m_outcome.strWhy.str();
    EXPECT_TRUE(Read(m_file) == Source(*m_pht, 1));
    const std::optional<BlockMap> map = ParseBlockMap(Read(MapPathFor(m_file)));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->info.image, 1);
    EXPECT_EQ(map->info.callsign, QStringLiteral("DL0TST"));
    ASSERT_EQ(map->cycles.size(), std::size_t{kImageBlocks + 1});
    // The failed cycle counts here and in nAsked too, but not in nStored.
    EXPECT_EQ(m_observer.nRuns, kImageBlocks + 1);
    EXPECT_EQ(m_observer.nAsked, kImageBlocks + 1);
    EXPECT_EQ(m_observer.nStored, kImageBlocks);
    EXPECT_EQ(m_observer.last, (RecordingObserver::Shown{kImageBlocks, 0, 0}));
    EXPECT_EQ(m_observer.nBegun, 1);
    EXPECT_EQ(m_observer.nEnded, 1);
    EXPECT_TRUE(m_observer.reports.empty());
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(m_outcome.nEnd, IMAGE_END_WHOLE);
    EXPECT_EQ(m_outcome.nStored, kImageBlocks);
    EXPECT_TRUE(m_outcome.strWhy.IsEmpty());
    EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
}

TEST_F(UnattendedFetch, SaysWhyNoCycleRanWithoutABox)
{
    struct Case {
        const char* name;
        bool bMute;
        const char* file; // in place of the usual one
        int nImage;
        std::string sentence;
        phtsim::Bytes sent;
    };
    // The bytes sent show how far each case got: 'D' and the image number when the file could be
    // opened, 'D' and 0xFF in place of the number when it could not.
    const std::vector<Case> cases = {
        {"refused", false, nullptr, 7, "The PHT refused image 7.", {'D', 7}},
        {"silent", true, nullptr, 1, "The PHT did not answer the request for image 1.", {'D', 1}},
        {"unwritable",
         false,
         "/proc/nobrel-no-such-folder/img.RAW",
         1,
         "Unable to write the image file /proc/nobrel-no-such-folder/img.RAW.",
         {'D', 0xFF}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts and reports pile up over fetches, so each case starts with a fresh observer.
        m_observer = RecordingObserver();
        m_pht->ClearReceived();
        phtsim::ImageFaults faults;
        faults.mute = c.bMute;
        SetFaults(faults);
        // The path is not put back afterwards. The case with its own file therefore comes last;
        // one added behind it without a file would inherit the unwritable path.
        if (c.file)
            m_file = QString::fromUtf8(c.file);
        EXPECT_FALSE(Fetch(c.nImage));
        EXPECT_EQ(m_observer.reports, std::vector<std::string>{c.sentence});
        EXPECT_EQ(m_outcome.strWhy.str(), c.sentence);
        EXPECT_EQ(m_outcome.nEnd, IMAGE_END_NONE);
        EXPECT_TRUE(m_boxes.Shown().empty());
        EXPECT_FALSE(QFile::exists(m_file));
        EXPECT_EQ(m_observer.nBegun, 0);
        // The simulator takes the bytes in on its own time, so the fetch may return before they
        // have all been received.
        ASSERT_TRUE(m_pht->WaitForReceived(c.sent.size(), 5s));
        EXPECT_EQ(m_pht->Received(), c.sent);
        EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
    }
}

// The observer's cancel ends the cycles as the window's does: the PHT is put
// back to telemetry while the rest of the program runs.
TEST_F(UnattendedFetch, CancelKeepsWhatCameAndPutsThePhtBack)
{
    Open();
    m_observer.nCancelAt = 100;
    // A cancelled fetch still returns TRUE when blocks were stored; nEnd tells it from a whole
    // image.
    EXPECT_TRUE(Fetch(1));
    EXPECT_EQ(m_outcome.nEnd, IMAGE_END_CANCELLED);
    EXPECT_EQ(m_outcome.nStored, 100);
    // The file is the first 100 blocks of the source without a gap: 100 * 256 = 25,600 bytes.
    EXPECT_TRUE(Read(m_file) == Source(*m_pht, 1).left(100 * kBlockBytes));
    EXPECT_EQ(m_observer.reports, std::vector<std::string>{"The transfer was cancelled: 100 of 1452 blocks stored."});
    EXPECT_EQ(m_observer.notes, std::vector<std::string>{"Ending the transfer..."});
    EXPECT_GT(m_observer.nRuns, 100 + 1); // and during the five seconds after the new request
    EXPECT_TRUE(m_boxes.Shown().empty());
    // Waits until 100 ms pass without a further byte, as the tail checked below is only final once
    // the simulator has taken everything in.
    for (std::size_t n = m_pht->Received().size(); m_pht->WaitForReceived(n + 1, 100ms);)
        n = m_pht->Received().size();
    const phtsim::Bytes sent = m_pht->Received();
    ASSERT_GE(sent.size(), 2u);
    // Acknowledgements of the stored blocks come before these two, so just the end is compared: a
    // new request, answered with the no-image byte.
    EXPECT_EQ(sent[sent.size() - 2], 'D');
    EXPECT_EQ(sent.back(), 0xFF);
}

TEST_F(UnattendedFetch, LineLostIsReportedNotBoxed)
{
    nobrel::test::ReplugLine line;
    // The station is opened on the line that can be pulled, so the images are set on that line's
    // terminal and not on m_pht.
    OpenStation(line.Path(), "[Link]\nReconnectSeconds=1\n");
    m_pDoc->StartReader();
    line.Pht().SetImages(phtsim::ImageStore::Generated(2));
    // Cycle 99 is the hundredth, so with no bad blocks exactly 100 are stored when the line goes.
    m_observer.nHookAt = 99;
    m_observer.onCycle = [&] { line.Pull(); };
    EXPECT_TRUE(Fetch(1));
    EXPECT_EQ(m_outcome.nEnd, IMAGE_END_LINE_LOST);
    EXPECT_EQ(m_observer.reports,
              std::vector<std::string>{"The line was lost during the transfer: 100 of 1452 blocks stored."});
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(Read(m_file).size(), 100 * kBlockBytes);
    // The reader is started again even though the fetch ended by losing its line.
    EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
}
