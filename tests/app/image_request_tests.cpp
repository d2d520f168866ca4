// The image request command: the count on board, the number, the outcome.
#include "app_fixture.h"

#include "clock.h"
#include "image_request_dlg.h"

#include "phtsim/image_store.h"

#include "block_map.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

using namespace nobrel::test;

namespace {

// Drives the image request command through the real frame window, with scripted answers standing
// in for the person and a simulated PHT on the line. A test sets how many images are on board,
// either directly in the document's telemetry or by sending a frame, and then runs the command. It
// judges the outcome by the message boxes shown, the bytes the simulator received and the file
// written. Document, clock and simulator outlast each test, so the fixture saves the image count
// first and puts it back afterwards.
class ImageRequest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Pht().SetImages(phtsim::ImageStore::Generated(3));
        // Saved before a test body overwrites it; TearDown writes this value back.
        m_nSavedCount = Inside(*Doc()).m_telemetry.nImagesAvailable;
    }
    void TearDown() override
    {
        nobrel::platform::ResetClock();
        Inside(*Doc()).m_telemetry.nImagesAvailable = m_nSavedCount;
        Pht().SetExchange({}); // the application and its simulator live on into the next test
    }
    // Runs the command; the request dialog gets the number typed.
    static int Request(const char* number, int* pDialogs = nullptr)
    {
        // Counts the dialogs the command opens, so a result of 0 means it gave up before asking
        // for a number.
        int nDialogs = 0;
        DialogAnswers answers([&](CDialog& dlg) {
            ++nDialogs;
            EXPECT_EQ(Text(dlg, IDC_IMAGE_NUMBER), "0");
            Type(dlg, IDC_IMAGE_NUMBER, number);
            nobrel::platform::ClickButton(dlg, IDOK);
            // A refused number leaves the dialog open after OK. Cancel then ends it, as otherwise
            // the command would not return.
            if (!dlg.IsEnded())
                nobrel::platform::ClickButton(dlg, IDCANCEL);
            return INT_PTR{dlg.GetResult()};
        });
        Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
        if (pDialogs)
            *pDialogs = nDialogs;
        return nDialogs;
    }
    std::int32_t m_nSavedCount = 0;
};

} // namespace

TEST_F(ImageRequest, NoImagesReportedMeansNoDialog)
{
    // Set directly in the document, so the command sees zero whatever an earlier frame reported.
    Inside(*Doc()).m_telemetry.nImagesAvailable = 0;
    EXPECT_EQ(Request("0"), 0);
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"No Images to Download", "No Image", MB_ICONERROR, false}}));
}

TEST_F(ImageRequest, NumbersOutsideTheRangeOrTheCountAreRefused)
{
    // With three on board the valid numbers are 0 to 2. So 3 passes the range check and fails
    // against the count, while 255, -1 and x already fail the range check, which the different
    // captions show.
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    struct Case {
        const char* number;
        std::vector<std::string> captions;
    };
    // The range check's message carries the application's name as its caption.
    for (const Case& c :
         {Case{"3", {"Invalid Image"}}, Case{"255", {"Nobrel"}}, Case{"-1", {"Nobrel"}}, Case{"x", {"Nobrel"}}}) {
        // Boxes and received bytes accumulate, so both are emptied for each case; otherwise one
        // case's caption would be compared along with the next one's.
        m_boxes.Clear();
        Pht().ClearReceived();
        Request(c.number);
        EXPECT_EQ(m_boxes.Captions(), c.captions) << c.number;
        EXPECT_TRUE(Pht().Received().empty()) << c.number;
    }
    m_boxes.Clear();
    Request("3");
    // Stops the test here if no box came, since the next line reads the first element.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "That Image Number Is Invalid\n0 to 2 are on board");
}

// A number typed as the dialog opens replaces its 0, and Enter fetches it;
// the dialog names the numbers on board.
TEST_F(ImageRequest, TypingANumberAndEnterFetchesThatImage)
{
    SendTelemetry({phtsim::ImagesAvailableFrame(3)});
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    const std::string path = TempPath("typed.raw");
    // Answers the file dialog for as long as this object lives, so it has to stay in scope until
    // the command returns.
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    // Filled while the dialog is open and compared after the command, when the dialog has gone.
    CString strRange;
    DialogAnswers answers([&](CDialog& dlg) {
        strRange = Text(dlg, IDC_IMAGE_RANGE);
        QWidget* focus = dlg.GetWidget()->focusWidget();
        auto* edit = qobject_cast<QLineEdit*>(focus);
        // The selection is what makes the typed digit replace the 0; with the cursor merely beside
        // it, the field would hold two digits.
        EXPECT_TRUE(edit && edit->selectedText() == QStringLiteral("0"));
        if (focus) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
            // Delivered at once to the focused widget, so the digit is in the field before Return
            // is pressed.
            QApplication::sendEvent(focus, &press);
        }
        nobrel::platform::PressKey(dlg, Qt::Key_Return);
        if (!dlg.IsEnded())
            nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{dlg.GetResult()};
    });
    // Empties the record so that the index used below counts from this command's first byte.
    Pht().ClearReceived();
    Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
    EXPECT_EQ(strRange, "0 to 2 are on board");
    ASSERT_GE(Pht().Received().size(), 2u);
    // The second byte sent carries the image number, here the 2 typed over the 0.
    EXPECT_EQ(Pht().Received()[1], 2);
    const phtsim::Bytes source = Pht().ImageBytes(2);
    EXPECT_TRUE(ReadFile(path) == std::string(source.begin(), source.end()));
}

