// The station's command line as the application splits it: every option's
// value after a space or an equals sign, nothing passed over, and log and
// capture files that could hold the station or each other refused.
#include "app_fixture.h"

#include "command_line.h"
#include "line_capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace nobrel::test;

namespace {

// Runs the application's own command-line parser on made-up argument lists and checks the values
// and the error text it leaves behind. Parsed lends its arguments to the global theApp, parses
// them during construction and keeps the result in info, so a test case needs one object and one
// comparison. The first tests are tables of argument lists with their expected outcome. The file
// tests build a scratch folder of real files, links and a FIFO, because the rules there depend on
// what a path leads to. The last test sends the same kinds of path through the menu command and
// compares the message boxes.
struct Parsed {
    CNobrelCommandLineInfo info;
    explicit Parsed(const std::vector<CString>& args, BOOL bStrict = TRUE) : info(bStrict)
    {
        // theApp outlives this object, so its own arguments are put back after the parse;
        // otherwise later tests would run with this case's list.
        const std::vector<CString> saved = theApp.m_args;
        theApp.m_args = args;
        theApp.ParseCommandLine(info);
        theApp.m_args = saved;
    }
};

} // namespace

TEST(CommandLine, ValuesAfterASpaceOrAnEqualsSignAndTheLibrarysSwitches)
{
    // Fields a case does not set show the defaults: 60 seconds, FileNew and empty names. One dash
    // or two makes no difference. Only the first equals sign splits, so --capture=b=c.cap gives
    // b=c.cap. A value joined by an equals sign may begin with a dash, as -odd.tlm does. For --pt
    // the printer, driver and port are consumed without becoming file names.
    const struct {
        std::vector<CString> args;
        const char* log;
        const char* capture;
        BOOL headless;
        int seconds;
        CCommandLineInfo::ShellCommand command;
        const char* file;
    } cases[] = {
        {{"--log=a.tlm"}, "a.tlm", "", FALSE, 60, CCommandLineInfo::FileNew, ""},
        {{"-log", "a.tlm", "--capture=b=c.cap"}, "a.tlm", "b=c.cap", FALSE, 60, CCommandLineInfo::FileNew, ""},
        {{"--log=-odd.tlm", "pass.nob"}, "-odd.tlm", "", FALSE, 60, CCommandLineInfo::FileOpen, "pass.nob"},
        {{"--headless", "--status-interval=5"}, "", "", TRUE, 5, CCommandLineInfo::FileNew, ""},
        {{"--status-interval", "7", "--headless"}, "", "", TRUE, 7, CCommandLineInfo::FileNew, ""},
        {{"--print=pass.nob"}, "", "", FALSE, 60, CCommandLineInfo::FilePrint, "pass.nob"},
        {{"/p", "pass.nob", "--log", "a.tlm"}, "a.tlm", "", FALSE, 60, CCommandLineInfo::FilePrint, "pass.nob"},
        {{"--pt", "pass.nob", "printer", "driver", "port"},
         "",
         "",
         FALSE,
         60,
         CCommandLineInfo::FilePrintTo,
         "pass.nob"},
    };
    for (const auto& c : cases) {
        const Parsed parsed(c.args);
        const std::string name = c.args.front().str();
        EXPECT_EQ(parsed.info.m_strError, "") << name;
        EXPECT_EQ(parsed.info.m_strLogFile, c.log) << name;
        EXPECT_EQ(parsed.info.m_strCaptureFile, c.capture) << name;
        EXPECT_EQ(parsed.info.m_bHeadless, c.headless) << name;
        EXPECT_EQ(parsed.info.m_nStatusSeconds, c.seconds) << name;
        EXPECT_EQ(parsed.info.m_nShellCommand, c.command) << name;
        EXPECT_EQ(parsed.info.m_strFileName, c.file) << name;
    }
}

