// Where the windows open and what they leave behind, on two screens at twice
// the scale: stored places fitted to the screens that exist, new windows
// inside the screen, and every place written when the station closes.
#include "app_fixture.h"

#include "help_window.h"
#include "history_panes.h"
#include "image_viewer.h"
#include "image_viewer_host.h"
#include "window_place.h"

#include "graph_window.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

using namespace nobrel::test;

namespace {

// The tests share the one application that main started and run in the order written. A window
// opened or moved in one test stays so for the next, and the closing test relies on that.
class Place : public AppTest {};

// In Qt's device-independent pixels, so at scale factor 2 a screen 1600 pixels wide gives 800
// here.
QRect Available(int nScreen)
{
    return QGuiApplication::screens().at(nScreen)->availableGeometry();
}

// QRect's bottom right corner is the last pixel inside it, so a window exactly as large as area
// passes: 800x500 at 0,0 ends at 799,499.
bool Inside(const QRect& r, const QRect& area)
{
    return area.contains(r.topLeft()) && area.contains(r.bottomRight());
}

} // namespace

// Needs no running window, since both functions get the screens as arguments; the sizes here are
// plain numbers that the scale factor doesn't touch.
TEST(PlaceOnScreens, StoredPlacesComeBackOnAScreenThatExists)
{
    const QList<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
    // The size is kept and the corner moved just far enough to fit. Off every screen ends in the
    // primary's bottom right corner, 1600 - 800 = 800 and 1000 - 600 = 400. From x 1500 an 800
    // wide window has 100 pixels on the first screen and 700 on the second, so the second one
    // takes it at x 1600. Only a window larger than its screen is shrunk, to exactly that screen.
    const struct {
        const char* what;
        QRect stored, expected;
    } rows[] = {
        {"inside the primary", QRect(100, 80, 900, 600), QRect(100, 80, 900, 600)},
        {"inside the second", QRect(1700, 100, 800, 600), QRect(1700, 100, 800, 600)},
        {"off every screen", QRect(5000, 4000, 800, 600), QRect(800, 400, 800, 600)},
        {"left of every screen", QRect(-900, 50, 800, 600), QRect(0, 50, 800, 600)},
        {"mostly on the second", QRect(1500, 100, 800, 600), QRect(1600, 100, 800, 600)},
        {"running off the bottom", QRect(100, 700, 800, 600), QRect(100, 400, 800, 600)},
        {"larger than its screen", QRect(1650, -50, 2000, 1500), QRect(1600, 0, 1280, 1024)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(nobrel::app::FitOnScreens(row.stored, screens), row.expected) << row.what;
    // Half of what is left over goes on each side: (1600 - 1000) / 2 = 300 and (1000 - 600) / 2 =
    // 200.
    EXPECT_EQ(nobrel::app::CentreIn(QSize(1000, 600), QRect(0, 0, 1600, 1000)), QRect(300, 200, 1000, 600));
    // A size that doesn't fit is cut down to the area, so the corner never becomes negative.
    EXPECT_EQ(nobrel::app::CentreIn(QSize(1000, 600), QRect(0, 0, 800, 500)), QRect(0, 0, 800, 500));
}

// The settings store 5000,4000 with 700x450. That size fits the 800x500 of the first screen, so
// only the position may change.
TEST_F(Place, TheMainWindowLeftOnAGoneMonitorOpensInsideAScreenAtItsSize)
{
    QWidget* pMain = Frame()->GetWidget();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(Available(0), QRect(0, 0, 800, 500));    // twice the scale
    EXPECT_EQ(Available(1), QRect(1600, 0, 640, 512)); // where its pixels begin, at its own scale
    EXPECT_TRUE(Inside(pMain->geometry(), Available(0))) << pMain->geometry().x() << "," << pMain->geometry().y();
    EXPECT_EQ(pMain->size(), QSize(700, 450));
    EXPECT_FALSE(pMain->isMaximized());
}

// The settings hold no Graphs entries, so this is the place a window gets when nothing is stored.
TEST_F(Place, TheGraphsWindowOpensInsideTheScreenAtTwiceTheScale)
{
    Frame()->ExecuteCommand(ID_VIEW_GRAPHS);
    nobrel::history::GraphWindow* pGraphs = Frame()->m_pHistoryPanes->Graphs();
    ASSERT_NE(pGraphs, nullptr);
    EXPECT_TRUE(pGraphs->isVisible());
    // The frame's rectangle includes the title bar and borders, which must be on the screen too.
    EXPECT_TRUE(Inside(pGraphs->frameGeometry(), Available(0)))
        << pGraphs->frameGeometry().width() << "x" << pGraphs->frameGeometry().height();
    // Gives the window a place of its own choosing; the closing test reads that place back and
    // looks for it in the settings.
    pGraphs->move(30, 40);
}

TEST_F(Place, TheViewerComesBackMaximisedOnTheSecondScreen)
{
    // The viewer command asks for an image file, so the test writes one of 4096 equal bytes and
    // answers the file dialog with its path.
    const std::string raw = TempPath("place.raw");
    QFile file(QString::fromStdString(raw));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(256 * 16, '\x40'));
    file.close();
    FileAnswers files([&](CFileDialog& dlg) {
        dlg.SetResultPath(raw.c_str());
        return INT_PTR{IDOK};
    });
    Frame()->ExecuteCommand(ID_IMAGE_VIEW);
    nobrel::image::ImageViewer* pViewer = Frame()->m_pImageViewer->Viewer();
    ASSERT_NE(pViewer, nullptr);
    EXPECT_TRUE(pViewer->isMaximized());
    // The normal geometry is what the window returns to when it is no longer maximised. The stored
    // 1700,60 with 500x400 ends before 2240 and 512, inside the second screen, so it comes back
    // unchanged.
    EXPECT_EQ(pViewer->normalGeometry(), QRect(1700, 60, 500, 400));
    EXPECT_EQ(pViewer->screen(), QGuiApplication::screens().at(1));
}

// HelpWidth is stored as "wide". One value that is no number voids the whole place, though the
// other three are good, and the window opens as if nothing were stored.
TEST_F(Place, AHandEditedPlaceReadsAsNone)
{
    // Must be asked before the help window opens and closes, because closing it replaces the bad
    // entry.
    EXPECT_FALSE(nobrel::app::LoadPlace("Help").has_value());
    Frame()->ExecuteCommand(ID_HELP_GUIDE);
    ASSERT_NE(Frame()->m_pHelp, nullptr);
    EXPECT_TRUE(Inside(Frame()->m_pHelp->geometry(), Available(0)));
    Frame()->m_pHelp->close(); // remembered as it closes
    EXPECT_TRUE(nobrel::app::LoadPlace("Help").has_value());
}

// At twice the scale every toolbar picture and the icon are the ones drawn
// for it, not the small ones blown up.
TEST_F(Place, ToolbarPicturesAndTheIconAreDrawnForTwiceTheScale)
{
    const qreal ratio = Frame()->GetWidget()->devicePixelRatioF();
    ASSERT_EQ(ratio, 2.0);
    // Both sides of the comparison are converted to the same pixel format, as QImage's equality
    // would otherwise depend on how each one is stored.
    const QImage strip = QImage(":/nobrel/toolbar@2x.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(strip.isNull());
    CToolBar& toolbar = Frame()->m_wndToolBar;
    int picture = 0;
    for (int i = 0; i < toolbar.GetCount(); ++i) {
        // An ID of 0 is a separator. It has no picture in the strip, so picture must not advance
        // for it.
        if (toolbar.GetItemID(i) == 0)
            continue;
        // 16x15 at ratio 2 is 32x30 real pixels, the size of one picture in the strip; the fourth
        // button's picture starts at x = 3 * 32 = 96.
        const QPixmap shown = toolbar.GetButtonAction(toolbar.GetItemID(i))->icon().pixmap(QSize(16, 15), ratio);
        EXPECT_EQ(shown.size(), QSize(32, 30)) << i;
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  strip.copy(picture * 32, 0, 32, 30))
            << i;
        ++picture;
    }
    const QImage icon = Frame()->GetWidget()->windowIcon().pixmap(QSize(32, 32), ratio).toImage();
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              QImage(":/nobrel/nobrel-64.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Last: closing the station writes where each open window is.
TEST_F(Place, ClosingWritesEveryOpenWindowsPlace)
{
    Frame()->GetWidget()->setGeometry(20, 30, 600, 400);
    // Taken before the close, after which the frame and its panes can no longer be asked.
    const QRect graphs = Frame()->m_pHistoryPanes->Graphs()->geometry();
    // SendMessage returns only when the close has been handled, so the settings can be read
    // straight after it.
    Frame()->SendMessage(WM_CLOSE);
    ASSERT_EQ(AfxGetMainWnd(), nullptr);
    const std::map<std::string, std::string> window = SettingsSection("Window");
    // The viewer is still maximised from its own test, yet X and Y must be those of its normal
    // geometry, or it would lose its place for the next start.
    const std::map<std::string, std::string> expected = {
        {"MainX", "20"},
        {"MainY", "30"},
        {"MainWidth", "600"},
        {"MainHeight", "400"},
        {"MainMaximized", "0"},
        {"GraphsX", std::to_string(graphs.x())},
        {"GraphsY", std::to_string(graphs.y())},
        {"GraphsWidth", std::to_string(graphs.width())},
        {"GraphsHeight", std::to_string(graphs.height())},
        {"ViewerX", "1700"},
        {"ViewerY", "60"},
        {"ViewerMaximized", "1"},
    };
    for (const auto& [key, value] : expected) {
        // Stops at a missing key with its name, where at() would throw.
        ASSERT_EQ(window.count(key), 1u) << key;
        EXPECT_EQ(window.at(key), value) << key;
    }
}
