/*
 * Looks for a display by name alone: one non-empty variable or a -platform argument is enough.
 * Nothing is opened, so a display named here may still fail later.
 */
#include "display_check.h"

#include <cstdlib>
#include <cstring>

namespace nobrel::app {

namespace {

bool Set(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue && *pszValue;
}

} // namespace

bool DisplayNamed(int argc, char** argv)
{
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    return false;
}

} // namespace nobrel::app
