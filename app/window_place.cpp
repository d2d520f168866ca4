/*
 * Keeps a window's place in the profile store and puts the window back there, adjusted to the
 * screens present now. ShowPlaced is the whole path: RestorePlace loads the entries, converts them
 * with AtScale and fits them with FitOnScreens, while PlaceNew centres a window that has no usable
 * entries. A CloseWatch then saves the place when the window closes. Stored rectangles leave out
 * the window's frame, which is added just for the fitting.
 */
#include "window_place.h"

#include "app.h"
#include "telemetry_lines.h"
#include "profile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <string>

namespace nobrel::app {
namespace {

constexpr const char* kWindowSection = "Window";
// The entries' names after the window's.
constexpr const char* kX = "X";
constexpr const char* kY = "Y";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kMaximized = "Maximized";
constexpr const char* kScale = "Scale";
constexpr const char* kHealthVisible = "HealthVisible";
// The smallest sides accepted from the store, and the lower limit after a change of scale.
constexpr int kMinWidth = 100;
constexpr int kMinHeight = 80;

// The window's name leads the entry: "Log" and "Width" give "LogWidth", so several windows share
// one section.
std::string Entry(const char* pszName, const char* pszField)
{
    return std::string(pszName) + pszField;
}

// Read as text so that a missing or malformed entry differs from a real number: " 12 " gives 12,
// while an empty text, "12px" or a number out of range gives nothing.
std::optional<int> ReadNumber(CProfileStore& store, const char* pszName, const char* pszField, int nMin, int nMax)
{
    const CString value = store.GetProfileString(kWindowSection, Entry(pszName, pszField).c_str(), "");
    bool bOk = false;
    const int n = QString::fromStdString(value.str()).trimmed().toInt(&bOk);
    return bOk && n >= nMin && n <= nMax ? std::optional<int>(n) : std::nullopt;
}

long long Overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    // Multiplied in 64 bits, since the area of two large rectangles can exceed an int.
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The primary screen goes first because ScreenFor and FitOnScreens fall back to the front of the
// list.
QList<QScreen*> Screens()
{
    QList<QScreen*> screens;
    if (QScreen* pPrimary = QGuiApplication::primaryScreen())
        screens.push_back(pPrimary);
    for (QScreen* pScreen : QGuiApplication::screens())
        if (pScreen != QGuiApplication::primaryScreen())
            screens.push_back(pScreen);
    return screens;
}

QList<QRect> AvailableAreas()
{
    QList<QRect> areas;
    for (QScreen* pScreen : Screens())
        areas.push_back(pScreen->availableGeometry());
    return areas;
}

// A ratio of 1.25 gives 125; without a screen 100 is assumed.
int ScalePercent(const QScreen* pScreen)
{
    return pScreen ? qRound(pScreen->devicePixelRatio() * 100) : 100;
}

// The screen that holds most of r, else the primary.
QScreen* ScreenFor(const QRect& r)
{
    const QList<QScreen*> screens = Screens();
    QScreen* pBest = screens.isEmpty() ? nullptr : screens.front();
    long long nBest = 0;
    // A strict comparison: on a tie the earlier screen stays, and a rectangle that touches no
    // screen leaves the primary.
    for (QScreen* pScreen : screens)
        if (const long long n = Overlap(r, pScreen->availableGeometry()); n > nBest) {
            nBest = n;
            pBest = pScreen;
        }
    return pBest;
}

// The window's title bar and borders: as the desktop drew them once it has
// been shown, else the style's title bar height and a thin border.
QMargins FrameOf(const QWidget& window)
{
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    // Differences of the same edge, so QRect's right and bottom, which lie one pixel inside, need
    // no correction.
    if (outer != inner)
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    const int nTitle = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const int nBorder = 4;
    // With a title bar of 30 and a font height of 16, the top is max(30, 16 + 8) + 4 = 34.
    return QMargins(nBorder, std::max(nTitle, window.fontMetrics().height() + 2 * nBorder) + nBorder, nBorder, nBorder);
}

// Moves the rectangle inside the area, shrunk to it where it is larger.
QRect Inside(QRect r, const QRect& area)
{
    // Shrinking comes first: std::clamp needs its lower limit not above the upper one, which holds
    // once the rectangle is no larger than the area. In an area from 0 to 1919 a width of 800
    // allows a left edge up to 1919 - 800 + 1 = 1120.
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

// Saves a window's place as it closes. The window is its parent and deletes it. The name is kept
// as a pointer, not copied, so the string must live as long as the window.
class CloseWatch : public QObject {
public:
    CloseWatch(const char* pszName, QWidget& window) : QObject(&window), m_pszName(pszName) {}

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        // A close event for a window that is already hidden saves nothing.
        if (pEvent->type() == QEvent::Close)
            if (auto* pWindow = qobject_cast<QWidget*>(pObject); pWindow && pWindow->isVisible())
                SavePlace(m_pszName, *pWindow);
        // Lets the event go on to the window, which still decides about the close.
        return false;
    }

private:
    const char* m_pszName;
};

} // namespace

// Fits the window with its frame, so that the title bar stays within reach, then takes the frame
// off again. With a frame of 4 at each side, a stored left of 1500 and width of 800 become 1496
// and 808; on a screen 1920 wide the left moves to 1112, and the result is 1116.
QRect FitOnScreens(const QRect& rStored, const QList<QRect>& rAvailable, const QMargins& frame)
{
    if (rAvailable.isEmpty())
        return rStored;
    const QRect outer = rStored.marginsAdded(frame);
    const auto best = std::max_element(rAvailable.begin(), rAvailable.end(), [&](const QRect& a, const QRect& b) {
        return Overlap(outer, a) < Overlap(outer, b);
    });
    // max_element returns an area even when none overlaps, so a place on a screen that is gone
    // goes to the first area.
    const QRect& area = Overlap(outer, *best) > 0 ? *best : rAvailable.front();
    return Inside(outer, area).marginsRemoved(frame);
}

QRect CentreIn(const QSize& wanted, const QRect& rAvailable)
{
    QRect r(QPoint(0, 0), wanted.boundedTo(rAvailable.size()));
    r.moveCenter(rAvailable.center());
    return Inside(r, rAvailable);
}

std::optional<StoredPlace> StoredPlace::Load(CProfileStore& store, const char* pszName)
{
    const auto x = ReadNumber(store, pszName, kX, -kMaxPlaceCoordinate, kMaxPlaceCoordinate);
    const auto y = ReadNumber(store, pszName, kY, -kMaxPlaceCoordinate, kMaxPlaceCoordinate);
    const auto w = ReadNumber(store, pszName, kWidth, kMinWidth, kMaxPlaceSide);
    const auto h = ReadNumber(store, pszName, kHeight, kMinHeight, kMaxPlaceSide);
    // A place needs all four numbers; one missing or out of range discards the rest.
    if (!x || !y || !w || !h)
        return std::nullopt;
    StoredPlace place;
    place.rect = QRect(*x, *y, *w, *h);
    place.bMaximized = ReadNumber(store, pszName, kMaximized, 0, 1).value_or(0) == 1;
    // 0 stands for an unknown scale, with which AtScale leaves the rectangle unchanged.
    place.nScalePercent = ReadNumber(store, pszName, kScale, 25, 800).value_or(0);
    return place;
}

void StoredPlace::Save(CProfileStore& store, const char* pszName) const
{
    store.WriteProfileInt(kWindowSection, Entry(pszName, kX).c_str(), rect.x());
    store.WriteProfileInt(kWindowSection, Entry(pszName, kY).c_str(), rect.y());
    store.WriteProfileInt(kWindowSection, Entry(pszName, kWidth).c_str(), rect.width());
    store.WriteProfileInt(kWindowSection, Entry(pszName, kHeight).c_str(), rect.height());
    store.WriteProfileInt(kWindowSection, Entry(pszName, kMaximized).c_str(), bMaximized ? 1 : 0);
    if (nScalePercent > 0)
        store.WriteProfileInt(kWindowSection, Entry(pszName, kScale).c_str(), nScalePercent);
}

bool LoadHealthVisible(CProfileStore& store)
{
    // A missing entry or a number other than 1 means hidden.
    return store.GetProfileInt(kWindowSection, kHealthVisible, 0) == 1;
}

void SaveHealthVisible(CProfileStore& store, bool bVisible)
{
    store.WriteProfileInt(kWindowSection, kHealthVisible, bVisible ? 1 : 0);
}

// Keeps the size in device pixels: 800 stored at 150 percent becomes 1200 at 100 percent. A width
// of 150 stored at 100 percent would become 75 at 200 percent and is raised to kMinWidth.
QRect AtScale(const StoredPlace& place, int nScalePercent)
{
    if (place.nScalePercent <= 0 || nScalePercent <= 0 || place.nScalePercent == nScalePercent)
        return place.rect;
    auto scaled = [&](int n) {
        return static_cast<int>(static_cast<long long>(n) * place.nScalePercent / nScalePercent);
    };
    const QRect& r = place.rect;
    return QRect(scaled(r.x()), scaled(r.y()), std::max(kMinWidth, scaled(r.width())),
                 std::max(kMinHeight, scaled(r.height())));
}

std::optional<StoredPlace> LoadPlace(const char* pszName)
{
    return StoredPlace::Load(AfxGetApp()->GetProfileStore(), pszName);
}

// geometry() leaves out the frame, as setGeometry in RestorePlace does, so a window does not creep
// by its title bar each time it is saved and restored.
void SavePlace(const char* pszName, const QWidget& window)
{
    StoredPlace place;
    place.bMaximized = window.isMaximized();
    // A maximised window keeps the place it goes back to.
    place.rect = place.bMaximized ? window.normalGeometry() : window.geometry();
    place.nScalePercent = ScalePercent(window.screen());
    place.Save(AfxGetApp()->GetProfileStore(), pszName);
}

bool RestorePlace(const char* pszName, QWidget& window, bool* pbMaximized)
{
    const std::optional<StoredPlace> place = LoadPlace(pszName);
    if (!place)
        return false;
    // The screen is chosen with the stored rectangle, before scaling, because its scale is needed
    // for the conversion.
    const QRect rect = AtScale(*place, ScalePercent(ScreenFor(place->rect)));
    window.setGeometry(FitOnScreens(rect, AvailableAreas(), FrameOf(window)));
    // Written just on success; without a stored place the caller's value stays as it was.
    if (pbMaximized)
        *pbMaximized = place->bMaximized;
    return true;
}

void PlaceNew(QWidget& window, const QSize& wanted, const QWidget* pNear)
{
    QScreen* pScreen = pNear ? pNear->screen() : QGuiApplication::primaryScreen();
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    // Without any screen there is nothing to centre in, so just the size is set.
    if (!pScreen) {
        window.resize(wanted);
        return;
    }
    // A margin for the window's frame and the desktop's panels.
    const QRect area = pScreen->availableGeometry().marginsRemoved(FrameOf(window));
    // Leaves a tenth free: of 1900 pixels a new window takes at most 1710.
    const QSize room(area.width() * 9 / 10, area.height() * 9 / 10);
    window.setGeometry(CentreIn(wanted.boundedTo(room), area));
}

QSize MainWindowSize(const QWidget& view, const QWidget* pSide)
{
    // Every value as wide as it gets on the line (a 32-bit one as wide as plausible).
    TelemetryRecord wide{};
    // Each row of the table must point to an 8-bit or a 32-bit member: when p8 is null, p32 is
    // used without a test.
    for (const nobrel::telemetry::CQuantity& q : nobrel::telemetry::kQuantityTable) {
        if (q.p8)
            wide.*q.p8 = -128;
        else
            wide.*q.p32 = q.nWidth == 1 ? 255 : -88888;
    }
    const QFontMetrics metrics = view.fontMetrics();
    int nLine = 0;
    for (const CString& line : FormatTelemetryLines(wide).lines)
        nLine = std::max(nLine, metrics.horizontalAdvance(QString::fromStdString(line.str())));
    // Half of the extra goes to each side, one average character.
    int nWidth = nLine + 2 * metrics.averageCharWidth();
    if (pSide) {
        const QStyle* pStyle = view.style();
        nWidth += pSide->sizeHint().width() + pStyle->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent) +
                  2 * pStyle->pixelMetric(QStyle::PM_DockWidgetFrameWidth);
    }
    // The view's twelve rows, and the menu, toolbar and status bar around them.
    const int nHeight = std::max(480, (12 + 8) * metrics.height());
    // With a line height of 20 the 20 rows need 400, so 480 holds; with 30 they need 600.
    return QSize(nWidth, nHeight);
}

void RememberPlaceOnClose(const char* pszName, QWidget& window)
{
    window.installEventFilter(new CloseWatch(pszName, window));
}

void ShowPlaced(const char* pszName, QWidget& window, const QWidget* pNear)
{
    bool bMaximized = false;
    if (!RestorePlace(pszName, window, &bMaximized))
        PlaceNew(window, window.size(), pNear);
    RememberPlaceOnClose(pszName, window);
    // The geometry is set by now, so a window shown maximised has a normal place to go back to.
    if (bMaximized)
        window.showMaximized();
    else
        window.show();
}

} // namespace nobrel::app
