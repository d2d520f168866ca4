// The command line as the class library reads it: a document to open, a
// file to print; the program's own options are a subclass's. Window-free,
// so that the unattended station reads its command line the same way.
#pragma once

#include "text.h"
#include "win_types.h"

#include <vector>

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };
    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One argument; bFlag when it was an option (its leading '-', '--' or '/'
    // removed). A file name opens that file; "p"/"print" then a file name
    // prints it to the default printer and ends; "pt" adds printer, driver, port.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    ShellCommand m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(const char* pszParam);
    void ParseParamNotFlag(const char* pszParam);
    void ParseLast(BOOL bLast);
};

// Hands each argument to rCmdInfo.ParseParam: "-x", "--x" and the slash
// switches ("/p", not a path like "/home/...") as flags without their
// leading characters, the last one marked; nothing at all as one empty
// argument, a new document.
void ParseCommandLineArgs(const std::vector<CString>& args, CCommandLineInfo& rCmdInfo);
