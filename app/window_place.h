// Where the station's windows open: as they were left (section "Window",
// entries <Name>X, <Name>Y, <Name>Width, <Name>Height and <Name>Maximized),
// always on a screen that exists and within its available area.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace nobrel::app {

// The place of a window stored at rStored among screens whose available areas
// are rAvailable (the primary first): on the screen that holds most of it,
// else the primary; no larger than that screen and moved inside it.
QRect FitOnScreens(const QRect& rStored, const QList<QRect>& rAvailable);

// A window of the wanted size centred on the available area, shrunk to fit.
QRect CentreIn(const QSize& wanted, const QRect& rAvailable);

struct StoredPlace {
    QRect rect;
    bool bMaximized = false;
};

// The stored place of the window called pszName, if whole and sensible: four
// numbers, the size at least 100 by 80 pixels. A hand-edited entry that is
// not reads as none.
std::optional<StoredPlace> LoadPlace(const char* pszName);
void SavePlace(const char* pszName, const QWidget& window);

// Moves and sizes the window as stored, fitted to today's screens; true when
// something was stored (its maximised state is the caller's to show).
bool RestorePlace(const char* pszName, QWidget& window, bool* pbMaximized = nullptr);
// With nothing stored: the wanted size, centred on the screen of pNear (or the
// primary), shrunk to fit.
void PlaceNew(QWidget& window, const QSize& wanted, const QWidget* pNear);

// Saves the window's place whenever it is closed.
void RememberPlaceOnClose(const char* pszName, QWidget& window);

// The first showing of a window other than the main one: as stored, else at
// the size it was built with, centred near pNear; remembered when closed.
void ShowPlaced(const char* pszName, QWidget& window, const QWidget* pNear);

} // namespace nobrel::app
