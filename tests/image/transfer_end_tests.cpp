// A transfer that ends before its cycles are done: the progress dialog's
// Cancel (or Escape) and a device that goes away. Either way the file keeps
// the blocks stored so far, the map says where it stopped and the reader runs.
#include "station_fixture.h"

#include "clock.h"
#include "file_dialog.h"
#include "image_progress_dlg.h"
#include "image_request_dlg.h"
#include "image_transfer.h"

#include "block_map.h"
#include "live_transfer.h"
#include "replug_line.h"

#include "phtsim/image_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

using namespace std::chrono_literals;
using namespace nobrel::image;

namespace {

// The progress dialog on the screen, found as a person would: by its title.
QWidget* ProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Image Progress"))
            return w;
    return nullptr;
}

QString BlocksText(QWidget* pProgress)
{
    for (QLabel* label : pProgress->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("block ")))
            return label->text();
    return {};
}

// Runs a step of the test's own at one cycle of the transfer.
class CycleHook : public TransferListener {
public:
    void TransferStarted(const QString&, const DownloadInfo&) override {}
    void TransferCycle(const CycleEntry& entry, QByteArrayView, int) override
    {
        ++nCycles;
        if (entry.cycle == nAtCycle && onCycle)
            onCycle();
    }
    void TransferEnded() override {}

    int nAtCycle = -1;
    int nCycles = 0;
    std::function<void()> onCycle;
};

class TransferEnd : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("img0.RAW"));
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
        m_previous = nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
            dlg.SetResultPath(m_file.toUtf8().constData());
            return INT_PTR{IDOK};
        });
    }
    void Open(const std::string& strPort, phtsim::Terminal& pht)
    {
        OpenStation(strPort, "[Link]\nReconnectSeconds=1\n");
        m_pDoc->StartReader();
        m_pDoc->m_pImageListener = &m_hook;
        pht.SetImages(phtsim::ImageStore::Generated(1));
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
    // The file holds the first n blocks of the image, and the map says so.
    void ExpectStoredAndMapped(phtsim::Terminal& pht, int nStored, int nBlock, const char* why)
    {
        const phtsim::Bytes source = pht.ImageBytes(0);
        const QByteArray file = Read(m_file);
        ASSERT_EQ(file.size(), nStored * kBlockBytes);
        EXPECT_TRUE(file == QByteArray(reinterpret_cast<const char*>(source.data()), file.size()));
        const QByteArray map = Read(MapPathFor(m_file));
        const auto parsed = ParseBlockMap(map);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(static_cast<int>(parsed->cycles.size()), m_hook.nCycles);
        const QByteArray note = QStringLiteral("# ended after %1 cycles at block %2: %3\n")
                                    .arg(m_hook.nCycles)
                                    .arg(nBlock)
                                    .arg(QLatin1String(why))
                                    .toUtf8();
        EXPECT_TRUE(map.endsWith(note)) << map.right(80).toStdString();
    }

    QTemporaryDir m_dir;
    QString m_file;
    CycleHook m_hook;
    ImageTransferOutcome m_outcome;
    nobrel::platform::FileDialogHandler m_previous;
};

} // namespace

TEST(BlockProgress, Text)
{
    struct Case {
        int nBlock, nLost, nLeft;
        const char* text;
    };
    for (const Case& c :
         {Case{540, 3, 41, "block 540 of 1452, 3 lost, about 0:41 left"}, Case{0, 0, -1, "block 0 of 1452, 0 lost"},
          Case{1, 0, 65, "block 1 of 1452, 0 lost, about 1:05 left"},
          Case{1452, 12, 0, "block 1452 of 1452, 12 lost, about 0:00 left"}})
        EXPECT_EQ(FormatBlockProgress(c.nBlock, c.nLost, c.nLeft), c.text);
}

