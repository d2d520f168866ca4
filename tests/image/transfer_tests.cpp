// Fetching an image from phtsim over a pseudo-terminal, on a sped-up clock.
#include "station_fixture.h"

#include "clock.h"
#include "file_dialog.h"

#include "phtsim/image_store.h"
#include "scripted_port.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <thread>

#include <thread>

using namespace std::chrono_literals;
using nobrel::test::ShownBox;
using phtsim::Bytes;

namespace {

constexpr std::time_t kStart = 2'000'000'000;
const ShownBox kTimedOut{"Timed Out Waiting for Response From PHT!", "Where's PHT???", MB_ICONERROR, false};

// For a thread of the test's own while the transfer blocks the test's thread.
bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    return done();
}

// Once the clock has been read again, a wait begun before has its start.
bool ClockReadAgain()
{
    const unsigned long long readings = nobrel::platform::ClockReadings();
    return Until([&] { return nobrel::platform::ClockReadings() > readings; }, 5s);
}

class Transfer : public nobrel::test::StationTest {
protected:
    void SetUp() override
    {
        StationTest::SetUp();
        OpenStation();
        m_pDoc->StartReader();
        m_pht->SetImages(phtsim::ImageStore::Generated(3));
        m_file = QDir(m_dir.path()).filePath("pass.raw").toStdString();
        SetClockRate(20.0);
        m_previous = nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
            ++m_nDialogs;
            if (m_bCancel)
                return INT_PTR{IDCANCEL};
            dlg.SetResultPath(m_file.c_str());
            return INT_PTR{IDOK};
        });
    }
    void TearDown() override
    {
        nobrel::platform::SetFileDialogHandler(m_previous);
        StationTest::TearDown();
    }
    static void SetClockRate(double rate) { nobrel::platform::SetTestClock(kStart, rate); }
    // Bytes in the station's receive queue, asked while the transfer waits.
    DWORD Queued() const
    {
        DWORD dwErrors = 0;
        COMSTAT stat{};
        return ClearCommError(Inside(*m_pDoc).m_hComm, &dwErrors, &stat) ? stat.cbInQue : 0;
    }

    Bytes FileBytes() const
    {
        QFile f(QString::fromStdString(m_file));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        return Bytes(data.begin(), data.end());
    }
    bool FileExists() const { return QFile::exists(QString::fromStdString(m_file)); }
    // What the station sent, once the simulator has taken it all in.
    Bytes Sent() const
    {
        std::size_t n = 0;
        do {
            n = m_pht->Received().size();
        } while (m_pht->WaitForReceived(n + 1, std::chrono::milliseconds(100)));
        return m_pht->Received();
    }
    // How often the station answered a block with this byte (after 'D' and the number).
    long Count(BYTE b) const
    {
        const Bytes sent = Sent();
        return sent.size() < 2 ? 0 : std::count(sent.begin() + 2, sent.end(), b);
    }
    void ExpectLineGivenBack()
    {
        DCB dcb{};
        GetCommState(Inside(*m_pDoc).m_hComm, &dcb);
        EXPECT_EQ(dcb.BaudRate, Inside(*m_pDoc).m_dcb.BaudRate);
        EXPECT_EQ(Inside(*m_pDoc).m_bReaderRun, 1);
        EXPECT_NE(Inside(*m_pDoc).m_pReaderThread, nullptr);
    }
    Bytes Source(int n) const { return m_pht->ImageBytes(static_cast<std::uint8_t>(n)); }
    void SetFaults(const phtsim::ImageFaults& faults, BYTE accept = 0x00)
    {
        phtsim::ExchangeOptions options;
        options.accept_byte = accept;
        options.faults = faults;
        m_pht->SetExchange(options);
    }

    QTemporaryDir m_dir;
    std::string m_file;
    bool m_bCancel = false;
    int m_nDialogs = 0;
    nobrel::platform::FileDialogHandler m_previous;
};

