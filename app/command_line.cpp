#include "command_line.h"

#include "headless.h"
#include "line_capture.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

constexpr int kMaxStatusSeconds = 86400;

// An option as ParseCommandLine hands it over: "-x" and "--x" both become "x".
std::string_view OptionName(const char* pszArg)
{
    if (pszArg[0] != '-' || pszArg[1] == '\0')
        return {};
    return pszArg + (pszArg[1] == '-' ? 2 : 1);
}

} // namespace

bool ParseStatusSeconds(const char* pszText, int& nSeconds)
{
    const std::string_view text(pszText ? pszText : "");
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 1 ||
        value > kMaxStatusSeconds)
        return false;
    nSeconds = value;
    return true;
}

void CNobrelCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (TakeStationParam(pszParam, bFlag))
        ParseLast(bLast); // the class library's end-of-line rules hold whatever came last
    else
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

bool CNobrelCommandLineInfo::TakeStationParam(const char* pszParam, BOOL bFlag)
{
    const bool bValue = !bFlag && (m_pExpectText || m_bExpectSeconds);
    if (bValue && m_pExpectText)
        *m_pExpectText = pszParam;
    else if (bValue)
        ParseStatusSeconds(pszParam, m_nStatusSeconds);
    m_pExpectText = nullptr;
    m_bExpectSeconds = false;
    if (bValue || !bFlag)
        return bValue;
    if (std::strcmp(pszParam, "log") == 0)
        m_pExpectText = &m_strLogFile;
    else if (std::strcmp(pszParam, "capture") == 0)
        m_pExpectText = &m_strCaptureFile;
    else if (std::strcmp(pszParam, "status-interval") == 0)
        m_bExpectSeconds = true;
    else if (std::strcmp(pszParam, "headless") == 0)
        m_bHeadless = TRUE;
    else
        return false;
    return true;
}

void ApplyStationOptions(const CNobrelCommandLineInfo& info)
{
    if (info.m_bHeadless)
        nobrel::app::BeginHeadless(info.m_nStatusSeconds);
    if (info.m_strCaptureFile.IsEmpty() || StartLineCapture(info.m_strCaptureFile))
        return;
    CString strMessage;
    strMessage.Format("Unable to create the capture file\n%s", static_cast<LPCSTR>(info.m_strCaptureFile));
    MessageBoxA(nullptr, strMessage, "Line Capture", MB_OK | MB_ICONEXCLAMATION);
}

std::string CommandLineError(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = OptionName(argv[i]);
        if (name != "log" && name != "capture" && name != "status-interval")
            continue;
        const char* pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!pszValue || !OptionName(pszValue).empty())
            return std::string(argv[i]) + " needs a value";
        int nSeconds = 0;
        if (name == "status-interval" && !ParseStatusSeconds(pszValue, nSeconds))
            return std::string(argv[i]) + " takes whole seconds from 1 to 86400";
        ++i;
    }
    return {};
}
