// The window-free fetch in a process of its own, for the tests that kill it
// in the middle: fetch_child IMAGE FILE CLOCK_RATE, on the port the settings
// name (XDG_CONFIG_HOME); the exit code is 0 when blocks came.
#include "image_fetch.h"
#include "station_core.h"

#include "clock.h"
#include "profile.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

class CLoopObserver : public CImageFetchObserver {
public:
    void LetTheRestRun() override { QCoreApplication::processEvents(); }
    void Report(const CString& strSentence) override { std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(strSentence)); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: fetch_child IMAGE FILE CLOCK_RATE\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    nobrel::platform::SetTestClock(std::time(nullptr), std::stod(argv[3]));
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    CStationCore core(store, nullptr);
    CLoopObserver observer;
    const BOOL bFetched = FetchImageUnattended(core, nullptr, std::stoi(argv[1]), argv[2], observer);
    core.Close();
    return bFetched ? 0 : 1;
}