Bytes Without(const Bytes& image, std::size_t block)
{
    Bytes out(image.begin(), image.begin() + static_cast<long>(block * 256));
    out.insert(out.end(), image.begin() + static_cast<long>((block + 1) * 256), image.end());
    return out;
}

} // namespace

TEST_F(Transfer, AllBlocksGoodGiveTheWholeImage)
{
    EXPECT_TRUE(m_pDoc->RetrieveImage(1));
    EXPECT_EQ(m_nDialogs, 1);
    const Bytes sent = Sent();
    ASSERT_EQ(sent.size(), 2u + 1452u);
    EXPECT_EQ(sent[0], 'D');
    EXPECT_EQ(sent[1], 1);
    EXPECT_EQ(Count(0x00), 1452);
    EXPECT_EQ(FileBytes().size(), 371'712u);
    EXPECT_TRUE(FileBytes() == Source(1));
    EXPECT_TRUE(m_boxes.Shown().empty());
    ExpectLineGivenBack();
}

TEST_F(Transfer, CancelInTheSaveDialogSendsTheNoImageByte)
{
    m_bCancel = true;
    EXPECT_FALSE(m_pDoc->RetrieveImage(0));
    EXPECT_EQ(Sent(), (Bytes{'D', 0xFF}));
    EXPECT_FALSE(FileExists());
    ExpectLineGivenBack();
}

// The reader, stopped, has left the port to the exchange, which runs on the
// document's five time-outs, not the reader's own.
TEST_F(Transfer, TheExchangeRunsOnTheDocumentsTimeOuts)
{
    COMMTIMEOUTS seen{99, 99, 99, 99, 99};
    nobrel::platform::SetFileDialogHandler([&](CFileDialog&) {
        GetCommTimeouts(Inside(*m_pDoc).m_hComm, &seen);
        return INT_PTR{IDCANCEL};
    });
    EXPECT_FALSE(m_pDoc->RetrieveImage(0));
    EXPECT_EQ(seen.ReadIntervalTimeout, 5u);
    EXPECT_EQ(seen.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(seen.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(seen.WriteTotalTimeoutMultiplier, 100u);
    EXPECT_EQ(seen.WriteTotalTimeoutConstant, 50u);
}

TEST_F(Transfer, AnswersOtherThan0xFFAccept)
{
    for (BYTE accept : {BYTE{0x41}, BYTE{0xFE}}) {
        m_pht->ClearReceived();
        SetFaults({}, accept);
        EXPECT_TRUE(m_pDoc->RetrieveImage(2)) << int{accept};
        EXPECT_TRUE(FileBytes() == Source(2));
    }
}

TEST_F(Transfer, RefusalIsReportedAndLeavesNoFile)
{
    EXPECT_FALSE(m_pDoc->RetrieveImage(7)); // phtsim holds 0..2 and refuses the rest
    const std::vector<nobrel::test::ShownBox> expected = {
        {"PHT said no to transfer.", "Bad Image", MB_ICONERROR, false}};
    EXPECT_EQ(m_boxes.Shown(), expected);
    EXPECT_FALSE(FileExists());
    ExpectLineGivenBack();
}

TEST_F(Transfer, NoAnswerWithinTwoSecondsTimesOut)
{
    phtsim::ImageFaults faults;
    faults.mute = true;
    SetFaults(faults);
    EXPECT_FALSE(m_pDoc->RetrieveImage(0));
    const std::vector<nobrel::test::ShownBox> expected = {
        {"Timed Out Waiting for Response From PHT!", "Where's PHT???", MB_ICONERROR, false}};
    EXPECT_EQ(m_boxes.Shown(), expected);
    EXPECT_FALSE(FileExists());
    ExpectLineGivenBack();
}

TEST_F(Transfer, ByteArrivingDuringTheSaveDialogIsTheAnswer)
{
    phtsim::ImageFaults faults;
    faults.early_answer = 0x00;
    faults.early_answer_delay = 400ms; // after the drain at 250 ms, while the dialog is up
    SetFaults(faults);
    nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
        Sleep(300);
        dlg.SetResultPath(m_file.c_str());
        return INT_PTR{IDOK};
    });
    EXPECT_TRUE(m_pDoc->RetrieveImage(0));
    EXPECT_TRUE(FileBytes() == Source(0));
}

TEST_F(Transfer, OneBadBlockIsFetchedAgain)
{
    phtsim::ImageFaults faults;
    faults.bad_check[100] = phtsim::BadCheck::FirstSend;
    SetFaults(faults);
    EXPECT_TRUE(m_pDoc->RetrieveImage(0));
    EXPECT_EQ(Count(0x20), 1);
    EXPECT_EQ(Count(0x00), 1452);
    EXPECT_TRUE(FileBytes() == Source(0));
}

TEST_F(Transfer, TwoFailedCyclesInARowCostOneBlock)
{
    phtsim::ImageFaults faults;
    faults.bad_check[7] = phtsim::BadCheck::EverySend;
    SetFaults(faults);
    EXPECT_TRUE(m_pDoc->RetrieveImage(0));
    EXPECT_EQ(Count(0x20), 2);
    EXPECT_EQ(Count(0x00), 1451);
    EXPECT_TRUE(FileBytes() == Without(Source(0), 7));
}

// A good block between them makes each bad one the first of its own run:
// neither costs a block.
TEST_F(Transfer, TwoBadBlocksApartAreEachFetchedAgain)
{
    phtsim::ImageFaults faults;
    faults.bad_check[100] = phtsim::BadCheck::FirstSend;
    faults.bad_check[900] = phtsim::BadCheck::FirstSend;
    SetFaults(faults);
    EXPECT_TRUE(m_pDoc->RetrieveImage(0));
    EXPECT_EQ(Count(0x20), 2);
    EXPECT_EQ(Count(0x00), 1452);
    EXPECT_TRUE(FileBytes() == Source(0));
}

TEST_F(Transfer, SurplusAfterABlockStaysForTheNextCycle)
{
    phtsim::ImageFaults faults;
    faults.surplus_after[0] = Bytes(43, 0x99);
    SetFaults(faults);
    EXPECT_TRUE(m_pDoc->RetrieveImage(0));
    // The surplus stays queued: the next window starts 43 bytes early and fails;
    // the one after holds the rest of the first send of block 1 and the start
    // of its resend, a rotation of the block that passes its check.
    const Bytes file = FileBytes();
    const Bytes source = Source(0);
    ASSERT_GE(file.size(), 512u);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 256, file.begin()));
    Bytes rotated(source.begin() + 256 + 214, source.begin() + 512);
    rotated.push_back(phtsim::BlockCheck({source.data() + 256, 256}));
    rotated.insert(rotated.end(), source.begin() + 256, source.begin() + 256 + 212);
    EXPECT_TRUE(std::equal(rotated.begin(), rotated.end(), file.begin() + 256));
}