TEST(CommandLine, NothingIsPassedOverOnceQtHasTakenItsOwn)
{
    // After a space, a word that looks like an option is not taken as the value: --log followed by
    // --headless, or --capture followed by /p, counts as a missing value. Messages write the
    // option with two dashes however it was typed, so -style is reported as --style. The interval
    // must lie in its range and also needs --headless.
    const struct {
        std::vector<CString> args;
        const char* error;
    } cases[] = {
        {{"--log"}, "--log needs a value"},
        {{"--log="}, "--log needs a value"},
        {{"--log", "--headless"}, "--log needs a value"},
        {{"--capture", "/p", "pass.nob"}, "--capture needs a value"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--embedding=1"}, "--embedding takes no value"},
        {{"--status-interval=0", "--headless"}, "--status-interval takes whole seconds from 1 to 86400"},
        {{"--status-interval", "5"}, "--status-interval goes with --headless"},
        {{"--logfile", "a.tlm"}, "unknown option --logfile"},
        {{"--"}, "unknown option --"},
        {{"-style", "fusion"}, "unknown option --style"},
        {{"one.nob", "two.nob"}, "unexpected argument two.nob"},
        {{"--pt", "pass.nob", "printer", "driver", "port", "more"}, "unexpected argument more"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args).info.m_strError, c.error) << c.args.front().str();
    // Before Qt has taken its own, only the station's options are judged.
    const Parsed early({"-style", "fusion", "--log=a.tlm", "-platform", "offscreen"}, FALSE);
    // With bStrict FALSE, -style, fusion and -platform pass without an error, and --log between
    // them is still read.
    EXPECT_EQ(early.info.m_strError, "");
    EXPECT_EQ(early.info.m_strLogFile, "a.tlm");
    // The lenient pass still reports a fault in one of the station's own options.
    EXPECT_EQ(Parsed({"-style", "fusion", "--log"}, FALSE).info.m_strError, "--log needs a value");
}

TEST(CommandLine, LogAndCaptureAreRegularFilesAndNeverTheSameOne)
{
    namespace fs = std::filesystem;
    const fs::path dir = TempPath("command-line");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string fifo = dir / "fifo", log = dir / "pass.tlm", link = dir / "link.cap";
    // Opening a FIFO for writing normally waits for a reader, so a check that opened the path
    // instead of asking its type could hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(log) << " Month, Day\n";
    fs::create_symlink(log, link);
    // The folder has to exist for sub/.. to lead back to dir when the path is resolved by the file
    // system.
    fs::create_directories(dir / "sub");
    // A relative link, read from its own folder: it names n.tlm beside it.
    const std::string dangling = dir / "d.lnk";
    // n.tlm is not created, so the comparison has to work from where the link points and cannot
    // rely on an existing file's identity.
    fs::create_symlink("n.tlm", dangling);
    // Each error repeats the path as it was given, not the resolved one, so the expected text is
    // built from the same expression as the argument. An empty error means the pair is accepted:
    // sub/n.tlm and n.tlm share a name but are different files. With --headless and no --log the
    // log is Default.tlm, which is why the capture may not take that name there.
    const struct {
        std::vector<CString> args;
        std::string error;
    } cases[] = {
        {{"--log", fifo.c_str()}, "--log " + fifo + ": not a regular file"},
        {{"--capture", dir.c_str()}, "--capture " + dir.string() + ": not a regular file"},
        {{"--capture=/dev/null"}, "--capture /dev/null: not a regular file"},
        {{"--log", log.c_str(), "--capture", log.c_str()},
         "--capture " + log + " is the telemetry log: the capture needs a file of its own"},
        {{"--log", log.c_str(), "--capture", link.c_str()},
         "--capture " + link + " is the telemetry log: the capture needs a file of its own"},
        {{"--log", (dir / "new.tlm").c_str(), "--capture", (dir / "." / "new.tlm").c_str()},
         "--capture " + (dir / "." / "new.tlm").string() +
             " is the telemetry log: the capture needs a file of its own"},
        // Files not there yet: through a folder and back, and a link that dangles.
        {{"--log", (dir / "n.tlm").c_str(), "--capture", (dir / "sub" / ".." / "n.tlm").c_str()},
         "--capture " + (dir / "sub" / ".." / "n.tlm").string() +
             " is the telemetry log: the capture needs a file of its own"},
        {{"--log", (dir / "n.tlm").c_str(), "--capture", dangling.c_str()},
         "--capture " + dangling + " is the telemetry log: the capture needs a file of its own"},
        {{"--log", (dir / "n.tlm").c_str(), "--capture", (dir / "sub" / "n.tlm").c_str()}, ""},
        {{"--headless", "--capture", "Default.tlm"},
         "--capture Default.tlm is the telemetry log: the capture needs a file of its own"},
        {{"--log", log.c_str(), "--capture", (dir / "pass.cap").c_str()}, ""},
        {{"--capture", "Default.tlm"}, ""}, // windowed, the log is asked for later
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.args).info.m_strError, c.error) << c.args.back().str();
    // The same, named from the folder they are in.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process. The checks before it is restored are
    // EXPECTs, which carry on after a failure, so the restoring line is still reached.
    fs::current_path(dir);
    EXPECT_EQ(Parsed({"--log", "n.tlm", "--capture", "sub/../n.tlm"}).info.m_strError,
              "--capture sub/../n.tlm is the telemetry log: the capture needs a file of its own");
    EXPECT_EQ(Parsed({"--log", "n.tlm", "--capture", "d.lnk"}).info.m_strError,
              "--capture d.lnk is the telemetry log: the capture needs a file of its own");
    fs::current_path(before);
    // The FIFO must still be one: refusing it must not have replaced it with a regular file.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    fs::remove_all(dir);
}

