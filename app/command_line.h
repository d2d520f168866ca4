// The command line: the class library's rules, plus the station's own options.
#pragma once

#include "app.h"

class CNobrelCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    CString m_strLogFile; // --log FILE: log there without asking at start-up

private:
    bool m_bExpectLog = false;
};
