#include "command_line.h"

#include <cstring>

void CNobrelCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (m_bExpectLog && !bFlag) {
        m_strLogFile = pszParam;
        m_bExpectLog = false;
        return;
    }
    if (bFlag && std::strcmp(pszParam, "log") == 0) {
        m_bExpectLog = true;
        return;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
