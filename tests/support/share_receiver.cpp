// A telemetry server to try sharing by hand: listens on 127.0.0.1, answers
// every POST with the status given (201 unless told), after the delay given,
// and prints one line per request it answered: "timestamp frame", as the
// form carried them. Ends on SIGINT or SIGTERM.
//
//   share_receiver [--port N] [--status CODE] [--delay MS]
#include "http_test_server.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile std::sig_atomic_t g_bStop = 0;

extern "C" void OnSignal(int)
{
    g_bStop = 1;
}

int Usage()
{
    std::fputs("usage: share_receiver [--port N] [--status CODE] [--delay MS]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int port = 8073, status = 201, delayMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        int* target = !std::strcmp(argv[i], "--port")     ? &port
                      : !std::strcmp(argv[i], "--status") ? &status
                      : !std::strcmp(argv[i], "--delay")  ? &delayMs
                                                          : nullptr;
        if (!target)
            return Usage();
        *target = std::atoi(argv[i + 1]);
    }
    if (argc % 2 == 0)
        return Usage();
    nobrel::test::HttpTestServer server;
    server.SetResponder([status, delayMs](const nobrel::test::HttpRequest&, int) {
        return nobrel::test::HttpAnswer{status, "{}", std::chrono::milliseconds(delayMs)};
    });
    if (server.Listen(static_cast<quint16>(port)) == 0) {
        std::fprintf(stderr, "share_receiver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::fprintf(stderr, "share_receiver: %s\n", server.Url().toString().toUtf8().constData());
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::size_t printed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto answered = server.Answered();
        for (; printed < answered.size(); ++printed) {
            const auto& r = answered[printed];
            std::printf("%s %s\n", r.Field("timestamp").toUtf8().constData(), r.Field("frame").toUtf8().constData());
        }
        std::fflush(stdout);
        if (g_bStop)
            QCoreApplication::quit();
    });
    poll.start(100);
    return QCoreApplication::exec();
}
