// Where the windows open and what they leave behind, on two screens at twice
// the scale: stored places fitted to the screens that exist, new windows
// inside the screen, and every place written when the station closes.
#include "app_fixture.h"
#include "telemetry_lines.h"

#include "help_window.h"
#include "history_panes.h"
#include "image_viewer.h"
#include "image_viewer_host.h"
#include "window_place.h"

#include "graph_window.h"
#include "health_panel.h"
#include "nobrel_view.h"
#include "profile.h"

#include <QAction>
#include <QApplication>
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

TEST(PlaceOnScreens, StoredPlacesComeBackOnAScreenThatExists)
{
    const QList<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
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
    // The frame around the window's own area stays on the screen too: a title bar above it never.
    const QMargins frame(4, 30, 4, 4);
    EXPECT_EQ(nobrel::app::FitOnScreens(QRect(0, 0, 800, 600), screens, frame), QRect(4, 30, 800, 600));
    EXPECT_EQ(nobrel::app::FitOnScreens(QRect(1600, 0, 1280, 1024), screens, frame), QRect(1604, 30, 1272, 990));
    EXPECT_EQ(nobrel::app::CentreIn(QSize(1000, 600), QRect(0, 0, 1600, 1000)), QRect(300, 200, 1000, 600));
    EXPECT_EQ(nobrel::app::CentreIn(QSize(1000, 600), QRect(0, 0, 800, 500)), QRect(0, 0, 800, 500));
}

TEST(PlaceAtScale, APlaceStoredAtAnotherScaleKeepsItsSizeInScreenPixels)
{
    nobrel::app::StoredPlace place{QRect(100, 60, 1200, 800), false, 100};
    EXPECT_EQ(nobrel::app::AtScale(place, 200), QRect(50, 30, 600, 400));
    EXPECT_EQ(nobrel::app::AtScale(place, 100), place.rect);
    place.nScalePercent = 200;
    EXPECT_EQ(nobrel::app::AtScale(place, 100), QRect(200, 120, 2400, 1600));
    place.nScalePercent = 0; // stored before the scale was kept
    EXPECT_EQ(nobrel::app::AtScale(place, 200), place.rect);
}

// Hand-edited places through the real settings file: whatever the numbers,
// either a window place or none, never arithmetic past the integer's end.
TEST_F(Place, PlacesOutsideASaneRangeReadAsNone)
{
    CProfileStore& store = AfxGetApp()->GetProfileStore();
    const struct {
        const char *x, *y, *w, *h;
        bool bRead;
    } rows[] = {
        {"2147483647", "0", "2147483647", "400", false},
        {"0", "2147483647", "600", "2147483647", false},
        {"-2147483648", "-2147483648", "600", "400", false},
        {"100001", "0", "600", "400", false},
        {"0", "-100001", "600", "400", false},
        {"0", "0", "100001", "400", false},
        {"0", "0", "600", "100001", false},
        {"0", "0", "99", "400", false},
        {"100000", "-100000", "100000", "100000", true},
        {" 20 ", "30", "600", "400", true},
    };
    for (const auto& row : rows) {
        store.WriteProfileString("Window", "ProbeX", row.x);
        store.WriteProfileString("Window", "ProbeY", row.y);
        store.WriteProfileString("Window", "ProbeWidth", row.w);
        store.WriteProfileString("Window", "ProbeHeight", row.h);
        EXPECT_EQ(nobrel::app::LoadPlace("Probe").has_value(), row.bRead)
            << row.x << " " << row.y << " " << row.w << " " << row.h;
        QWidget window;
        window.resize(300, 200);
        if (nobrel::app::RestorePlace("Probe", window)) {
            EXPECT_TRUE(Inside(window.geometry(), Available(0)) || Inside(window.geometry(), Available(1)));
        }
    }
}

