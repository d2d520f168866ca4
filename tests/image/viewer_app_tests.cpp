// Image > View Image in the real application, offscreen, against phtsim:
// the last image fetched through the menu, with its gaps, and the live view.
#include "app_fixture.h"

#include "image_viewer_host.h"

#include "clock.h"
#include "image_request_dlg.h"

#include "image_viewer.h"

#include "phtsim/image_store.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QSpinBox>

using namespace nobrel::test;
using namespace nobrel::image;

namespace {

class ViewImage : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Pht().SetImages(phtsim::ImageStore::Generated(3));
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    }
    void TearDown() override
    {
        nobrel::platform::ResetClock();
        Pht().SetExchange({});
    }
    static CImageViewerHost& Host() { return *Frame()->m_pImageViewer; }
    // Fetches an image through Image > Request an Image into path, a new
    // file unless bAddTo (the test folder outlives a run).
    void Fetch(int nImage, const std::string& path, const phtsim::ImageFaults& faults = {}, bool bAddTo = false)
    {
        if (!bAddTo)
            QFile::remove(QString::fromStdString(path));
        SendTelemetry({phtsim::ImagesAvailableFrame(3)});
        phtsim::ExchangeOptions options;
        options.faults = faults;
        Pht().SetExchange(options);
        FileAnswers files([&](CFileDialog& dlg) {
            dlg.SetResultPath(path.c_str());
            return INT_PTR{IDOK};
        });
        DialogAnswers answers([&](CDialog& dlg) {
            Type(dlg, IDC_IMAGE_NUMBER, std::to_string(nImage).c_str());
            nobrel::platform::ClickButton(dlg, IDOK);
            return INT_PTR{dlg.GetResult()};
        });
        Frame()->ExecuteCommand(ID_IMAGE_REQUEST);
        ASSERT_EQ(m_boxes.Captions(), std::vector<std::string>({"Image Retrieved"}));
        m_lastBox = m_boxes.Shown()[0].text;
        m_boxes.Clear();
    }
    static QByteArray Blanked(int nImage, std::initializer_list<int> lost)
    {
        const phtsim::Bytes bytes = Pht().ImageBytes(static_cast<std::uint8_t>(nImage));
        QByteArray expected(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        for (int b : lost)
            expected.replace(qint64{b} * kBlockBytes, kBlockBytes, QByteArray(kBlockBytes, '\0'));
        return expected;
    }
    static QByteArray Pixels(const QImage& image)
    {
        QByteArray bytes;
        for (int y = 0; y < image.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
        return bytes;
    }

    std::string m_lastBox; // the text of the box at the end of the last Fetch
};

// Forwards to the frame's listener and looks at the viewer half way through.
class Watcher : public TransferListener {
public:
    explicit Watcher(TransferListener* pNext) : m_pNext(pNext) {}
    void TransferStarted(const QString& path, const DownloadInfo& info) override
    {
        // Forwarding comes first here and last in TransferEnded, so the two paint counts enclose
        // the cycles and leave out the forwarded start and end calls.
        m_pNext->TransferStarted(path, info);
        m_nPaintsAtStart = Viewer()->Canvas()->PaintCount();
    }
    void TransferCycle(const CycleEntry& entry, QByteArrayView data, int nBlocksToCome) override
    {
        m_pNext->TransferCycle(entry, data, nBlocksToCome);
        // Cycles count from 0, so after cycle 700 without a failure 701 blocks are stored.
        if (entry.cycle == 700)
            m_statusHalfWay = Viewer()->StatusText();
    }
    void TransferEnded() override
    {
        m_nPaintsAtEnd = Viewer()->Canvas()->PaintCount();
        m_pNext->TransferEnded();
    }
    static ImageViewer* Viewer() { return Frame()->m_pImageViewer->Viewer(); }

    TransferListener* m_pNext;
    int m_nPaintsAtStart = -1, m_nPaintsAtEnd = -1;
    QString m_statusHalfWay;
};

} // namespace

// First in this file: no image has been fetched yet in this run.
TEST_F(ViewImage, BeforeAnyTransferItAsksForTheFile)
{
    ASSERT_TRUE(Host().LastImage().IsEmpty());
    std::vector<CString> filters;
    {
        FileAnswers files([&](CFileDialog& dlg) {
            EXPECT_TRUE(dlg.IsOpenDialog());
            filters.push_back(dlg.GetFilter());
            return INT_PTR{IDCANCEL};
        });
        Frame()->ExecuteCommand(ID_IMAGE_VIEW);
    }
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].str().substr(0, 7), "*.Raw|*");
    // After a cancel the viewer may either not exist yet or exist hidden; both are accepted.
    EXPECT_TRUE(Host().Viewer() == nullptr || !Host().Viewer()->isVisible());
}