TEST_F(Transfer, ShortQueueWhenAWaitRunsOutIsDrained)
{
    phtsim::ImageFaults faults;
    faults.surplus_after[4] = Bytes(200, 0x99);
    faults.silence_before[5] = 400ms; // eight seconds of the station's clock: one wait runs out
    SetFaults(faults);
    EXPECT_TRUE(m_pDoc->RetrieveImage(1));
    // The 200 bytes were thrown away with a 0x20, so block 5 was read in step.
    EXPECT_EQ(Count(0x20), 1);
    EXPECT_TRUE(FileBytes() == Source(1));
}

TEST_F(Transfer, SilentPhtAfterAcceptingEndsWithNoImage)
{
    phtsim::ImageFaults faults;
    faults.silent_after_accept = true;
    SetFaults(faults);
    // 1453 waits of five seconds run on a much faster clock, but only once
    // the first has run out: at that rate the two seconds the station gives
    // the PHT to answer would last a millisecond.
    std::thread speedUp([this] {
        if (m_pht->WaitForReceived(3, std::chrono::seconds(10)))
            nobrel::platform::SetTestClock(static_cast<std::time_t>(nobrel::platform::ClockNow()), 2000.0);
    });
    EXPECT_FALSE(m_pDoc->RetrieveImage(0));
    speedUp.join();
    EXPECT_EQ(Count(0x20), 1453);
    EXPECT_TRUE(FileExists());
    EXPECT_EQ(FileBytes().size(), 0u);
    ExpectLineGivenBack();
}

