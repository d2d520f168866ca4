/*
 * Turns the arguments into the fields of CNobrelCommandLineInfo through a table that gives each
 * station option its name, its usage text and a function storing its value. Arguments arrive one
 * by one in ParseParam; an option still without its value waits in m_pExpect for the next one, and
 * the last argument sets off the checks between options. Parsing goes on after an error but keeps
 * only the first, in m_strError, which the caller has to read before acting on the fields. The
 * path functions at the end keep the line capture off the telemetry log.
 */
#include "command_line.h"

#include "line_capture.h"
#include "messages.h"

#include "orbit_options.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

namespace {

constexpr int kMaxStatusSeconds = 86400;
constexpr char kDefaultLogFile[] = "Default.tlm";
constexpr int kMaxWidth = 32768; // the image viewer's widest picture

// A whole number from nMin to nMax and nothing else.
bool ParseBounded(const char* pszText, int nMin, int nMax, int& nValue)
{
    // A null pointer reads as empty text, which is then refused like any other text without a
    // number.
    const std::string_view text(pszText ? pszText : "");
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text has to be used up to its end: "60s" stops at the s and is refused, and so are "+5"
    // and " 5", since from_chars takes neither a plus sign nor leading space. A number too big for
    // int comes back as an error, not wrapped round. On refusal nValue keeps what it had.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < nMin || value > nMax)
        return false;
    nValue = value;
    return true;
}

std::string TakeFile(CString& strFile, const char* pszOption, const char* pszValue)
{
    // "--log=" arrives here with an empty value. It has to be refused, because the later checks
    // read an empty file name as an option that was not given.
    if (!*pszValue)
        return std::string("--") + pszOption + " needs a value";
    strFile = pszValue;
    return {};
}

// An orbit option's value, read by its parser; its sentence when it cannot be.
template <class T>
std::string TakeParsed(std::optional<T>& target, nobrel::orbit::Parsed<T> (*parse)(const QString&),
                       const char* pszValue)
{
    const nobrel::orbit::Parsed<T> parsed = parse(QString::fromUtf8(pszValue));
    if (!parsed.value)
        return parsed.error.toStdString();
    // Set only after a good parse, so an empty optional keeps meaning "not given" to
    // CheckOrbitOptions.
    target = parsed.value;
    return {};
}

// The station's options. A new one is a line here: its name, its value,
// its lines in the usage and where it goes.
const StationOption kStationOptions[] = {
    {"log", "FILE", "append the telemetry log to FILE without asking at start-up",
     [](CNobrelCommandLineInfo& info, const char* pszValue) { return TakeFile(info.m_strLogFile, "log", pszValue); }},
    {"capture", "FILE",
     "record the raw bytes of the line, with their arrival times, into FILE\n(phtsim --replay FILE plays them back)",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeFile(info.m_strCaptureFile, "capture", pszValue);
     }},
    {"headless", nullptr,
     "the unattended station (nobreld, started with these arguments): no window,\nthe settings as they are, message "
     "boxes on standard error as\n\"caption: text\" (the log is --log FILE, else Default.tlm in the current\n"
     "folder), and a status line on standard output every minute and at the end",
     [](CNobrelCommandLineInfo& info, const char*) {
         info.m_bHeadless = TRUE;
         return std::string();
     }},
    {"status-interval", "SECONDS", "with --headless, the status line every SECONDS (1 to 86400) instead",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         // Set even when the number is refused. m_nStatusSeconds starts with a default, so it
         // cannot show by itself that the option was given, which CheckWhole needs to know.
         info.m_bStatusSecondsGiven = TRUE;
         return ParseStatusSeconds(pszValue, info.m_nStatusSeconds)
                    ? std::string()
                    : std::string("--status-interval takes whole seconds from 1 to 86400");
     }},
    {"view", "IMAGE", "only the image viewer, on IMAGE (a raw download, PNG, JPEG, BMP or PGM)",
     [](CNobrelCommandLineInfo& info, const char* pszValue) { return TakeFile(info.m_strViewFile, "view", pszValue); }},
    {"export-png", "IMAGE OUT.png",
     "write IMAGE as OUT.png without any window, with the geometry last set in\nthe viewer",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         // Only IMAGE comes through here; OUT.png is a later plain argument that ParseNotFlag
         // picks up.
         return TakeFile(info.m_strExportFile, "export-png", pszValue);
     }},
    {"width", "PIXELS", "with --export-png, the width of a raw image (1 to 32768)",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         // The lower bound of 1 leaves 0 free to mean that no width was given.
         return ParseBounded(pszValue, 1, kMaxWidth, info.m_nExportWidth)
                    ? std::string()
                    : std::string("--width takes pixels from 1 to 32768");
     }},
    {"share-capture", "FILE",
     "send the frames of the line capture FILE, with their recorded times, to the\n[Sharing] server through the "
     "station's queue; ends once every frame is\ndelivered (exit code 0) or says why not (1)",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeFile(info.m_strShareCaptureFile, "share-capture", pszValue);
     }},
    {"share-requeue", nullptr, "move the frames a server refused back into the sharing queue, in their order",
     [](CNobrelCommandLineInfo& info, const char*) {
         info.m_bShareRequeue = TRUE;
         return std::string();
     }},
    {"passes", nullptr,
     "print the satellite's passes over the station as CSV and end: the\n[Orbit] elements and the [Station] place "
     "unless --elements and --site\nsay otherwise (exit code 1 with the reason when there are none)",
     [](CNobrelCommandLineInfo& info, const char*) {
         info.m_bPasses = TRUE;
         return std::string();
     }},
    {"days", "N", "with --passes, the days to search from --from (1 to 60, default 2)",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeParsed(info.m_nDays, nobrel::orbit::ParseDays, pszValue);
     }},
    {"from", "TIME", "with --passes (default now) or --ephemeris, a UTC time:\n2027-01-02T03:14:05Z",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeParsed(info.m_dFrom, nobrel::orbit::ParseUtcTime, pszValue);
     }},
    {"elements", "FILE", "with --passes or --ephemeris, the two-line elements in FILE",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeFile(info.m_strElementsFile, "elements", pszValue);
     }},
    {"site", "LAT,LON[,ALT]", "with --passes, the station's place: degrees north and east, metres",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeParsed(info.m_site, nobrel::orbit::ParseSite, pszValue);
     }},
    {"min-elevation", "DEG", "with --passes, the lowest elevation of a pass (0 to 89, default\n[Orbit] MinElevation)",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeParsed(info.m_dMinElevation, nobrel::orbit::ParseMinElevation, pszValue);
     }},
    {"ephemeris", nullptr,
     "print the satellite's position and velocity (TEME, km and km/s) as CSV\nand end; needs --elements, --from, "
     "--minutes and --step",
     [](CNobrelCommandLineInfo& info, const char*) {
         info.m_bEphemeris = TRUE;
         return std::string();
     }},
    {"minutes", "M", "with --ephemeris, the minutes to cover",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeParsed(info.m_dMinutes, nobrel::orbit::ParseMinutes, pszValue);
     }},
    {"step", "SECONDS", "with --ephemeris, the seconds between two lines",
     [](CNobrelCommandLineInfo& info, const char* pszValue) {
         return TakeParsed(info.m_dStep, nobrel::orbit::ParseStepSeconds, pszValue);
     }},
    {"version", nullptr, "print the version and end",
     [](CNobrelCommandLineInfo& info, const char*) {
         info.m_bVersion = TRUE;
         return std::string();
     }},
    {"help", nullptr, "print this text and end",
     [](CNobrelCommandLineInfo& info, const char*) {
         info.m_bHelp = TRUE;
         return std::string();
     }},
};

