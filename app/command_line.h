// The command line: the class library's rules, plus the station's own options.
#pragma once

#include "command_line_info.h"
#include "status_line.h"

#include "look_angles.h"

#include <optional>
#include <string>

class CNobrelCommandLineInfo;

// One option of the station's, "--name VALUE" or "--name=VALUE" (or "-name");
// the table of them in command_line.cpp also makes the usage text.
struct StationOption {
    const char* pszName;
    const char* pszValue; // its value in the usage ("FILE"); null for a switch
    const char* pszHelp;  // lines of the usage, "\n" between them
    // Takes the value (null for a switch); what is wrong with it, or "".
    std::string (*pTake)(CNobrelCommandLineInfo& info, const char* pszValue);
};

class CNobrelCommandLineInfo : public CCommandLineInfo {
public:
    // Strict: every argument must be understood, as once Qt has taken its own.
    // Otherwise only the station's options are checked and anything else is
    // passed over, as before Qt has seen the arguments.
    explicit CNobrelCommandLineInfo(BOOL bStrict = TRUE) : m_bStrict(bStrict) {}
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    CString m_strLogFile;     // --log FILE: log there without asking at start-up
    CString m_strCaptureFile; // --capture FILE: capture the line into FILE from the start
    BOOL m_bHeadless = FALSE; // --headless: no window, nobody asked anything
    int m_nStatusSeconds = nobrel::app::kDefaultStatusSeconds; // --status-interval SECONDS
    BOOL m_bStatusSecondsGiven = FALSE;
    BOOL m_bHelp = FALSE;
    BOOL m_bVersion = FALSE;
    CString m_strViewFile;                     // --view IMAGE: only the image viewer, on IMAGE
    CString m_strExportFile;                   // --export-png IMAGE OUT.png: IMAGE as a PNG, no window
    CString m_strExportPng;                    // its OUT.png
    CString m_strShareCaptureFile;             // --share-capture FILE: share its frames, no station
    BOOL m_bShareRequeue = FALSE;              // --share-requeue: refused frames back into the queue, no station
    int m_nExportWidth = 0;                    // --width PIXELS with --export-png; 0 when not given
    BOOL m_bPasses = FALSE;                    // --passes: the passes as CSV, no station
    BOOL m_bEphemeris = FALSE;                 // --ephemeris: the satellite's states as CSV, no station
    CString m_strElementsFile;                 // --elements FILE: elements for those two, else the settings'
    std::optional<int> m_nDays;                // --days N
    std::optional<double> m_dFrom;             // --from TIME, seconds since 1970
    std::optional<nobrel::orbit::Site> m_site; // --site LAT,LON[,ALT]
    std::optional<double> m_dMinElevation;     // --min-elevation DEG
    std::optional<double> m_dMinutes;          // --minutes M
    std::optional<double> m_dStep;             // --step SECONDS
    // The first thing wrong with the command line; empty when all of it was understood.
    std::string m_strError;

private:
    void ParseFlag(const char* pszParam);
    void ParseNotFlag(const char* pszParam);
    void Take(const StationOption& option, const char* pszValue);
    void Fail(std::string strError);
    // What can only be judged once the whole line is read.
    void CheckWhole();
    // --view, --export-png and --share-capture go alone, --width only with --export-png.
    void CheckImageOptions();
    // --passes and --ephemeris go alone, each with its own options.
    void CheckOrbitOptions();
    // The class library would take this plain argument (a file name, a printer).
    bool LibraryTakes(const char* pszParam) const;

    BOOL m_bStrict;
    const StationOption* m_pExpect = nullptr; // an option still waiting for its value
};

// "nobrel: what\n", the usage's first lines and where to read more, on standard error.
void ReportCommandLineError(const std::string& strError);
// The whole usage, for --help.
std::string CommandLineUsage();

// Starts the line capture as the options ask; a capture that is refused is
// reported in a message box. Called before the station core is built.
void ApplyStationOptions(const CNobrelCommandLineInfo& info);

// Starts capturing the line into strPath, or says in a message box why not:
// it cannot be created, it is the telemetry log strLogFile, or it is some
// other file than a capture (which is left as it is).
BOOL BeginLineCapture(const CString& strPath, const CString& strLogFile);

// Both paths name one file: the same device and inode where both exist, else
// the same path once made absolute and free of "..", links in its folders and
// a link in its last place, also one that leads to no file yet.
bool SameFile(const char* pszFirst, const char* pszSecond);

// --status-interval's value: whole seconds from 1 to 86400.
bool ParseStatusSeconds(const char* pszText, int& nSeconds);