// File > Capture Line to File: the same rules as --capture, told in a box.
TEST_F(AppTest, TheMenusCaptureRefusesTheLogAndAnotherFileAndTakesANewOne)
{
    namespace fs = std::filesystem;
    const fs::path dir = TempPath("menu-capture");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string notes = dir / "notes.txt", link = dir / "log-link.cap", fresh = dir / "pass.cap";
    std::ofstream(notes) << "Pass notes\n";
    const std::string log = Inside(*Doc()).m_strLogFile.str();
    // Append mode creates the log if it is not there yet and keeps what it holds, so the link has
    // a target and there is content to compare later.
    std::ofstream(log, std::ios::app).flush();
    fs::create_symlink(log, link);
    fs::create_directories(dir / "sub");
    // A relative link, read from its own folder: it names n.tlm beside it.
    const std::string dangling = dir / "d.lnk";
    fs::create_symlink("n.tlm", dangling);
    const std::string logBefore = ReadFile(log);
    // The accepted path stands last because its capture stays running after the loop. The command
    // toggles, so a case after it would stop the capture instead of asking for a file.
    const struct {
        std::string path;
        std::string told; // empty: captured
    } cases[] = {
        {log, "The telemetry log cannot be the capture file\n" + log},
        {link, "The telemetry log cannot be the capture file\n" + link},
        {notes, "Not a line capture, so it is left as it is and the line is not captured\n" + notes},
        {fresh, ""},
    };
    for (const auto& c : cases) {
        // Boxes add up between commands; clearing them lets each case compare with exactly its
        // own.
        m_boxes.Clear();
        // Stands in for the user at the file dialog, choosing the case's path and pressing OK. It
        // lives for one pass of the loop.
        const FileAnswers answers([&](CFileDialog& dlg) {
            dlg.SetResultPath(c.path.c_str());
            return INT_PTR{IDOK};
        });
        Frame()->ExecuteCommand(ID_FILE_CAPTURE);
        // Capturing and being told off exclude each other: the capture runs exactly when no box is
        // expected.
        EXPECT_EQ(LineCaptureActive(), c.told.empty()) << c.path;
        const std::vector<ShownBox> told = {{c.told, "Line Capture", MB_ICONEXCLAMATION, false}};
        EXPECT_EQ(m_boxes.Shown(), c.told.empty() ? std::vector<ShownBox>{} : told) << c.path;
    }
    Frame()->ExecuteCommand(ID_FILE_CAPTURE); // stops it
    EXPECT_FALSE(LineCaptureActive());
    // A refusal must leave the chosen file as it was; opening it for writing before the check
    // would have emptied the notes or the log.
    EXPECT_EQ(ReadFile(notes), "Pass notes\n");
    EXPECT_EQ(ReadFile(log), logBefore);
    // rfind with position 0 can only match at the very start, so this asks whether the new file
    // begins with the header line.
    EXPECT_EQ(ReadFile(fresh).rfind("nobrel-capture 1\n", 0), 0u);
    fs::remove_all(dir);
}
