// The program's resource table and version data.
#pragma once

#include "resources.h"

#include <QIcon>

extern const nobrel::platform::ResourceTable g_nobrelResources;

struct CVersionInfo {
    const char* fileVersion;     // "1.0.0.1"
    const char* fileVersionText; // "1, 0, 0, 1"
    const char* description;
    const char* internalName;
    const char* originalFileName;
    const char* productName;
    const char* legalCopyright;
};
extern const CVersionInfo kNobrelVersion;

namespace nobrel::res {
// Registers the table and its pictures with the framework.
void RegisterResources();
// The program icon, for the windows once the application exists: one icon,
// each picture decoded when a window first shows it at its size.
QIcon ProgramIcon();
extern const nobrel::platform::DialogTemplate kDialogs[];
extern const int kDialogCount;
extern const nobrel::platform::StringEntry kStrings[];
extern const int kStringCount;
extern const nobrel::platform::MenuEntry kMenu[];
extern const int kMenuCount;
extern const nobrel::platform::AccelEntry kAccels[];
extern const int kAccelCount;
extern const nobrel::platform::ToolbarTemplate kToolbar;
} // namespace nobrel::res
