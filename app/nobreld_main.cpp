// nobreld: the unattended station, with no window and no display. It reads
// the command line of `nobrel --headless`, which starts it.
#include "command_line.h"
#include "orbit_commands.h"
#include "settings_report.h"
#include "station_daemon.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The arguments as nobrel would take them, --headless implied.
CNobrelCommandLineInfo ParseOptions(int argc, char** argv)
{
    CNobrelCommandLineInfo info;
    const std::vector<CString> args(argv + 1, argv + argc);
    ParseCommandLineArgs(args, info);
    info.m_bHeadless = TRUE;
    return info;
}

} // namespace

int main(int argc, char** argv)
{
    CNobrelCommandLineInfo options = ParseOptions(argc, argv);
    if (options.m_bHelp) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }
    if (options.m_bVersion) {
        std::printf("%s\n", NOBREL_VERSION);
        return 0;
    }
    if (!options.m_strError.empty()) {
        ReportCommandLineError(options.m_strError);
        return 2;
    }
    if (const std::optional<int> code = nobrel::app::RunOrbitCommand(options))
        return *code;
    QCoreApplication app(argc, argv);
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    if (store.IsRefused())
        ReportRefusedSettings(store.GetFileName(), TRUE);
    CStationDaemon daemon(store, options);
    return daemon.Run();
}