// The class library's switches; those that name a file may take it after '='.
const struct {
    // Kept in lower case, because ParseFlag lowers the argument's name before comparing it with
    // these.
    std::string_view name;
    bool bFile;
} kLibrarySwitches[] = {{"p", true},           {"print", true},       {"pt", true},
                        {"print-to", true},    {"dde", false},        {"embedding", false},
                        {"automation", false}, {"unregister", false}, {"unregserver", false}};

// The match is exact and minds case: "log" is found, "Log" is not. The pointer leads into the
// static table, so m_pExpect may hold it from one argument to the next.
const StationOption* FindOption(std::string_view name)
{
    for (const StationOption& option : kStationOptions)
        if (name == option.pszName)
            return &option;
    return nullptr;
}

const char kUsageHead[] = "Usage: nobrel [--log FILE] [--capture FILE] [--headless [--status-interval SECONDS]]\n"
                          "              [FILE] [--print FILE | /p FILE]\n"
                          "       nobrel --view IMAGE\n"
                          "       nobrel --export-png IMAGE OUT.png [--width PIXELS]\n"
                          "       nobrel --share-capture FILE\n"
                          "       nobrel --passes [--days N] [--from TIME] [--elements FILE]\n"
                          "              [--site LAT,LON[,ALT]] [--min-elevation DEG]\n"
                          "       nobrel --ephemeris --elements FILE --from TIME --minutes M --step SECONDS\n";

