// Image > Images... and Image > Fill Missing Blocks... in the running window:
// every download the window makes is catalogued, the dialog lists it, Open
// shows it in the viewer, Show Folder names its folder, and Fill Holes fetches
// the image again into the same file with no file dialog.
#include "app_fixture.h"
#include "catalogue_steps.h"

#include "image_viewer.h"
#include "image_viewer_host.h"
#include "images_dialog.h"

#include "clock.h"

#include "phtsim/image_store.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QUrl>

using namespace nobrel::test;

namespace {

// Drives the image catalogue through the running window: images are downloaded from the simulated
// Pht, and the tests then look at the catalogue entries, the dialog's rows and buttons, and the
// files on disk. The fixture gives each test three generated images, an empty catalogue, a clock
// set by hand and telemetry saying that three images are available. FetchImage makes the
// downloads, with or without holes, and WithImagesDialog runs a lambda against the open dialog.
// Boxes and bytes received are cleared just before the step under test, so that the comparisons
// cover that step alone.
class ImageCatalogue : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Pht().SetImages(phtsim::ImageStore::Generated(3));
        ForgetEarlierRuns();
        nobrel::platform::SetTestClock(2'000'000'000, 20.0);
        SendTelemetry({phtsim::ImagesAvailableFrame(3)});
    }
    // The opener is shared by all dialogs, and a test may have set one that refers to its own
    // local vector. It is replaced by one that does nothing, so no later click can reach a vector
    // that is gone.
    void TearDown() override
    {
        nobrel::platform::ResetClock();
        Pht().SetExchange({});
        CImagesDialog::UrlOpener() = [](const QUrl&) {};
    }
    // The catalogue lives in the data folder across runs: each test starts with it empty.
    static void ForgetEarlierRuns()
    {
        {
            // A connection name of its own keeps this apart from the application's connection. The
            // inner block ends the database and query objects first, since Qt wants none in use
            // when removeDatabase is called.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "test-catalogue");
            db.setDatabaseName(CImageCatalogue::DefaultPath());
            ASSERT_TRUE(db.open());
            // Only the rows go; the images table itself must already exist, or the statement
            // fails.
            ASSERT_TRUE(QSqlQuery(db).exec("DELETE FROM images"));
        }
        QSqlDatabase::removeDatabase("test-catalogue");
    }
    // Finds the row by the file path in column 5. If no row matches, the current selection stays
    // as it was.
    static void Select(CImagesDialog& dlg, const std::string& path)
    {
        for (int i = 0; i < dlg.m_pList->topLevelItemCount(); ++i)
            if (dlg.m_pList->topLevelItem(i)->text(5) == QString::fromStdString(path))
                dlg.m_pList->setCurrentItem(dlg.m_pList->topLevelItem(i));
    }
    // Gives a copy of the first entry with this path, or nothing, so tests assert that it exists
    // before they rely on its fields.
    static std::optional<CCatalogueEntry> EntryFor(const std::string& path)
    {
        for (const CCatalogueEntry& e : Doc()->Catalogue().Entries())
            if (e.strFile == QString::fromStdString(path))
                return e;
        return std::nullopt;
    }
};

} // namespace

TEST_F(ImageCatalogue, EveryDownloadIsListedWithItsBlocksAndTheButtonsFitTheEntry)
{
    const std::string holed = TempPath("cat-holed.RAW"), whole = TempPath("cat-whole.RAW");
    // The second of slack matters if the entry keeps whole seconds: a download at 12:00:05.4 noted
    // as 12:00:05 would otherwise seem to come before the test began.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    FetchImage(0, holed, true);
    FetchImage(2, whole, false);
    ASSERT_TRUE(EntryFor(holed));
    // The holed download lacks three of the 1452 blocks.
    EXPECT_EQ(EntryFor(holed)->nStored, 1449);
    EXPECT_GE(EntryFor(holed)->first, before);

    std::vector<QUrl> opened;
    CImagesDialog::UrlOpener() = [&](const QUrl& url) { opened.push_back(url); };
    const bool bShown = WithImagesDialog(ID_IMAGE_CATALOGUE, [&](CImagesDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Images");
        const std::vector<QStringList> rows = DialogRows(dlg);
        ASSERT_EQ(rows.size(), 2u);
        // Fetched once, the image shows the same stamp in both time columns.
        const QString first = EntryFor(holed)->first.toString("yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(rows[0], QStringList({"0", first, first, "1449 of 1452", "1", QString::fromStdString(holed)}));
        EXPECT_EQ(rows[1][0], "2");
        EXPECT_EQ(rows[1][3], "1452 of 1452");
        EXPECT_FALSE(dlg.m_pProblem->isVisible());

        Select(dlg, holed);
        EXPECT_TRUE(dlg.m_pFill->isEnabled());
        Select(dlg, whole);
        EXPECT_FALSE(dlg.m_pFill->isEnabled());
        EXPECT_TRUE(dlg.m_pOpen->isEnabled());
        // Show Folder must leave the dialog open, so it is clicked before Open, whose result is
        // checked once the dialog call has returned.
        dlg.m_pFolder->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.m_pOpen->click();
    });
    ASSERT_TRUE(bShown);
    // The address is the folder that holds the file, not the file itself.
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QFileInfo(QString::fromStdString(whole)).absolutePath())});
    ASSERT_NE(Frame()->m_pImageViewer->Viewer(), nullptr);
    EXPECT_TRUE(Frame()->m_pImageViewer->Viewer()->isVisible());
    EXPECT_EQ(Frame()->m_pImageViewer->Viewer()->FilePath(), QString::fromStdString(whole));
    Frame()->m_pImageViewer->Viewer()->close();
}

