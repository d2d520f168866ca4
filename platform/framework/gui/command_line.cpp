/*
 * Turns program arguments, one call at a time, into a shell command and its file and printer
 * names. Switches set the command or a run mode, and other arguments fill the name fields in
 * order. The call with bLast set settles the final command, so it has to come last.
 */
#include "app.h"

#include <cctype>
#include <string>

namespace {
std::string Lower(const char* psz)
{
    std::string s(psz ? psz : "");
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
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
    // The first empty field takes the argument, so order matters: "pt", a.txt, P1 gives file a.txt
    // and printer P1, but with P1 ahead of "pt" it is dropped.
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
    // Only the default command becomes FileOpen, so a print or DDE switch keeps its meaning when a
    // file is named.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    // A print switch without a file has nothing to print: start normally.
    if ((m_nShellCommand == FilePrint || m_nShellCommand == FilePrintTo) && m_strFileName.IsEmpty())
        m_nShellCommand = FileNew;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}