TEST_F(Transfer, UnwritableFolderIsReportedBeforeTheNumberGoesOut)
{
    m_file = "/proc/nobrel-no-such-folder/pass.raw";
    EXPECT_FALSE(m_pDoc->RetrieveImage(0));
    EXPECT_EQ(Sent(), (Bytes{'D', 0xFF}));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Image File Error");
    EXPECT_NE(m_boxes.Shown()[0].text.find(m_file), std::string::npos);
    ExpectLineGivenBack();
}

TEST_F(Transfer, BlocksComeAt57600BaudIntoTheRawFileTheSaveDialogAskedFor)
{
    DWORD nBaud = 0;
    nobrel::platform::SetFileDialogHandler([&](CFileDialog& dlg) {
        EXPECT_FALSE(dlg.IsOpenDialog());
        EXPECT_EQ(dlg.GetDefExt(), "RAW");
        EXPECT_EQ(dlg.GetInitialFileName(), "");
        EXPECT_EQ(dlg.m_ofn.Flags, DWORD{OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT});
        EXPECT_EQ(dlg.GetFilter(), "*.Raw|*.Raw||");
        EXPECT_EQ(dlg.GetTitle(), "Save As");
        EXPECT_EQ(dlg.GetParentWnd(), nullptr);
        // Window messages are next processed with the first block stored.
        QTimer::singleShot(0, [&] {
            DCB dcb{};
            GetCommState(Inside(*m_pDoc).m_hComm, &dcb);
            nBaud = dcb.BaudRate;
        });
        dlg.SetResultPath(m_file.c_str());
        return INT_PTR{IDOK};
    });
    EXPECT_TRUE(m_pDoc->RetrieveImage(1));
    EXPECT_EQ(nBaud, 57600u);
    EXPECT_TRUE(FileBytes() == Source(1));
    ExpectLineGivenBack();
}

// The clock stands still through the wait after the request, moved on by
// hand once the wait has its start: a byte that comes in the wait's fifth
// second is drained with the rest, not taken for the answer.
TEST_F(Transfer, ByteInTheLastSecondOfTheWaitAfterTheRequestIsDrained)
{
    phtsim::ImageFaults faults;
    faults.mute = true;
    SetFaults(faults);
    nobrel::platform::SetTestClock(kStart, 0);
    bool bInWait = false;
    bool bStillWaiting = false;
    std::thread pht([&] {
        bInWait = m_pht->WaitForReceived(1, 5s) && ClockReadAgain();
        if (bInWait) {
            nobrel::platform::SetTestClock(kStart + 4, 0);
            bStillWaiting = !m_pht->WaitForReceived(2, 200ms); // no number yet
            m_pht->Send({0xFF});
            Until([&] { return Queued() > 0; }, 2s);
        }
        nobrel::platform::SetTestClock(kStart + 5, 50.0);
    });
    const BOOL bResult = m_pDoc->RetrieveImage(0);
    pht.join();
    ASSERT_TRUE(bInWait);
    EXPECT_TRUE(bStillWaiting);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>{kTimedOut});
    EXPECT_EQ(Sent(), (Bytes{'D', 0}));
}

