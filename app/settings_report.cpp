/*
 * Builds one message about a refused settings file and shows it in a box, writing it to standard
 * error as well when there is a window.
 */
#include "settings_report.h"

#include "messages.h"

#include <cstdio>
#include <string>

void ReportRefusedSettings(const CString& strPath, BOOL bHeadless)
{
    const std::string strText = "The settings file is not a regular file, so it is neither read nor written; the "
                                "station starts on its defaults.\n" +
                                strPath.str();
    // Headless, the box itself goes to standard error.
    if (!bHeadless)
        std::fprintf(stderr, "nobrel: %s\n", strText.c_str());
    MessageBoxA(nullptr, strText.c_str(), "Settings", MB_OK | MB_ICONEXCLAMATION);
}
