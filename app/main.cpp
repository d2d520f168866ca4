#include "command_line.h"
#include "headless.h"
#include "nobrel_resources.h"
#include "signal_close.h"

#include "app.h"
#include "line_capture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "Usage: nobrel [--log FILE] [--capture FILE] [--headless [--status-interval SECONDS]]\n"
    "              [FILE] [--print FILE | /p FILE]\n"
    "The TAVRIK-1 ground station: telemetry from the PHT on the serial line, the telemetry log, image download.\n"
    "\n"
    "  FILE            open FILE as the document\n"
    "  --print FILE    print FILE to the default printer and end (also /p FILE)\n"
    "  --log FILE      append the telemetry log to FILE without asking at start-up\n"
    "  --capture FILE  record the raw bytes of the line, with their arrival times, into FILE\n"
    "                  (phtsim --replay FILE plays them back)\n"
    "  --headless      the unattended station: no window, the settings as they are, message boxes\n"
    "                  on standard error as \"caption: text\", no dialog ever waits (the log is\n"
    "                  --log FILE, else Default.tlm in the current folder), and a status line on\n"
    "                  standard output every minute and at the end\n"
    "  --status-interval SECONDS\n"
    "                  with --headless, the status line every SECONDS (1 to 86400) instead\n"
    "  --version       print the version and end\n"
    "  --help          print this text and end\n"
    "\n"
    "SIGINT and SIGTERM close the station as its window's close box does.\n"
    "Settings live in ~/.config/TAVRIK-1/Nobrel.conf (or under $XDG_CONFIG_HOME).\n";

bool HasArgument(int argc, char** argv, const char* pszFirst, const char* pszSecond = nullptr)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], pszFirst) == 0 || (pszSecond && std::strcmp(argv[i], pszSecond) == 0))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", kNobrelVersion.fileVersion);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (const std::string error = CommandLineError(argc, argv); !error.empty()) {
        std::fprintf(stderr, "nobrel: %s\nTry nobrel --help.\n", error.c_str());
        return 2;
    }
    if (HasArgument(argc, argv, "--headless", "-headless"))
        nobrel::app::UseOffscreenPlatform();
    nobrel::app::CloseOnSignals();
    nobrel::res::RegisterResources();
    const int code = AfxWinMain(argc, argv);
    StopLineCapture();
    return code;
}
