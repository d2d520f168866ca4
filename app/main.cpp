#include "command_line.h"
#include "display_check.h"
#include "headless.h"
#include "image_options.h"
#include "nobrel_app.h"
#include "nobrel_resources.h"
#include "share_capture.h"
#include "signal_close.h"

#include "app.h"
#include "line_capture.h"

#include <cstdio>
#include <string>

namespace {

// The arguments as the application will split them, Qt's own still among
// them: only the station's options are judged here.
void ParseBeforeQt(int argc, char** argv, CNobrelCommandLineInfo& info)
{
    theApp.m_args.assign(argv + 1, argv + argc);
    theApp.ParseCommandLine(info);
    theApp.m_args.clear();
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
    if (early.m_bHeadless)
        nobrel::app::UseOffscreenPlatform();
    else if (!nobrel::app::DisplayNamed(argc, argv)) {
        std::fputs(nobrel::app::kNoDisplayText, stderr);
        return 1;
    }
    nobrel::app::CloseOnSignals();
    nobrel::res::RegisterResources();
    const int code = AfxWinMain(argc, argv);
    StopLineCapture();
    return code;
}
