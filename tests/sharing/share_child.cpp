// A program that shares frames and can be killed while it does, for the
// restart tests. The queue is the default one (XDG_DATA_HOME).
//
//   share_child hand URL COUNT   hands in COUNT numbered frames, one every
//                                5 ms, printing "handed N committed K" after
//                                each; then waits to be killed
//   share_child drain URL        sends what is queued, prints "drained SENT"
//                                and ends (exit code 1 after 60 s)
#include "numbered_frame.h"
#include "share_sender.h"

#include <QCoreApplication>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace nobrel::sharing;
using nobrel::test::NumberedFrame;
using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    SharingSettings settings;
    settings.url = args[2];
    settings.place.noradId = 99999;
    settings.place.latitude = 52.52;
    settings.place.longitude = 13.405;
    SenderOptions options;
    options.firstRetry = 20ms;
    options.maxRetry = 200ms;
    ShareSender sender(options);
    QString error;
    if (!sender.Start(settings, "DL1ABC", &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (args[1] == "hand" && args.size() == 4) {
        const int count = args[3].toInt();
        for (int i = 0; i < count; ++i) {
            sender.Submit(NumberedFrame(i));
            const SharingStatus status = sender.Status();
            std::printf("handed %d committed %lld\n", i + 1, static_cast<long long>(i + 1 - status.uncommitted));
            std::fflush(stdout);
            std::this_thread::sleep_for(5ms);
        }
        for (;;)
            std::this_thread::sleep_for(1s);
    }
    if (args[1] == "drain") {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (sender.Status().queued > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        const SharingStatus status = sender.Status();
        std::printf("drained %lld\n", static_cast<long long>(status.sent));
        return status.queued == 0 ? 0 : 1;
    }
    return 2;
}