TEST_F(ImageCatalogue, FillMissingBlocksOffersTheHoledAndFetchesThemIntoTheSameFile)
{
    const std::string holed = TempPath("fill-holed.RAW"), whole = TempPath("fill-whole.RAW");
    FetchImage(1, holed, true);
    FetchImage(2, whole, false);
    m_boxes.Clear();
    Pht().ClearReceived();
    int nFileDialogs = 0;
    // A file dialog is not expected here. Should one appear, it is counted and cancelled instead
    // of waiting for a user.
    FileAnswers files([&](CFileDialog&) {
        ++nFileDialogs;
        return INT_PTR{IDCANCEL};
    });
    const bool bShown = WithImagesDialog(ID_IMAGE_FILL, [&](CImagesDialog& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Fill Missing Blocks");
        const std::vector<QStringList> rows = DialogRows(dlg);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][5], QString::fromStdString(holed));
        EXPECT_FALSE(dlg.m_pOpen->isVisible());
        dlg.m_pFill->click();
    });
    ASSERT_TRUE(bShown);
    EXPECT_EQ(nFileDialogs, 0);
    // The size is asserted first so that index 1 exists; the value there is the number of the
    // image being filled.
    ASSERT_GE(Pht().Received().size(), 2u);
    EXPECT_EQ(Pht().Received()[1], 1);
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"Image Retrieved. See fill-holed.RAW", "Image Retrieved",
                                                       MB_ICONINFORMATION, false}}));
    ASSERT_TRUE(EntryFor(holed));
    EXPECT_EQ(EntryFor(holed)->nStored, 1452);
    // Filling updates the existing entry and counts as its second download.
    EXPECT_EQ(EntryFor(holed)->nDownloads, 2);
    const phtsim::Bytes source = Pht().ImageBytes(1);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole image.
    EXPECT_TRUE(ReadFile(holed) == std::string(source.begin(), source.end()));

    // Nothing left with holes: said, and no dialog.
    m_boxes.Clear();
    EXPECT_FALSE(WithImagesDialog(ID_IMAGE_FILL, [](CImagesDialog&) {}));
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"Every image in the catalogue is whole: no blocks are missing.",
                                                       "Fill Missing Blocks", MB_ICONINFORMATION, false}}));
}

TEST_F(ImageCatalogue, FillingNeedsTelemetryAndTheImageStillOnBoard)
{
    const std::string holed = TempPath("gone-holed.RAW");
    FetchImage(2, holed, true);
    ASSERT_TRUE(EntryFor(holed));
    // With one image available only number 0 is left, so image 2 can no longer be fetched and
    // nothing may be sent.
    SendTelemetry({phtsim::ImagesAvailableFrame(1)});
    m_boxes.Clear();
    Pht().ClearReceived();
    EXPECT_TRUE(WithImagesDialog(ID_IMAGE_CATALOGUE, [&](CImagesDialog& dlg) {
        Select(dlg, holed);
        dlg.m_pFill->click();
    }));
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"Image 2 is not on board any more\n0 is on board",
                                                       "Invalid Image", MB_ICONERROR, false}}));
    EXPECT_TRUE(Pht().Received().empty());

    Inside(*Doc()).m_telemetry.nImagesAvailable = 0;
    m_boxes.Clear();
    // The holed image is still catalogued, yet the box speaks of telemetry: that check comes
    // before the search for holes.
    EXPECT_FALSE(WithImagesDialog(ID_IMAGE_FILL, [](CImagesDialog&) {}));
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"No Images to Download", "No Image", MB_ICONERROR, false}}));
    // The list itself needs no telemetry; Fill Holes does.
    m_boxes.Clear();
    EXPECT_TRUE(WithImagesDialog(ID_IMAGE_CATALOGUE, [&](CImagesDialog& dlg) {
        EXPECT_EQ(DialogRows(dlg).size(), 1u);
        Select(dlg, holed);
        dlg.m_pFill->click();
    }));
    EXPECT_EQ(m_boxes.Shown(), std::vector<ShownBox>({{"No Images to Download", "No Image", MB_ICONERROR, false}}));
    // Nothing has been cleared since the first attempt, so this covers all three refusals.
    EXPECT_TRUE(Pht().Received().empty());
}

// A file changed behind the station's back: the dialog shows what it holds now.
TEST_F(ImageCatalogue, TheListFollowsItsFiles)
{
    const std::string kept = TempPath("follow-kept.RAW"), gone = TempPath("follow-gone.RAW");
    FetchImage(0, kept, false);
    FetchImage(1, gone, false);
    // Removed directly on disk, without telling the catalogue; the dialog must drop the row by
    // itself when it is opened.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));
    EXPECT_TRUE(WithImagesDialog(ID_IMAGE_CATALOGUE, [&](CImagesDialog& dlg) {
        const std::vector<QStringList> rows = DialogRows(dlg);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][5], QString::fromStdString(kept));
    }));
}
