#include "nobrel_app.h"
#include "nobrel_resources.h"

#include "app.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: nobrel [--log FILE] [FILE] [--print FILE | /p FILE]\n"
    "The TAVRIK-1 ground station: telemetry from the PHT on the serial line, the telemetry log, image download.\n"
    "\n"
    "  FILE            open FILE as the document\n"
    "  --print FILE    print FILE to the default printer and end (also /p FILE)\n"
    "  --log FILE      append the telemetry log to FILE without asking at start-up\n"
    "  --version       print the version and end\n"
    "  --help          print this text and end\n"
    "\n"
    "Settings live in ~/.config/TAVRIK-1/Nobrel.conf (or under $XDG_CONFIG_HOME).\n";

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
    nobrel::res::RegisterResources();
    // The application object lives in the application library; naming it links it in.
    [[maybe_unused]] CWinApp* pApp = &theApp;
    return AfxWinMain(argc, argv);
}
