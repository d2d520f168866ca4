// Where the station's windows open: as they were left (section "Window",
// entries <Name>X, <Name>Y, <Name>Width, <Name>Height, <Name>Maximized and
// <Name>Scale), always on a screen that exists, within its available area and
// with the whole title bar on it.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class CProfileStore;
class QWidget;

namespace nobrel::app {

// The place of a window stored at rStored among screens whose available areas
// are rAvailable (the primary first): on the screen that holds most of it,
// else the primary; no larger than that screen and moved inside it, with its
// frame (title bar and borders, around rStored) inside it as well.
QRect FitOnScreens(const QRect& rStored, const QList<QRect>& rAvailable, const QMargins& frame = {});

// A window of the wanted size centred on the available area, shrunk to fit.
QRect CentreIn(const QSize& wanted, const QRect& rAvailable);

// Places beyond these were never a window's; a file that holds one reads as none.
inline constexpr int kMaxPlaceCoordinate = 100'000;
inline constexpr int kMaxPlaceSide = 100'000;

// One window's entries. The scale is that of the screen the window was on, in
// percent (200 at twice the scale); files from before it was kept lack it.
struct StoredPlace {
    QRect rect;
    bool bMaximized = false;
    int nScalePercent = 0; // 0 when not stored

    // The place stored for pszName, if whole and sensible: four numbers within
    // the limits above, the size at least 100 by 80 pixels. A hand-edited
    // entry that is not reads as none.
    static std::optional<StoredPlace> Load(CProfileStore& store, const char* pszName);
    void Save(CProfileStore& store, const char* pszName) const;
};

// The section's entry HealthVisible: whether the Health panel shows (1).
bool LoadHealthVisible(CProfileStore& store);
void SaveHealthVisible(CProfileStore& store, bool bVisible);

// A place stored at one scale in the pixels of another; unchanged when the
// stored scale is not known.
QRect AtScale(const StoredPlace& place, int nScalePercent);

std::optional<StoredPlace> LoadPlace(const char* pszName);
void SavePlace(const char* pszName, const QWidget& window);

// Moves and sizes the window as stored, fitted to today's screens; true when
// something was stored (its maximised state is the caller's to show).
bool RestorePlace(const char* pszName, QWidget& window, bool* pbMaximized = nullptr);
// With nothing stored: the wanted size, centred on the screen of pNear (or the
// primary), shrunk to fit.
void PlaceNew(QWidget& window, const QSize& wanted, const QWidget* pNear);

// With nothing stored for the main window: wide enough for the longest line
// the station view draws (at the widest values) with the side panel beside
// it, and tall enough for the view's rows; PlaceNew shrinks it to the screen.
QSize MainWindowSize(const QWidget& view, const QWidget* pSide);

// Saves the window's place whenever it is closed.
void RememberPlaceOnClose(const char* pszName, QWidget& window);

// The first showing of a window other than the main one: as stored, else at
// the size it was built with, centred near pNear; remembered when closed.
void ShowPlaced(const char* pszName, QWidget& window, const QWidget* pNear);

} // namespace nobrel::app