TEST_F(ImageRequest, CancelSendsNothing)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    Pht().ClearReceived();
    // Cancels without touching the number, so Request, which types and presses OK, does not fit
    // here.
    DialogAnswers answers([](CDialog& dlg) {
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
    EXPECT_TRUE(Pht().Received().empty());
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ImageRequest, WholeImageThroughTheMenu)
{
    SendTelemetry({phtsim::ImagesAvailableFrame(3)});
    // Proves the count arrived by way of the frame before the menu command relies on it.
    ASSERT_EQ(Inside(*Doc()).m_telemetry.nImagesAvailable, 3);
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    const std::string path = TempPath("menu.raw");
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    Pht().ClearReceived();
    Request("2");
    const phtsim::Bytes source = Pht().ImageBytes(2);
    EXPECT_TRUE(ReadFile(path) == std::string(source.begin(), source.end())); // not printed: 371,712 bytes
    EXPECT_EQ(m_boxes.Shown(),
              std::vector<ShownBox>({{"Image Retrieved. See menu.raw", "Image Retrieved", MB_ICONINFORMATION, false}}));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
}

TEST_F(ImageRequest, CancelledFileChoiceIsNoImage)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    // The number is accepted and the file dialog is then cancelled, which ends in the error box
    // and not in silence.
    FileAnswers files([](CFileDialog&) { return INT_PTR{IDCANCEL}; });
    Request("1");
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"No Image Was Transferred.", "No Image", MB_ICONERROR, false}}));
}

// Blocks 7 and 8 fail twice each: the PHT goes past them, and the cycles end
// before the last block comes.
TEST_F(ImageRequest, LostBlocksAreCountedInTheBoxAtTheEnd)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    phtsim::ExchangeOptions options;
    // A bad check on every send means that a repeat of the block fails as well, so these two
    // blocks can never be stored.
    options.faults.bad_check[7] = options.faults.bad_check[8] = phtsim::BadCheck::EverySend;
    Pht().SetExchange(options);
    const std::string path = TempPath("img0.RAW");
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    Request("0");
    EXPECT_EQ(
        m_boxes.Shown(),
        std::vector<ShownBox>({{"Image Retrieved. See img0.RAW\n3 of 1452 blocks were lost (hatched in the viewer)",
                                "Image Retrieved", MB_ICONINFORMATION, false}}));
    // Lost blocks leave no gap in the file: 1452 less blocks 7, 8 and the last gives 1449 blocks
    // of 256 bytes, or 370,944 bytes.
    EXPECT_EQ(ReadFile(path).size(), 1449u * 256u);
}

// Escape in the progress dialog once a third of the image is in, as a person
// would press it while the blocks come: the file and its map agree, and the
// line is the reader's again.
TEST_F(ImageRequest, EscapeMidTransferKeepsAFileAndMapThatAgree)
{
    Inside(*Doc()).m_telemetry.nImagesAvailable = 3;
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    const std::string path = TempPath("cancel.raw");
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    QTimer presser; // runs whenever the transfer lets the window answer
    bool bPressed = false;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QWidget* pProgress = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Image Progress"))
                pProgress = w;
        // Waits until 500 blocks, 128,000 bytes, are on disk. A file not yet created has size 0
        // and so waits too, and the flag keeps Escape to a single press.
        if (!pProgress || bPressed || QFileInfo(QString::fromStdString(path)).size() < 500 * 256)
            return;
        bPressed = true;
        QWidget* target = pProgress->focusWidget() ? pProgress->focusWidget() : pProgress;
        // Posted, not sent, so the key is handled after this callback returns. The event queue
        // deletes the event, which is why it is allocated with new.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    // Started before the command because Request does not return until the transfer is over.
    presser.start(0);
    Request("1");
    presser.stop();
    const std::string file = ReadFile(path);
    const int nStored = static_cast<int>(file.size() / 256);
    EXPECT_GE(nStored, 500);
    // Fewer than all 1452 blocks shows that Escape really cut the transfer short.
    EXPECT_LT(nStored, 1452);
    const phtsim::Bytes source = Pht().ImageBytes(1);
    // No faults are set here, so the stored blocks must be an unbroken start of the source image.
    EXPECT_TRUE(file == std::string(source.begin(), source.begin() + static_cast<long>(file.size())));
    const auto map = nobrel::image::ParseBlockMap(QByteArray::fromStdString(ReadFile(path + ".blocks")));
    ASSERT_TRUE(map.has_value());
    // Each stored cycle in the map must match one 256-byte block in the file, or the map would
    // place the image's blocks wrongly.
    EXPECT_EQ(std::count_if(map->cycles.begin(), map->cycles.end(),
                            [](const auto& c) { return c.outcome == nobrel::image::CycleOutcome::Stored; }),
              nStored);
    EXPECT_EQ(m_boxes.Shown(),
              std::vector<ShownBox>({{"Image Retrieved. See cancel.raw\nCancelled: " + std::to_string(nStored) +
                                          " of 1452 blocks stored (the rest hatched in the viewer)",
                                      "Image Retrieved", MB_ICONINFORMATION, false}}));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    EXPECT_EQ(Inside(*Doc()).m_bReaderRun, 1);
    // The reader has the line back at the document's speed: telemetry gets through.
    SendTelemetry({phtsim::ImagesAvailableFrame(4)});
    // The test itself set 3, so a 4 can only have come through the running reader.
    EXPECT_EQ(Inside(*Doc()).m_telemetry.nImagesAvailable, 4);
}
