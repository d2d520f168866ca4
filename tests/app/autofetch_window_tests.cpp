// The window fetching an image by itself: not while a dialog of the user's
// is open; then, with the main window taking no input, the status bar names
// the block under way, and afterwards what was fetched; the progress
// dialog's Cancel ends it, and fetching for the pass.
#include "app_fixture.h"

#include "autofetch_decision.h"
#include "image_catalogue.h"
#include "image_source.h"

#include "phtsim/image_store.h"
#include "phtsim/script.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <regex>

using namespace nobrel::test;
using nobrel::image::kPassGapSeconds;

namespace {

// Telemetry that says three images are on board, for about `seconds`.
phtsim::Script Telemetry(int seconds)
{
    phtsim::Script script;
    for (int i = 0; i < seconds * 4; ++i)
        script.Send(i % 2 ? phtsim::MainVoltageFrame(7400 + i) : phtsim::ImagesAvailableFrame(3))
            .Pause(std::chrono::milliseconds(250));
    return script;
}

// The station answers blocks with 0x00 and 0x20 only: every 'D' is a request.
long Requests()
{
    const phtsim::Bytes received = Pht().Received();
    return std::count(received.begin(), received.end(), 'D');
}

bool RequestSent()
{
    return Requests() > 0;
}

} // namespace

// Telemetry claims three images where the PHT holds one: image 0 is fetched,
// image 1 refused, and image 2 not asked for in that pass.
TEST_F(AppTest, TheWindowFetchesAnImageByItselfOnceNoDialogIsOpenAndSaysSoInTheStatusBar)
{
    Pht().SetImages(phtsim::ImageStore::Generated(1));
    Pht().ClearReceived();
    Pht().Play(Telemetry(40));

    // 12 s of telemetry under the user's dialog: no fetch.
    DialogAnswers answers([](CDialog& dlg) {
        PumpFor(std::chrono::seconds(12));
        EXPECT_FALSE(RequestSent());
        nobrel::platform::ClickButton(dlg, IDCANCEL);
        return INT_PTR{IDCANCEL};
    });
    Frame()->ExecuteCommand(ID_EDIT_USERPROFILE);
    EXPECT_FALSE(RequestSent());

    // What the status bar says, and whether the window takes input, while the event loop turns.
    std::vector<std::string> said;
    bool bEnabledDuringFetch = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string text = Frame()->m_wndStatusBar.GetPaneText(0).str();
        if (said.empty() || said.back() != text)
            said.push_back(text);
        if (Doc()->m_bImageTransfer == 1 && Frame()->IsWindowEnabled())
            bEnabledDuringFetch = true;
    });
    watch.start(0);
    const int nWidth = Frame()->GetWidget()->width();
    ASSERT_TRUE(
        PumpUntil([&] { return !said.empty() && said.back().rfind("fetched image 0 into TAVRIK-1_img0_", 0) == 0; },
                  std::chrono::seconds(40)))
        << (said.empty() ? "" : said.back());
    watch.stop();
    EXPECT_EQ(Frame()->GetWidget()->width(), nWidth); // a long message is cut, not the window widened

    const std::regex progress(R"(fetching image 0: block (\d+) of 1452)");
    int nShown = 0, nHighest = -1;
    for (const std::string& text : said) {
        std::smatch m;
        if (std::regex_match(text, m, progress)) {
            ++nShown;
            nHighest = std::max(nHighest, std::stoi(m[1]));
        }
    }
    EXPECT_GT(nShown, 10);
    EXPECT_GE(nHighest, 1400);
    EXPECT_TRUE(std::regex_search(said.back(), std::regex(R"(: 1452 of 1452 blocks$)"))) << said.back();
    EXPECT_FALSE(bEnabledDuringFetch);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    EXPECT_EQ(Doc()->m_bImageTransfer, 0);
    EXPECT_TRUE(PumpUntil([] { return Inside(*Doc()).m_bReaderRun == 1; }));

    CImageCatalogue catalogue;
    QString why;
    ASSERT_TRUE(catalogue.Open(CImageCatalogue::DefaultPath(), &why)) << why.toStdString();
    ASSERT_TRUE(catalogue.HoldsWhole(0));
    EXPECT_TRUE(QFile::exists(catalogue.Entries()[0].strFile + ".png"));

    // 10 s of telemetry later (the request ended what phtsim played), image 1; then nothing more in this pass.
    Pht().Play(Telemetry(40));
    ASSERT_TRUE(PumpUntil(
        [] { return Frame()->m_wndStatusBar.GetPaneText(0) == "image 1 was not fetched. The PHT refused image 1."; },
        std::chrono::seconds(30)))
        << Frame()->m_wndStatusBar.GetPaneText(0).str();
    Pht().Play(Telemetry(20));
    PumpFor(std::chrono::seconds(13));
    EXPECT_EQ(Requests(), 2);
    EXPECT_EQ(catalogue.Entries().size(), 1u);
}

// The user's Cancel in the fetch's progress dialog ends it at the next cycle,
// with file and map agreeing and the reader back, and nothing more is
// fetched in that pass although telemetry goes on.
TEST_F(AppTest, CancelInTheFetchsProgressDialogEndsItAndFetchingForThePass)
{
    Pht().StopPlay();
    PumpFor(std::chrono::seconds(kPassGapSeconds + 2)); // a silence ends the earlier test's pass
    Pht().SetImages(phtsim::ImageStore::Generated(2));
    Pht().ClearReceived();
    Pht().Play(Telemetry(40));

    bool bCancelled = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pDlg = dynamic_cast<CDialog*>(CWnd::FromWidget(pWidget));
            if (!bCancelled && pDlg && pWidget->isVisible() &&
                pWidget->windowTitle() == "Fetching an Image by Itself") {
                nobrel::platform::ClickButton(*pDlg, IDCANCEL);
                bCancelled = true;
            }
        }
    });
    press.start(0);
    const std::regex ended(R"(fetched image 1 into (.*): (\d+) of 1452 blocks\. The transfer was cancelled.* )"
                           R"(No other image is fetched in this pass\.)");
    std::smatch m;
    std::string said;
    ASSERT_TRUE(
        PumpUntil([&] { return std::regex_match(said = Frame()->m_wndStatusBar.GetPaneText(0).str(), m, ended); },
                  std::chrono::seconds(40)))
        << said;
    press.stop();
    EXPECT_TRUE(bCancelled);
    const int nStored = std::stoi(m[2]);
    EXPECT_LT(nStored, 1452);
    const nobrel::image::ImageSource source =
        nobrel::image::LoadImageSource(QString::fromStdString(TempPath("images") + "/" + m[1].str()));
    EXPECT_TRUE(source.bMapped && source.note.isEmpty()) << source.note.toStdString();
    EXPECT_EQ(source.nStored, nStored);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    EXPECT_TRUE(PumpUntil([] { return Inside(*Doc()).m_bReaderRun == 1; }));

    const long nRequests = Requests();
    Pht().Play(Telemetry(20));
    PumpFor(std::chrono::seconds(13));
    EXPECT_EQ(Requests(), nRequests);
}
