#include "command_line.h"
#include "display_check.h"
#include "image_options.h"
#include "nobrel_app.h"
#include "nobrel_resources.h"
#include "orbit_commands.h"
#include "share_capture.h"
#include "signal_close.h"

#include "app.h"
#include "line_capture.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The arguments as the application will split them, Qt's own still among
// them: only the station's options are judged here.
void ParseBeforeQt(int argc, char** argv, CNobrelCommandLineInfo& info)
{
    theApp.m_args.assign(argv + 1, argv + argc);
    theApp.ParseCommandLine(info);
    theApp.m_args.clear();
}

// nobrel --headless is nobreld: the one beside this program, else the one
// on the PATH, with the same arguments.
int StartUnattendedStation(char** argv)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::string beside = (self.parent_path() / "nobreld").string();
        ::execv(beside.c_str(), argv);
    }
    ::execvp("nobreld", argv);
    std::fprintf(stderr, "nobrel: cannot start nobreld, the unattended station: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    CNobrelCommandLineInfo early(/*bStrict*/ FALSE);
    ParseBeforeQt(argc, argv, early);
    if (early.m_bHelp) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }
    if (early.m_bVersion) {
        std::printf("%s\n", kNobrelVersion.fileVersion);
        return 0;
    }
    // A mistake ends the program before it opens anything.
    if (!early.m_strError.empty()) {
        ReportCommandLineError(early.m_strError);
        return 2;
    }
    if (const std::optional<int> code = nobrel::app::RunImageOptions(early, argc, argv))
        return *code;
    if (const std::optional<int> code = nobrel::app::RunShareCapture(early, argc, argv))
        return *code;
    if (const std::optional<int> code = nobrel::app::RunShareRequeue(early, argc, argv))
        return *code;
    if (early.m_bPasses || early.m_bEphemeris) {
        // Read again once Qt has taken its own arguments: then every one must be understood.
        QCoreApplication app(argc, argv);
        CNobrelCommandLineInfo info;
        nobrel::app::ParseAfterQt(info);
        if (!info.m_strError.empty()) {
            ReportCommandLineError(info.m_strError);
            return 2;
        }
        return nobrel::app::RunOrbitCommand(info).value_or(0);
    }
    if (early.m_bHeadless)
        return StartUnattendedStation(argv);
    if (!nobrel::app::DisplayNamed(argc, argv)) {
        std::fputs(nobrel::app::kNoDisplayText, stderr);
        return 1;
    }
    nobrel::app::CloseOnSignals();
    nobrel::res::RegisterResources();
    const int code = AfxWinMain(argc, argv);
    StopLineCapture();
    return code;
}