// What is wrong with the file an option names: only a regular file, or a new one, will do.
std::string FileKindError(const char* pszOption, const CString& strPath)
{
    struct stat info {};
    // A path that stat cannot reach passes, since the file may be yet to be made. Links are
    // followed: one to a regular file passes, while a folder or a device such as /dev/null does
    // not.
    if (strPath.IsEmpty() || ::stat(strPath, &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return std::string("--") + pszOption + " " + strPath.str() + ": not a regular file";
}

// A box about the capture file, naming it on its second line.
void Tell(const char* pszText, const CString& strPath)
{
    const std::string strMessage = std::string(pszText) + "\n" + strPath.str();
    MessageBoxA(nullptr, strMessage.c_str(), "Line Capture", MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

bool ParseStatusSeconds(const char* pszText, int& nSeconds)
{
    return ParseBounded(pszText, 1, kMaxStatusSeconds, nSeconds);
}

void CNobrelCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag)
        ParseFlag(pszParam);
    else
        ParseNotFlag(pszParam);
    if (!bLast)
        return;
    // Has to wait for the last argument, as options may come in any order: --status-interval may
    // stand before the --headless it depends on.
    CheckWhole();
    ParseLast(TRUE); // the class library's end-of-line rules hold whatever came last
}

void CNobrelCommandLineInfo::ParseFlag(const char* pszParam)
{
    // In "--log --headless" the second flag arrives while --log still waits. The complaint names
    // --log, and the wait ends here, or a later plain argument would be swallowed as its value.
    // The new flag is then handled as usual.
    if (m_pExpect)
        Fail(std::string("--") + m_pExpect->pszName + " needs a value");
    m_pExpect = nullptr;
    std::string_view name(pszParam);
    // Split at the first equals sign, so the value may contain more of them: "log=a=b" gives the
    // name "log" and the value "a=b". Without one, nEquals is npos and the substr below keeps the
    // whole name.
    const std::size_t nEquals = name.find('=');
    const bool bHasValue = nEquals != std::string_view::npos;
    const std::string value(bHasValue ? name.substr(nEquals + 1) : std::string_view());
    name = name.substr(0, nEquals);
    if (const StationOption* pOption = FindOption(name)) {
        // "--log=" counts as having a value, so it goes to Take and is refused there rather than
        // waiting for the next argument.
        if (!pOption->pszValue && bHasValue)
            Fail(std::string("--") + pOption->pszName + " takes no value");
        else if (pOption->pszValue && !bHasValue)
            m_pExpect = pOption;
        else
            Take(*pOption, bHasValue ? value.c_str() : nullptr);
        return;
    }
    // The station's names were compared as typed; only the library's switches are matched in any
    // mix of case. The cast to unsigned char matters because tolower is undefined for negative
    // values, which a byte outside ASCII can give.
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& library : kLibrarySwitches) {
        if (lower != library.name)
            continue;
        // The library receives the bare switch first and the value after it as a plain argument,
        // so "--print=a.tlm" is handled as "--print a.tlm" would be. Its end-of-line work is held
        // back by the FALSE and left to ParseParam.
        CCommandLineInfo::ParseParam(lower.c_str(), TRUE, FALSE);
        if (bHasValue && library.bFile)
            ParseNotFlag(value.c_str());
        else if (bHasValue)
            Fail("--" + lower + " takes no value");
        return;
    }
    // When not strict, an unknown option is passed over without a word, as it may be one of Qt's.
    if (m_bStrict)
        Fail("unknown option --" + std::string(name));
}

void CNobrelCommandLineInfo::ParseNotFlag(const char* pszParam)
{
    // The exchange ends the wait as it reads it, so an option takes one value and the next plain
    // argument goes on to the tests below.
    if (const StationOption* pOption = std::exchange(m_pExpect, nullptr)) {
        Take(*pOption, pszParam);
        return;
    }
    // A waiting option comes before this test, so "--export-png a.raw --width 512 b.png" works:
    // 512 goes to --width, and b.png, with no option waiting, becomes the output.
    if (!m_strExportFile.IsEmpty() && m_strExportPng.IsEmpty()) {
        m_strExportPng = pszParam; // the second value of --export-png
        return;
    }
    // Asked before the library sees the argument, because the answer depends on which of its
    // fields are still empty.
    if (m_bStrict && !LibraryTakes(pszParam))
        Fail(std::string("unexpected argument ") + pszParam);
    CCommandLineInfo::ParseParam(pszParam, FALSE, FALSE);
}

bool CNobrelCommandLineInfo::LibraryTakes(const char* pszParam) const
{
    // The first file name is welcome, and so is an empty argument. After that only FilePrintTo has
    // room, as long as the printer, driver or port name is empty; a second file name under any
    // other command is refused.
    if (!*pszParam || m_strFileName.IsEmpty())
        return true;
    return m_nShellCommand == FilePrintTo &&
           (m_strPrinterName.IsEmpty() || m_strDriverName.IsEmpty() || m_strPortName.IsEmpty());
}

void CNobrelCommandLineInfo::Take(const StationOption& option, const char* pszValue)
{
    // A switch has no value, and the empty text stands in for it so that no option's function is
    // handed a null pointer.
    if (std::string strError = option.pTake(*this, pszValue ? pszValue : ""); !strError.empty())
        Fail(std::move(strError));
}

void CNobrelCommandLineInfo::Fail(std::string strError)
{
    // Later errors are often a consequence of the first, so they are dropped. An empty text
    // changes nothing, which lets CheckWhole pass in FileKindError's result without testing it.
    if (m_strError.empty())
        m_strError = std::move(strError);
}

void CNobrelCommandLineInfo::CheckWhole()
{
    // Catches an option left waiting at the end of the line, which no further argument can
    // complete.
    if (m_pExpect)
        Fail(std::string("--") + m_pExpect->pszName + " needs a value");
    m_pExpect = nullptr;
    if (m_bStatusSecondsGiven && !m_bHeadless)
        Fail("--status-interval goes with --headless");
    Fail(FileKindError("log", m_strLogFile));
    Fail(FileKindError("capture", m_strCaptureFile));
    Fail(FileKindError("share-capture", m_strShareCaptureFile));
    Fail(FileKindError("elements", m_strElementsFile));
    // Headless, Default.tlm is the log unless --log names one; windowed, it is asked for later.
    const CString strLog = m_strLogFile.IsEmpty() && m_bHeadless ? CString(kDefaultLogFile) : m_strLogFile;
    // "--headless --capture Default.tlm" fails here although no --log was given. SameFile also
    // sees through spelling, so "run.tlm" and "./run.tlm" count as one file.
    if (!m_strCaptureFile.IsEmpty() && !strLog.IsEmpty() && SameFile(m_strCaptureFile, strLog))
        Fail("--capture " + m_strCaptureFile.str() + " is the telemetry log: the capture needs a file of its own");
    CheckImageOptions();
    CheckOrbitOptions();
}

void CNobrelCommandLineInfo::CheckOrbitOptions()
{
    const bool bPasses = m_bPasses == TRUE, bEphemeris = m_bEphemeris == TRUE;
    if (bPasses && bEphemeris)
        Fail("--passes and --ephemeris go alone");
    // Names just one of the misplaced options, in the order days, site, min-elevation. The
    // optionals are tested for being set, not for their value, so "--min-elevation 0" counts as
    // given.
    if (!bPasses && (m_nDays || m_site || m_dMinElevation))
        Fail(std::string(m_nDays ? "--days" : m_site ? "--site" : "--min-elevation") + " goes with --passes");
    if (!bEphemeris && (m_dMinutes || m_dStep))
        Fail(std::string(m_dMinutes ? "--minutes" : "--step") + " goes with --ephemeris");
    // --from and --elements serve both commands, so they are wrong only when neither is there.
    if (!bPasses && !bEphemeris && (m_dFrom || !m_strElementsFile.IsEmpty()))
        Fail(std::string(m_dFrom ? "--from" : "--elements") + " goes with --passes or --ephemeris");
    // Unlike --passes, this command has no defaults to fall back on.
    if (bEphemeris && (m_strElementsFile.IsEmpty() || !m_dFrom || !m_dMinutes || !m_dStep))
        Fail("--ephemeris needs --elements, --from, --minutes and --step");
    if (!bPasses && !bEphemeris)
        return;
    // --width needs no mention: CheckImageOptions has already refused it without --export-png, and
    // the export file is tested here.
    const bool bOther = !m_strLogFile.IsEmpty() || !m_strCaptureFile.IsEmpty() || m_bHeadless ||
                        m_bStatusSecondsGiven || m_nShellCommand != FileNew || !m_strViewFile.IsEmpty() ||
                        !m_strExportFile.IsEmpty() || !m_strShareCaptureFile.IsEmpty() || m_bShareRequeue;
    if (bOther)
        Fail(std::string(bPasses ? "--passes" : "--ephemeris") + " goes alone: the station does not start");
}

void CNobrelCommandLineInfo::CheckImageOptions()
{
    const bool bView = !m_strViewFile.IsEmpty(), bExport = !m_strExportFile.IsEmpty();
    const bool bShare = !m_strShareCaptureFile.IsEmpty();
    if (m_nExportWidth != 0 && !bExport)
        Fail("--width goes with --export-png");
    if (!bView && !bExport && !bShare)
        return;
    if (bExport && m_strExportPng.IsEmpty())
        Fail("--export-png takes IMAGE and OUT.png");
    const bool bStation = !m_strLogFile.IsEmpty() || !m_strCaptureFile.IsEmpty() || m_bHeadless ||
                          m_bStatusSecondsGiven || m_nShellCommand != FileNew;
    // The three flags are added as numbers: --view with --export-png makes 2 and is refused. The
    // message names the first one present in the order view, export-png, share-capture.
    if (int(bView) + int(bExport) + int(bShare) > 1 || bStation)
        Fail(std::string(bView     ? "--view"
                         : bExport ? "--export-png"
                                   : "--share-capture") +
             " goes alone: the station does not start");
}

void ReportCommandLineError(const std::string& strError)
{
    std::fprintf(stderr, "nobrel: %s\n%sTry nobrel --help.\n", strError.c_str(), kUsageHead);
}

std::string CommandLineUsage()
{
    std::string text = kUsageHead;
    text += "The TAVRIK-1 ground station: telemetry from the PHT on the serial line, the telemetry log, image "
            "download.\n\n"
            "  FILE            open FILE as the document\n"
            "  --print FILE    print FILE to the default printer and end (also /p FILE)\n";
    // Built from the table, so a new option shows up in the help without a change here.
    for (const StationOption& option : kStationOptions) {
        std::string name = std::string("--") + option.pszName;
        if (option.pszValue)
            name += std::string(" ") + option.pszValue;
        // Two spaces and a name padded to 16 make 18 columns. "--log FILE" has 10 characters and
        // gets 6 spaces; "--export-png IMAGE OUT.png" is over the limit, so its help moves to the
        // next line behind 18 spaces.
        text += "  " + name;
        // The help starts in column 19, on a line of its own after a long name.
        text += name.size() < 16 ? std::string(16 - name.size(), ' ') : "\n" + std::string(18, ' ');
        // Line breaks inside a help text get the same 18 spaces, which keeps its later lines under
        // the first.
        for (const char* p = option.pszHelp; *p; ++p)
            text += *p == '\n' ? "\n" + std::string(18, ' ') : std::string(1, *p);
        text += '\n';
    }
    text += "\nEach option's value may also follow an equals sign: --log=FILE.\n"
            "SIGINT and SIGTERM close the station as its window's close box does.\n"
            "Settings live in ~/.config/TAVRIK-1/Nobrel.conf (or under $XDG_CONFIG_HOME).\n";
    return text;
}

namespace {

// Where a path leads, whether or not its file is there yet: its folder made
// absolute and free of links and "..", joined with its name, and a link in
// the last place followed too, also when it dangles.
std::filesystem::path ResolvedPath(const char* pszPath)
{
    namespace fs = std::filesystem;
    // The error_code forms are used throughout so that an unreadable folder ends the search
    // instead of throwing.
    std::error_code error;
    fs::path path = fs::absolute(pszPath, error);
    for (int nHops = 0; nHops < 40 && !error; ++nHops) { // the kernel's own bound on a chain of links
        const fs::path name = path.filename();
        // There is no last name to follow in "/", "logs/" or "..", so the path is settled as a
        // whole.
        if (name.empty() || name == "." || name == "..")
            return fs::weakly_canonical(path, error);
        // weakly_canonical leaves a dangling link as it stands, so only the folder goes through it
        // and the last name is followed by hand.
        const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
        path = folder / name;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        // A relative target counts from the link's folder, not the current one: /d/log leading to
        // ../x/a.tlm gives /d/../x/a.tlm, and the next round makes that /x/a.tlm.
        const fs::path target = fs::read_symlink(path, error);
        path = target.is_absolute() ? target : folder / target;
    }
    // Reached on an error or after 40 hops, as with links in a circle; the path is then only as
    // far resolved as the loop got.
    return path;
}

} // namespace

bool SameFile(const char* pszFirst, const char* pszSecond)
{
    struct stat first {
    }, second{};
    // Hard links count as the same file, whatever their names. The device has to match too,
    // because inode numbers repeat between file systems.
    if (::stat(pszFirst, &first) == 0 && ::stat(pszSecond, &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return ResolvedPath(pszFirst) == ResolvedPath(pszSecond);
}

BOOL BeginLineCapture(const CString& strPath, const CString& strLogFile)
{
    // CheckWhole knows only the names on the command line; here the log is whatever the caller
    // passes. The test has to come before StartLineCapture, so that the log is never offered to it
    // as a capture file.
    if (!strLogFile.IsEmpty() && SameFile(strPath, strLogFile)) {
        Tell("The telemetry log cannot be the capture file", strPath);
        return FALSE;
    }
    switch (StartLineCapture(strPath)) {
    case nobrel::platform::CaptureRefusal::None:
        return TRUE;
    case nobrel::platform::CaptureRefusal::NotACapture:
        Tell("Not a line capture, so it is left as it is and the line is not captured", strPath);
        return FALSE;
    // Any other refusal is told as a failure to create the file, so a value added to the enum
    // still returns FALSE.
    default:
        Tell("Unable to create the capture file", strPath);
        return FALSE;
    }
}

void ApplyStationOptions(const CNobrelCommandLineInfo& info)
{
    // The result is dropped on purpose: a refused capture has had its box, and start-up goes on
    // without it. With --headless and no --log the log name passed is empty, so the comparison
    // with Default.tlm rests on CheckWhole alone.
    if (!info.m_strCaptureFile.IsEmpty())
        BeginLineCapture(info.m_strCaptureFile, info.m_strLogFile);
}