// A window that filled the screen at half today's scale, left at 0,0: it
// comes back at its size in screen pixels, with its title bar on the screen.
TEST_F(Place, APlaceFromAnotherScaleIsConvertedAndKeepsTheTitleBarOnScreen)
{
    CProfileStore& store = AfxGetApp()->GetProfileStore();
    for (const auto& [entry, value] : {std::pair{"ProbeX", 0},
                                       {"ProbeY", 0},
                                       {"ProbeWidth", 1600},
                                       {"ProbeHeight", 1000},
                                       {"ProbeMaximized", 0},
                                       {"ProbeScale", 100}})
        store.WriteProfileInt("Window", entry, value);
    QWidget window;
    ASSERT_TRUE(nobrel::app::RestorePlace("Probe", window));
    const QRect r = window.geometry();
    EXPECT_GE(r.top(), window.fontMetrics().height()) << "the title bar would be above the screen";
    EXPECT_GT(r.left(), 0);
    EXPECT_TRUE(Inside(r, Available(0))) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_GT(r.width(), 700); // 800 wide at this scale, less its frame
    EXPECT_GT(r.height(), 400);
    store.WriteProfileInt("Window", "ProbeScale", 200);
    ASSERT_TRUE(nobrel::app::RestorePlace("Probe", window));
    EXPECT_TRUE(Inside(window.geometry(), Available(0)));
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

// With nothing stored, the main window opens so that the view's lines are
// whole beside the Health panel, as far as the screen has room.
TEST_F(Place, TheDefaultMainWindowShowsTheViewsLinesWholeBesideHealth)
{
    QWidget* pMain = Frame()->GetWidget();
    const QRect before = pMain->geometry();
    QWidget* pView = Frame()->GetActiveView()->GetWidget();
    QWidget* pHealth = Frame()->m_pHistoryPanes->Health();
    if (!Frame()->m_pHistoryPanes->HealthVisible())
        Frame()->m_pHistoryPanes->ToggleHealth();
    SendTelemetry({phtsim::ImagesAvailableFrame(3)});
    int nLongest = 0;
    for (const CString& line : FormatTelemetryLines(Inside(*Doc()).m_telemetry).lines)
        nLongest = std::max(nLongest, pView->fontMetrics().horizontalAdvance(QString::fromStdString(line.str())));
    const QSize wanted = nobrel::app::MainWindowSize(*pView, pHealth);
    // At the size wanted (on a screen that has room for it) the lines are whole.
    pMain->setGeometry(QRect(QPoint(20, 40), wanted));
    QApplication::processEvents();
    EXPECT_GE(pView->width(), nLongest) << "the view's lines are cut beside Health";
    EXPECT_GE(pHealth->width(), pHealth->sizeHint().width() * 9 / 10);
    // On this screen, at twice the scale, within it.
    nobrel::app::PlaceNew(*pMain, wanted, nullptr);
    EXPECT_TRUE(Inside(pMain->geometry(), Available(0)));
    Frame()->m_pHistoryPanes->ToggleHealth();
    pMain->setGeometry(before);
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
    const QRect graphs = Frame()->m_pHistoryPanes->Graphs()->geometry();
    Frame()->SendMessage(WM_CLOSE);
    ASSERT_EQ(AfxGetMainWnd(), nullptr);
    const std::map<std::string, std::string> window = SettingsSection("Window");
    const std::map<std::string, std::string> expected = {
        {"MainX", "20"},
        {"MainY", "30"},
        {"MainWidth", "600"},
        {"MainHeight", "400"},
        {"MainMaximized", "0"},
        {"MainScale", "200"},
        {"GraphsX", std::to_string(graphs.x())},
        {"GraphsY", std::to_string(graphs.y())},
        {"GraphsWidth", std::to_string(graphs.width())},
        {"GraphsHeight", std::to_string(graphs.height())},
        {"ViewerX", "1700"},
        {"ViewerY", "60"},
        {"ViewerMaximized", "1"},
    };
    for (const auto& [key, value] : expected) {
        ASSERT_EQ(window.count(key), 1u) << key;
        EXPECT_EQ(window.at(key), value) << key;
    }
}
