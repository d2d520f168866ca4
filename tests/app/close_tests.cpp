// Closing while an image is on its way: the transfer uses the document and
// the view, so no close may take effect under it; a signal ends the block
// cycles first, then closes the station as its close box would.
#include "app_fixture.h"

#include "clock.h"

#include "phtsim/image_store.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace nobrel::test;
using namespace std::chrono_literals;

namespace {

constexpr int kImage = 1;

class Closing : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Pht().SetImages(phtsim::ImageStore::Generated(3));
        Pht().SetExchange({});
        SendTelemetry({phtsim::ImagesAvailableFrame(3)});
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
        Pht().ClearReceived();
    }
    void TearDown() override { nobrel::platform::ResetClock(); }

    // Image > Request an image, number kImage, into path; returns when the command does.
    static void RequestImage(const std::string& path)
    {
        DialogAnswers answers([](CDialog& dlg) {
            Type(dlg, IDC_IMAGE_NUMBER, std::to_string(kImage).c_str());
            nobrel::platform::ClickButton(dlg, IDOK);
            return INT_PTR{dlg.GetResult()};
        });
        FileAnswers files([&](CFileDialog& dlg) {
            dlg.SetResultPath(path.c_str());
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
    }
    // Every way a close can come, sent from inside the transfer's own event pumping.
    static void TryEveryClose()
    {
        if (QWindow* pWindow = Frame()->GetWidget()->windowHandle())
            pWindow->close(); // the window manager's close box
        if (QAction* pExit = Frame()->FindMenuItem(ID_APP_EXIT))
            pExit->trigger(); // File > Exit
        Frame()->SendMessage(WM_CLOSE);
        QEvent quit(QEvent::Quit); // the desktop session ending
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    }
};

} // namespace

TEST_F(Closing, NoCloseTakesEffectWhileATransferRuns)
{
    const std::string path = TempPath("closing.raw");
    bool bTried = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (bTried || Pht().Stats().blocks_sent < 100)
            return;
        bTried = true;
        TryEveryClose();
        if (AfxGetMainWnd() == nullptr) {
            // The transfer would go on in freed memory (and may never end): stop here.
            std::fputs("the main window closed during the transfer\n", stderr);
            std::_Exit(1);
        }
    });
    during.start(1);
    RequestImage(path);
    during.stop();

    EXPECT_TRUE(bTried);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    const phtsim::Bytes source = Pht().ImageBytes(kImage);
    EXPECT_TRUE(ReadFile(path) == std::string(source.begin(), source.end())); // not printed: 371,712 bytes
    EXPECT_EQ(m_boxes.Captions(), std::vector<std::string>{"Image Retrieved"});
    EXPECT_EQ(Inside(*Doc()).m_bReaderRun, 1);
}

// Last: the station closes.
TEST_F(Closing, SigtermEndsTheBlockCyclesThenClosesTheStation)
{
    phtsim::ExchangeOptions options;
    options.faults.silence_before[200] = 60s; // failed cycles from then on: no event is pumped
    Pht().SetExchange(options);
    const DWORD nDocumentSpeed = Inside(*Doc()).m_dcb.BaudRate;
    std::size_t nSentAtSignal = 0;
    std::thread signaller([&] {
        if (!Pht().WaitForReceived(2 + 200, 10s)) {
            ADD_FAILURE() << "the transfer did not get to block 200";
            return;
        }
        std::this_thread::sleep_for(20ms); // into the first wait that will run out
        nSentAtSignal = Pht().Received().size();
        ::kill(::getpid(), SIGTERM);
        // A station that went on cycling sends a 0x20 every quarter of a second:
        // let it run through its cycles at once, so that it fails rather than hangs.
        if (Pht().WaitForReceived(nSentAtSignal + 3, 1s))
            nobrel::platform::SetTestClock(static_cast<std::time_t>(nobrel::platform::ClockNow()), 1e5);
    });
    const std::string path = TempPath("signalled.raw");
    RequestImage(path);
    signaller.join();
    ASSERT_TRUE(PumpUntil([] { return AfxGetMainWnd() == nullptr; })) << "the station did not close";

    // The cycle under way when the signal came may end with its 0x20; nothing follows.
    std::this_thread::sleep_for(100ms);
    const phtsim::Bytes sent = Pht().Received();
    ASSERT_GE(sent.size(), 2u + 200u);
    EXPECT_LE(sent.size(), nSentAtSignal + 1);
    EXPECT_EQ(std::count(sent.begin() + 2, sent.end(), phtsim::kAck), 200);
    EXPECT_EQ(ReadFile(path).size(), 200u * 256u);
    EXPECT_EQ(Pht().LineSpeed(), nDocumentSpeed);
    // The port was closed: it can be held again.
    HANDLE hPort =
        CreateFileA(Pht().SlavePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(hPort, INVALID_HANDLE_VALUE);
    CloseHandle(hPort);
}
