#include "nobrel_resources.h"
#include "resource.h"

#include "picture_icon.h"

#include <QtCore/qglobal.h>

#include <utility>
#include <vector>

// Outside any namespace because Q_INIT_RESOURCE declares a function that must be global; inside
// nobrel::res it would not link.
static void InitPictures()
{
    Q_INIT_RESOURCE(nobrel);
}

using namespace nobrel::res;

const nobrel::platform::ResourceTable g_nobrelResources = {
    kDialogs,   kDialogCount, kStrings,    kStringCount, IDR_MAINFRAME,         kMenu,
    kMenuCount, kAccels,      kAccelCount, &kToolbar,    ":/nobrel/nobrel.png",
};

const CVersionInfo kNobrelVersion = {
    "1.0.0.1",
    "1, 0, 0, 1",
    "Nobrel MFC Application",
    "Nobrel",
    "Nobrel.EXE",
    "Nobrel Application",
    "Copyright (C) 2026 the Nobrel developers",
};

void nobrel::res::RegisterResources()
{
    // Comes first because the table names pictures by ":/" paths, which resolve only once
    // registered.
    InitPictures();
    nobrel::platform::AfxSetResources(&g_nobrelResources);
}

QIcon nobrel::res::ProgramIcon()
{
    // The sizes a desktop shows a window's icon at (title bar, task bar, window
    // switcher, at twice the scale too); the larger pictures are for the icon theme.
    static const QIcon s_icon = [] {
        std::vector<std::pair<int, QString>> files;
        for (int size : {16, 32, 48, 64})
            files.emplace_back(size, QStringLiteral(":/nobrel/nobrel-%1.png").arg(size));
        return nobrel::platform::PictureIcon(std::move(files));
    }();
    return s_icon;
}