TEST_F(ViewImage, TheImageFetchedLastWithItsGapsInPlace)
{
    const std::string path = TempPath("viewed.raw");
    phtsim::ImageFaults faults;
    faults.bad_check[7] = phtsim::BadCheck::EverySend;
    Fetch(2, path, faults);
    EXPECT_EQ(Host().LastImage(), path.c_str());
    {
        FileAnswers files([](CFileDialog&) {
            ADD_FAILURE() << "no file dialog after a transfer";
            return INT_PTR{IDCANCEL};
        });
        Frame()->ExecuteCommand(ID_IMAGE_VIEW);
    }
    ImageViewer* pViewer = Host().Viewer();
    ASSERT_NE(pViewer, nullptr);
    EXPECT_TRUE(pViewer->isVisible());
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("1451 of 1452 blocks; 1 missing")))
        << pViewer->StatusText().toStdString();
    pViewer->SetRawGeometry(RawGeometry());
    EXPECT_TRUE(Pixels(pViewer->CurrentPicture().image) == Blanked(2, {7})); // not printed: 371,712 bytes

    // The geometry goes into the real settings file as soon as the window's
    // event loop turns.
    pViewer->findChild<QSpinBox*>(QStringLiteral("width"))->setValue(352);
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingsSection("Image")["Width"], "352");
    pViewer->SetRawGeometry(RawGeometry());
    QCoreApplication::processEvents();
    EXPECT_EQ(SettingsSection("Image")["Width"], "704");
    EXPECT_EQ(SettingsSection("Image")["Recent1"], path);
}

TEST_F(ViewImage, AnOpenViewerShowsTheImageAsItArrives)
{
    Frame()->ExecuteCommand(ID_IMAGE_VIEW); // the last image, from the test before
    ImageViewer* pViewer = Host().Viewer();
    ASSERT_NE(pViewer, nullptr);
    ASSERT_TRUE(pViewer->isVisible());
    Watcher watcher(Doc()->m_pImageListener);
    Doc()->m_pImageListener = &watcher;
    const std::string path = TempPath("live.raw");
    Fetch(1, path);
    // The watcher is a local object, so the document must get its own listener back before the
    // test ends.
    Doc()->m_pImageListener = watcher.m_pNext;

    // A repaint each time a stored block let the waiting messages through, and no more.
    const int nPaints = watcher.m_nPaintsAtEnd - watcher.m_nPaintsAtStart;
    // With 1452 blocks the count must lie between 726 and 1454.
    EXPECT_GE(nPaints, kImageBlocks / 2);
    EXPECT_LE(nPaints, kImageBlocks + 2);
    EXPECT_TRUE(watcher.m_statusHalfWay.startsWith(QStringLiteral("Receiving image 1: 701 of 1452 blocks stored, 0 "
                                                                  "failed cycles, about 0:34 left at 57600 baud")))
        << watcher.m_statusHalfWay.toStdString();
    // Once over, the viewer shows the file as it is.
    EXPECT_FALSE(pViewer->Live());
    EXPECT_EQ(pViewer->FilePath(), QString::fromStdString(path));
    EXPECT_TRUE(Pixels(pViewer->CurrentPicture().image) == Blanked(1, {}));
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    pViewer->close();
}

// The viewer's Export never writes over the log the station is writing, nor
// over the image it shows: it says why, and both stay as they were.
TEST_F(ViewImage, ExportRefusesTheLiveLogAndTheImageItself)
{
    Frame()->ExecuteCommand(ID_IMAGE_VIEW); // the last image fetched
    ImageViewer* pViewer = Host().Viewer();
    ASSERT_NE(pViewer, nullptr);
    SendTelemetry({phtsim::ImagesAvailableFrame(3)});
    const std::string log = Inside(*Doc()).m_strLogFile.str();
    ASSERT_FALSE(log.empty());
    const std::string image = pViewer->FilePath().toStdString();
    for (const auto& [target, says] :
         {std::pair{log, "it is the telemetry log"}, std::pair{image, "it is the image being exported"}}) {
        const std::string before = ReadFile(target);
        FileAnswers files([&](CFileDialog& dlg) {
            dlg.SetResultPath(target.c_str());
            return INT_PTR{IDOK};
        });
        pViewer->Action(QStringLiteral("export"))->trigger();
        const std::vector<ShownBox> shown = m_boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << target;
        EXPECT_NE(shown[0].text.find(says), std::string::npos) << shown[0].text;
        EXPECT_EQ(shown[0].icon, UINT{MB_ICONERROR});
        EXPECT_TRUE(ReadFile(target) == before) << target;
        m_boxes.Clear();
    }
    pViewer->close();
}

// The same image fetched twice into one file, through the menu as a user
// would: the second download fills the first's hole, the box and the viewer
// say what the file now holds.
TEST_F(ViewImage, ASecondFetchIntoTheFileFillsItsHoles)
{
    const std::string path = TempPath("twice.raw");
    phtsim::ImageFaults first, second;
    first.bad_check[7] = phtsim::BadCheck::EverySend;
    second.bad_check[900] = phtsim::BadCheck::EverySend;
    Fetch(2, path, first);
    EXPECT_EQ(m_lastBox, "Image Retrieved. See twice.raw\n1 of 1452 blocks were lost (hatched in the viewer)");
    Fetch(2, path, second, true);
    EXPECT_EQ(m_lastBox, "Image Retrieved. See twice.raw\n1452 of 1452 blocks, from 2 downloads");
    Frame()->ExecuteCommand(ID_IMAGE_VIEW);
    ImageViewer* pViewer = Host().Viewer();
    ASSERT_NE(pViewer, nullptr);
    EXPECT_TRUE(pViewer->StatusText().contains(QStringLiteral("1452 of 1452 blocks, from 2 downloads")))
        << pViewer->StatusText().toStdString();
    pViewer->SetRawGeometry(RawGeometry());
    EXPECT_TRUE(Pixels(pViewer->CurrentPicture().image) == Blanked(2, {}));
    pViewer->close();
}
