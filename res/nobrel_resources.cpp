/*
 * Gathers the dialog, string, menu, accelerator and toolbar tables into one record and hands it to
 * the framework, after making the embedded pictures available. RegisterResources has to run before
 * anything looks up a resource or picture, ProgramIcon included.
 */
#include "nobrel_resources.h"
#include "resource.h"

#include <QtCore/qglobal.h>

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
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/nobrel/nobrel-%1.png").arg(size), QSize(size, size));
    return icon;
}