TEST(TransferEndBox, SaysHowTheCyclesEnded)
{
    struct Case {
        ImageTransferEnd nEnd;
        int nStored, nLost;
        const char* text;
        const char* caption;
        int nDownloads = 1;
    };
    for (const Case& c : {
             Case{IMAGE_END_WHOLE, 1452, 0, "Image Retrieved. See img0.RAW", "Image Retrieved"},
             Case{IMAGE_END_WHOLE, 1449, 3,
                  "Image Retrieved. See img0.RAW\n3 of 1452 blocks were lost (hatched in the viewer)",
                  "Image Retrieved"},
             Case{
                 IMAGE_END_CANCELLED, 540, 2,
                 "Image Retrieved. See img0.RAW\nCancelled: 540 of 1452 blocks stored (the rest hatched in the viewer)",
                 "Image Retrieved"},
             Case{IMAGE_END_LINE_LOST, 99, 1, "The line was lost during the transfer: 99 of 1452 blocks stored",
                  "Line Lost"},
             // Added to the image's earlier downloads: what the file now holds, not what this one lost.
             Case{IMAGE_END_WHOLE, 1452, 3, "Image Retrieved. See img0.RAW\n1452 of 1452 blocks, from 2 downloads",
                  "Image Retrieved", 2},
             Case{IMAGE_END_WHOLE, 1450, 3,
                  "Image Retrieved. See img0.RAW\n1450 of 1452 blocks, from 3 downloads; 2 missing", "Image Retrieved",
                  3},
             Case{IMAGE_END_CANCELLED, 1400, 0,
                  "Image Retrieved. See img0.RAW\nCancelled: 1400 of 1452 blocks stored (the rest hatched in the "
                  "viewer)\n1400 of 1452 blocks, from 2 downloads; 52 missing",
                  "Image Retrieved", 2},
             Case{IMAGE_END_LINE_LOST, 1400, 1,
                  "The line was lost during the transfer: 1400 of 1452 blocks stored\n1400 of 1452 blocks, from 2 "
                  "downloads; 52 missing",
                  "Line Lost", 2},
         }) {
        ImageTransferOutcome outcome;
        outcome.nEnd = c.nEnd;
        outcome.strFile = "/home/op/images/img0.RAW";
        outcome.nStored = c.nStored;
        outcome.nLost = c.nLost;
        outcome.nDownloads = c.nDownloads;
        const ImageTransferBox box = TransferEndBox(outcome);
        EXPECT_EQ(box.strText, c.text);
        EXPECT_EQ(box.strCaption, c.caption);
    }
}

