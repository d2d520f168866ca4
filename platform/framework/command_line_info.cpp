/*
 * Turns program arguments into one shell command plus a file name and printer names.
 * ParseCommandLineArgs strips the switch characters and passes each argument to ParseParam, where
 * a flag picks the command and a plain name fills the next free slot. The last argument must come
 * with bLast set, since only then does ParseLast settle the command from all that was gathered.
 */
#include "command_line_info.h"

#include <cctype>
#include <string>

namespace {
std::string Lower(const char* psz)
{
    std::string s(psz ? psz : "");
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 have where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const char* pszParam)
{
    const std::string flag = Lower(pszParam);
    if (flag == "p" || flag == "print")
        m_nShellCommand = FilePrint;
    else if (flag == "pt" || flag == "print-to")
        m_nShellCommand = FilePrintTo;
    else if (flag == "dde")
        m_nShellCommand = FileDDE;
    else if (flag == "embedding") {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag == "automation") {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag == "unregister" || flag == "unregserver")
        m_nShellCommand = AppUnregister;
}

void CCommandLineInfo::ParseParamNotFlag(const char* pszParam)
{
    if (!pszParam || !*pszParam)
        return;
    // Slots fill in order: "-pt a.txt office drv lpt1" gives file, printer, driver and port. A
    // second name without an earlier "pt" is dropped.
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    if (!bLast)
        return;
    // A file name alone means open, but a command chosen by a switch stays.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    // A print switch without a file has nothing to print: start normally.
    if ((m_nShellCommand == FilePrint || m_nShellCommand == FilePrintTo) && m_strFileName.IsEmpty())
        m_nShellCommand = FileNew;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void ParseCommandLineArgs(const std::vector<CString>& args, CCommandLineInfo& rCmdInfo)
{
    static const char* const kSlashFlags[] = {"p", "pt", "dde", "automation", "embedding", "unregister",
                                              "unregserver"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const char* arg = args[i];
        const bool bLast = i + 1 == args.size();
        BOOL bFlag = FALSE;
        // A lone "-" stays a plain name, while "--" becomes an empty flag that matches nothing.
        if (arg[0] == '-' && arg[1] != '\0') {
            arg += arg[1] == '-' ? 2 : 1;
            bFlag = TRUE;
        } else if (arg[0] == '/') {
            // "/p" is a switch; "/home/..." is a path.
            const std::string name = Lower(arg + 1);
            for (const char* flag : kSlashFlags)
                if (name == flag)
                    bFlag = TRUE;
            if (bFlag)
                ++arg;
        }
        rCmdInfo.ParseParam(arg, bFlag, bLast);
    }
    if (args.empty())
        rCmdInfo.ParseParam("", FALSE, TRUE); // nothing given: a new document
}