// The clock stands still from the save dialog on, moved on by hand once the
// wait for the answer has its start.
TEST_F(Transfer, AnswerTwoSecondsAfterTheNumberIsTooLate)
{
    phtsim::ImageFaults faults;
    faults.mute = true;
    SetFaults(faults);
    SetClockRate(50.0);
    nobrel::platform::SetFileDialogHandler([this](CFileDialog& dlg) {
        nobrel::platform::SetTestClock(kStart + 100, 0);
        dlg.SetResultPath(m_file.c_str());
        return INT_PTR{IDOK};
    });
    bool bInWait = false;
    std::thread pht([&] {
        bInWait = m_pht->WaitForReceived(2, 5s) && ClockReadAgain();
        if (bInWait) {
            nobrel::platform::SetTestClock(kStart + 102, 0);
            Until([&] { return m_boxes.Count() > 0; }, 2s);
        }
        m_pht->Send({0x00}); // the answer, late
        Until([&] { return m_boxes.Count() > 0 || FileExists(); }, 2s);
        nobrel::platform::SetTestClock(kStart + 103, 2000.0);
    });
    const BOOL bResult = m_pDoc->RetrieveImage(0);
    pht.join();
    ASSERT_TRUE(bInWait);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>{kTimedOut});
    EXPECT_FALSE(FileExists());
}

// A scripted far end that vanishes once the station has read the byte it
// sent after the request: the drain's read, waiting for more, fails.
TEST_F(Transfer, FailedReadIsReportedAndTheExchangeGoesOn)
{
    m_pDoc->StopReader();
    CloseHandle(Inside(*m_pDoc).m_hComm);
    auto line = std::make_shared<nobrel::platform::ScriptedLine>();
    Inside(*m_pDoc).m_hComm = nobrel::platform::OpenScriptedPort(line);
    ASSERT_NE(Inside(*m_pDoc).m_hComm, INVALID_HANDLE_VALUE);
    // The clock stands still while the drain reads: running, however fast, it
    // may pass the read's 5 ms between taking the byte and looking again, and
    // the read ends well before the line goes.
    nobrel::platform::SetTestClock(kStart, 0);
    line->OnWrite([](nobrel::platform::ScriptedLine& l, std::span<const BYTE> written) {
        if (written.size() == 1 && written[0] == 'D') {
            l.Send(Bytes{0x41});
            l.VanishWhenDone();
        }
    });
    std::thread mover([&] {
        if (Until([&] { return !line->Written().empty(); }, 5s) && ClockReadAgain())
            nobrel::platform::SetTestClock(kStart + 5, 0);  // the wait after the request is over
        Until([&] { return m_boxes.Count() > 0; }, 5s);     // the read has failed
        nobrel::platform::SetTestClock(kStart + 5, 2000.0); // nothing answers: the next wait runs out
    });
    EXPECT_FALSE(m_pDoc->RetrieveImage(0));
    mover.join();
    const std::vector<ShownBox> expected = {{"Error Reading Port!!!", "Communications Error", MB_ICONERROR, false},
                                            kTimedOut};
    EXPECT_EQ(m_boxes.Shown(), expected); // then the number went out, to a line that had gone
    EXPECT_FALSE(FileExists());
}

TEST_F(Transfer, RequestAndNumberGoAtTheDocumentSpeedAndEveryAcknowledgementAt57600)
{
    const DWORD nDocument = Inside(*m_pDoc).m_dcb.BaudRate;
    ASSERT_NE(nDocument, 57600u);
    EXPECT_TRUE(m_pDoc->RetrieveImage(1));
    const Bytes sent = Sent();
    const std::vector<std::uint32_t> speeds = m_pht->ReceivedSpeeds();
    ASSERT_EQ(sent.size(), 2u + 1452u);
    ASSERT_EQ(speeds.size(), sent.size());
    EXPECT_EQ(speeds[0], nDocument); // 'D'
    EXPECT_EQ(speeds[1], nDocument); // the number
    // The simulator reads each acknowledgement before it sends the next block.
    // The last one it may read only after the station has set the line back:
    // a pseudo-terminal drains at once, so no wait of the station's can show
    // here (the port layer's test covers that wait).
    const auto acknowledged = std::vector<std::uint32_t>(speeds.begin() + 2, speeds.end() - 1);
    EXPECT_EQ(std::count(acknowledged.begin(), acknowledged.end(), 57600u), 1451);
    EXPECT_EQ(m_pht->LineSpeed(), nDocument);
}