// Escape in the progress dialog, as the keyboard gives it while the transfer
// lets the window answer: the cycles end at the next boundary.
TEST_F(TransferEnd, EscapeInTheProgressDialogEndsTheCyclesAndKeepsWhatCame)
{
    Open(m_pht->SlavePath(), *m_pht);
    QString blocksText;
    m_hook.nAtCycle = 540;
    m_hook.onCycle = [&] {
        QWidget* pProgress = ProgressWindow();
        ASSERT_NE(pProgress, nullptr);
        blocksText = BlocksText(pProgress);
        QWidget* target = pProgress->focusWidget() ? pProgress->focusWidget() : pProgress;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    EXPECT_TRUE(m_pDoc->RetrieveImage(0, &m_outcome));
    // As cycle 539 left it: 912 blocks to come at 57600 baud.
    EXPECT_EQ(blocksText.toStdString(), "block 540 of 1452, 0 lost, about 0:41 left");
    EXPECT_EQ(m_outcome.nEnd, IMAGE_END_CANCELLED);
    // The key is taken at the stored block's Advance, after the hook: that cycle ends whole.
    EXPECT_EQ(m_outcome.nStored, 541);
    EXPECT_EQ(m_outcome.nLost, 0);
    EXPECT_EQ(m_outcome.strFile.str(), m_file.toStdString());
    ExpectStoredAndMapped(*m_pht, 541, 541, "cancelled");
    EXPECT_EQ(ProgressWindow(), nullptr);
    // The PHT, left waiting for an acknowledgement, is told "no image" on a new
    // request, and goes back to telemetry.
    ASSERT_TRUE(m_pht->WaitForReceived(
        [](const phtsim::Bytes& b) { return b.size() >= 2 && b[b.size() - 2] == 'D' && b.back() == 0xFF; }, 5s));
    const phtsim::Bytes sent = m_pht->Received();
    ASSERT_GE(sent.size(), 2u + 541u + 2u);
    EXPECT_EQ(m_pht->ReceivedSpeeds()[sent.size() - 2], Inside(*m_pDoc).m_dcb.BaudRate); // at the document's speed
    EXPECT_EQ(phtsim::Bytes(sent.end() - 2, sent.end()), (phtsim::Bytes{'D', 0xFF}));
    EXPECT_EQ(std::count(sent.begin() + 2, sent.end() - 2, BYTE{0x00}), 541);
    EXPECT_FALSE(m_pht->ExchangeActive());
    EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
    DCB dcb{};
    GetCommState(Inside(*m_pDoc).m_hComm, &dcb);
    EXPECT_EQ(dcb.BaudRate, Inside(*m_pDoc).m_dcb.BaudRate);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(TransferEnd, CancelButtonOnAFailingLineEndsItToo)
{
    Open(m_pht->SlavePath(), *m_pht);
    phtsim::ExchangeOptions options;
    for (int n = 100; n < 1452; ++n)
        options.faults.bad_check[static_cast<std::size_t>(n)] = phtsim::BadCheck::EverySend;
    m_pht->SetExchange(options);
    m_hook.nAtCycle = 150; // failing cycles only by now: no Advance lets the window answer
    m_hook.onCycle = [&] {
        QWidget* pProgress = ProgressWindow();
        ASSERT_NE(pProgress, nullptr);
        for (QPushButton* b : pProgress->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Cancel"))
                QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
    };
    EXPECT_TRUE(m_pDoc->RetrieveImage(0, &m_outcome));
    EXPECT_EQ(m_outcome.nEnd, IMAGE_END_CANCELLED);
    EXPECT_EQ(m_hook.nCycles, 151);
    EXPECT_EQ(m_outcome.nStored, 100);
    EXPECT_EQ(m_outcome.nLost, 25); // blocks 100 to 124, each refused twice
    EXPECT_EQ(m_pDoc->Core().ImageBlocks(), 100u) << "the blocks stored, for the pass's record";
    ExpectStoredAndMapped(*m_pht, 100, 125, "cancelled");
    EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
}

// The device goes in the middle of the cycles: the transfer ends at once
// instead of waiting out 5 s for each cycle left, says nothing of failed
// reads, and leaves the line to its reconnect.
TEST_F(TransferEnd, DeviceGoneEndsItAndTheReconnectBringsTheLineBack)
{
    nobrel::test::ReplugLine line;
    Open(line.Path(), line.Pht());
    m_hook.nAtCycle = 99;
    m_hook.onCycle = [&] { line.Pull(); };
    EXPECT_TRUE(m_pDoc->RetrieveImage(0, &m_outcome));
    EXPECT_EQ(m_outcome.nEnd, IMAGE_END_LINE_LOST);
    EXPECT_EQ(m_outcome.nStored, 100);
    EXPECT_EQ(m_hook.nCycles, 100);
    EXPECT_LT(nobrel::platform::ClockNow(), 2'000'000'000 + 60.0); // not 5 s for each of 1352 cycles
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
    EXPECT_EQ(Inside(*m_pDoc).m_hComm, INVALID_HANDLE_VALUE);

    line.PlugIn();
    ASSERT_TRUE(nobrel::test::PumpUntil(
        [&] {
            m_pDoc->KeepLineUp();
            return Inside(*m_pDoc).m_link.State() == LINK_OPEN;
        },
        10s));
    EXPECT_NE(Inside(*m_pDoc).m_hComm, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(m_boxes.Shown().empty());
    // The image on the line that came back is another terminal's: only the file matters here.
    const QByteArray file = Read(m_file);
    EXPECT_EQ(file.size(), 100 * kBlockBytes);
    const QByteArray map = Read(MapPathFor(m_file));
    EXPECT_TRUE(map.endsWith(QByteArrayLiteral("# ended after 100 cycles at block 100: the line was lost\n")))
        << map.right(80).toStdString();
}
