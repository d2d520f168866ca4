/*
 * Stores where windows stand in the profile and puts them back so that they fit the screens
 * present now. ShowPlaced() joins the parts: it restores a stored place or centres the window,
 * installs the filter that saves the place on closing, and then shows the window. The fitting
 * itself works on plain rectangles and needs neither a window nor a screen.
 */
#include "window_place.h"

#include "app.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <string>

namespace nobrel::app {
namespace {

constexpr const char* kWindowSection = "Window";
constexpr int kMinWidth = 100;
constexpr int kMinHeight = 80;

std::string Entry(const char* pszName, const char* pszField)
{
    return std::string(pszName) + pszField;
}

// Read as text and not as an integer, so that a missing or garbled entry gives nullopt while a
// stored 0 remains a valid position.
std::optional<int> ReadNumber(const char* pszName, const char* pszField)
{
    const CString value = AfxGetApp()->GetProfileString(kWindowSection, Entry(pszName, pszField).c_str(), "");
    bool bOk = false;
    const int n = QString::fromStdString(value.str()).trimmed().toInt(&bOk);
    return bOk ? std::optional<int>(n) : std::nullopt;
}

long long Overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    // Widened before multiplying, as the product of two int sides can exceed an int.
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

QList<QRect> AvailableAreas()
{
    QList<QRect> areas;
    // The primary screen must come first, because FitOnScreens() falls back on the front of the
    // list.
    if (QScreen* pPrimary = QGuiApplication::primaryScreen())
        areas.push_back(pPrimary->availableGeometry());
    for (QScreen* pScreen : QGuiApplication::screens())
        if (pScreen != QGuiApplication::primaryScreen())
            areas.push_back(pScreen->availableGeometry());
    return areas;
}

// Moves the rectangle inside the area, shrunk to it where it is larger.
QRect Inside(QRect r, const QRect& area)
{
    // The size is cut before the position is clamped: with a rectangle wider than the area the
    // upper bound would lie below the lower one, which std::clamp does not allow.
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    // QRect::right() is left + width - 1, hence the + 1. In an area 1920 wide from 0, right is
    // 1919, so a window 800 wide may start at 1120 at most.
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

class CloseWatch : public QObject {
public:
    // Owned by the window and deleted with it. The name is kept as a pointer and not copied, so it
    // must outlive the window, as a string literal does.
    CloseWatch(const char* pszName, QWidget& window) : QObject(&window), m_pszName(pszName) {}

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        // The filter sees the event before the window does, so the window is still shown and its
        // geometry still holds. Closing a hidden window saves nothing, and returning false lets
        // the close go on.
        if (pEvent->type() == QEvent::Close)
            if (auto* pWindow = qobject_cast<QWidget*>(pObject); pWindow && pWindow->isVisible())
                SavePlace(m_pszName, *pWindow);
        return false;
    }

private:
    const char* m_pszName;
};

} // namespace

QRect FitOnScreens(const QRect& rStored, const QList<QRect>& rAvailable)
{
    if (rAvailable.isEmpty())
        return rStored;
    // A window 400 wide at x 1800 on two screens of 1920 side by side covers 120 columns of the
    // first and 280 of the second, so the second wins. On a tie the earlier screen is kept.
    const auto best = std::max_element(rAvailable.begin(), rAvailable.end(), [&](const QRect& a, const QRect& b) {
        return Overlap(rStored, a) < Overlap(rStored, b);
    });
    const QRect& area = Overlap(rStored, *best) > 0 ? *best : rAvailable.front();
    return Inside(rStored, area);
}

QRect CentreIn(const QSize& wanted, const QRect& rAvailable)
{
    QRect r(QPoint(0, 0), wanted.boundedTo(rAvailable.size()));
    r.moveCenter(rAvailable.center());
    // Halving in whole pixels can leave the centred rectangle one pixel over an edge; this moves
    // it back.
    return Inside(r, rAvailable);
}

std::optional<StoredPlace> LoadPlace(const char* pszName)
{
    const auto x = ReadNumber(pszName, "X"), y = ReadNumber(pszName, "Y");
    const auto w = ReadNumber(pszName, "Width"), h = ReadNumber(pszName, "Height");
    if (!x || !y || !w || !h || *w < kMinWidth || *h < kMinHeight)
        return std::nullopt;
    // Only a stored 1 means maximised; a missing or garbled entry reads as a normal window and
    // does not spoil the place.
    return StoredPlace{QRect(*x, *y, *w, *h), ReadNumber(pszName, "Maximized").value_or(0) == 1};
}

void SavePlace(const char* pszName, const QWidget& window)
{
    const bool bMaximized = window.isMaximized();
    // A maximised window keeps the place it goes back to.
    const QRect r = bMaximized ? window.normalGeometry() : window.geometry();
    CWinApp* pApp = AfxGetApp();
    // These numbers leave out the window's frame, as setGeometry() in RestorePlace() does, so the
    // window does not creep by the frame's width from one opening to the next.
    pApp->WriteProfileInt(kWindowSection, Entry(pszName, "X").c_str(), r.x());
    pApp->WriteProfileInt(kWindowSection, Entry(pszName, "Y").c_str(), r.y());
    pApp->WriteProfileInt(kWindowSection, Entry(pszName, "Width").c_str(), r.width());
    pApp->WriteProfileInt(kWindowSection, Entry(pszName, "Height").c_str(), r.height());
    pApp->WriteProfileInt(kWindowSection, Entry(pszName, "Maximized").c_str(), bMaximized ? 1 : 0);
}

bool RestorePlace(const char* pszName, QWidget& window, bool* pbMaximized)
{
    const std::optional<StoredPlace> place = LoadPlace(pszName);
    if (!place)
        return false;
    window.setGeometry(FitOnScreens(place->rect, AvailableAreas()));
    // The caller's flag is written only when a place was found; on false it keeps its value.
    if (pbMaximized)
        *pbMaximized = place->bMaximized;
    return true;
}

void PlaceNew(QWidget& window, const QSize& wanted, const QWidget* pNear)
{
    QScreen* pScreen = pNear ? pNear->screen() : QGuiApplication::primaryScreen();
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    // With no screen at all there is nothing to centre on, so only the size is set.
    if (!pScreen) {
        window.resize(wanted);
        return;
    }
    // A margin for the window's frame and the desktop's panels.
    const QRect area = pScreen->availableGeometry();
    // Nine tenths of the area: 1920 by 1040 leaves room for 1728 by 936.
    const QSize room(area.width() * 9 / 10, area.height() * 9 / 10);
    window.setGeometry(CentreIn(wanted.boundedTo(room), area));
}

void RememberPlaceOnClose(const char* pszName, QWidget& window)
{
    // Call once for a window, since each call adds another filter.
    window.installEventFilter(new CloseWatch(pszName, window));
}

void ShowPlaced(const char* pszName, QWidget& window, const QWidget* pNear)
{
    bool bMaximized = false;
    if (!RestorePlace(pszName, window, &bMaximized))
        PlaceNew(window, window.size(), pNear);
    RememberPlaceOnClose(pszName, window);
    // The normal geometry was set above, before showing, so a maximised window has a place to go
    // back to.
    if (bMaximized)
        window.showMaximized();
    else
        window.show();
}

} // namespace nobrel::app
