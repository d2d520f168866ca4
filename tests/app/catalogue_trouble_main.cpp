// The real application started on a damaged image catalogue: said once, in a
// box "Image Catalogue", at start; the station and its downloads go on, and
// the Images dialog says why its list is empty.
#include "app_fixture.h"
#include "catalogue_steps.h"

#include "nobrel_resources.h"

#include "clock.h"

#include "phtsim/image_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

using namespace nobrel::test;

namespace {

// Filled by the box handler in main during start-up, before the test reads it.
std::vector<ShownBox> g_startupBoxes;

TEST(DamagedCatalogue, IsToldOnceAndTheStationGoesOn)
{
    const QString path = CImageCatalogue::DefaultPath();
    const std::string said = "The image catalogue " + path.toStdString() +
                             " is damaged (file is not a database); images are not catalogued until it is mended or "
                             "removed.";
    // Comparing the whole list also fails on a second start-up box of whatever kind.
    EXPECT_EQ(g_startupBoxes, std::vector<ShownBox>({{said, "Image Catalogue", MB_ICONEXCLAMATION, false}}));
    EXPECT_FALSE(Doc()->Catalogue().IsOpen());

    MessageBoxes boxes;
    Pht().SetImages(phtsim::ImageStore::Generated(2));
    nobrel::platform::SetTestClock(2'000'000'000, 20.0);
    // Set directly instead of through telemetry, so that the request for image 1 passes the range
    // check (1 < 2).
    Inside(*Doc()).m_telemetry.nImagesAvailable = 2;
    const std::string image = TempPath("uncatalogued.RAW");
    FetchImage(1, image, true);
    EXPECT_EQ(boxes.Captions(), std::vector<std::string>{"Image Retrieved"});
    // A whole image is 1452 blocks of 256 bytes. The file is shorter because lost blocks leave no
    // filler in it.
    EXPECT_EQ(QFileInfo(QString::fromStdString(image)).size(), 1449 * 256);

    EXPECT_TRUE(WithImagesDialog(ID_IMAGE_CATALOGUE, [&](CImagesDialog& dlg) {
        EXPECT_TRUE(DialogRows(dlg).empty());
        EXPECT_TRUE(dlg.m_pProblem->isVisible());
        EXPECT_EQ(dlg.m_pProblem->text().toStdString(), said);
    }));
    // Still the one caption: neither the download nor opening the Images dialog brought the
    // catalogue's box up again.
    EXPECT_EQ(boxes.Captions(), std::vector<std::string>{"Image Retrieved"});
    nobrel::platform::ResetClock();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qapp(argc, argv);
    nobrel::res::RegisterResources();
    QDir().mkpath(QString::fromStdString(TempPath("")));
    RemoveSettings();
    // The station starts on the simulator's port, so the test can be a plain TEST without the
    // fixture that moves it there.
    WriteCommSettings(Pht().SlavePath());
    const QString catalogue = CImageCatalogue::DefaultPath();
    // QFile does not create missing folders, and after a clean start this one may not exist.
    QDir().mkpath(QFileInfo(catalogue).absolutePath());
    QFile garbage(catalogue);
    // 4096 bytes of 'g' make a file that exists but has no database header. Exit code 3 tells a
    // failed preparation from a failed start, which gives 2.
    if (!garbage.open(QIODevice::WriteOnly) || garbage.write(QByteArray(4096, 'g')) != 4096)
        return 3;
    // Closing writes out the buffered bytes before the application opens the file.
    garbage.close();

    const bool started = StartApp(
        [](const nobrel::platform::MessageBoxRequest& r) {
            // The mask keeps the icon bits and drops the button bits: MB_YESNO with the
            // exclamation icon, 0x34, would become 0x30.
            g_startupBoxes.push_back({r.text, r.caption, r.type & 0xF0u, false});
            return IDOK;
        },
        [](CFileDialog& dlg) {
            dlg.SetResultPath(TempPath("trouble.tlm").c_str());
            return INT_PTR{IDOK};
        });
    return started ? RunTestsThenClose() : 2;
}
