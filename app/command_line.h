// The command line: the class library's rules, plus the station's own options.
#pragma once

#include "app.h"
#include "headless.h"

#include <string>

class CNobrelCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    CString m_strLogFile;     // --log FILE: log there without asking at start-up
    CString m_strCaptureFile; // --capture FILE: capture the line into FILE from the start
    BOOL m_bHeadless = FALSE; // --headless: no window, nobody asked anything
    int m_nStatusSeconds = nobrel::app::kDefaultStatusSeconds; // --status-interval SECONDS

private:
    // An option of the station's or its value; false for the class library's.
    bool TakeStationParam(const char* pszParam, BOOL bFlag);

    CString* m_pExpectText = nullptr;
    bool m_bExpectSeconds = false;
};

// Starts the unattended mode and the line capture as the options ask; a
// capture file that cannot be created is reported in a message box. Called
// by InitInstance after the framework has put up its message boxes and before
// the document is built, where the unattended mode can take them over.
void ApplyStationOptions(const CNobrelCommandLineInfo& info);

// What is wrong with the station's options among argv[1..argc), or "" when
// nothing is; checked in main() so that a mistake ends the program before it
// opens anything.
std::string CommandLineError(int argc, const char* const* argv);

// --status-interval's value: whole seconds from 1 to 86400.
bool ParseStatusSeconds(const char* pszText, int& nSeconds);
