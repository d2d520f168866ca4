// Draining a backlog: 10,000 frames waiting in the sharing queue sent to a
// server on 127.0.0.1, one request each, as after a day without a network.
// Frames a second, and the processor share of the sender (the process less
// the test server's own thread) while it drains.
#include "http_test_server.h"
#include "line_frames.h"
#include "share_queue.h"
#include "share_sender.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace nobrel::sharing;

namespace {

constexpr int kFrames = 10000;

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Mostly short telemetry frames, an uptime frame now and then, as a pass brings them.
QueuedFrame Frame(int i)
{
    QueuedFrame f;
    if (i % 10 == 9) {
        f.frame = QByteArray(1, kUptimeLead) + QByteArray(22, '0');
    } else {
        const char payload[] = {2, char(i), char(i >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0};
        f.frame = TelemetryLineFrame(QByteArrayView(payload, 5 + i % 8));
    }
    f.receivedMsUtc = 1'800'000'000'000 + i * 1000LL;
    f.station = {99999, "DL1ABC", 52.52, 13.405};
    return f;
}

bool Fill(const QString& path)
{
    ShareQueue queue(path);
    QString error;
    std::vector<QueuedFrame> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(Frame(i));
    if (!queue.Open(&error) || !queue.Append(frames, &error)) {
        std::fprintf(stderr, "bench_share: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    SenderOptions options;
    options.queuePath = folder.filePath("queue.sqlite");
    if (!Fill(options.queuePath))
        return 1;
    nobrel::test::HttpTestServer server;
    if (server.Listen() == 0)
        return 1;
    SharingSettings settings;
    settings.url = server.Url().toString();
    settings.place.noradId = 99999;
    settings.place.latitude = 52.52;
    settings.place.longitude = 13.405;

    ShareSender sender(options);
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double server0 = server.CpuSeconds();
    QString error;
    if (!sender.Start(settings, "DL1ABC", &error)) {
        std::fprintf(stderr, "bench_share: %s\n", qPrintable(error));
        return 1;
    }
    while (sender.Status().sent < kFrames && Seconds(CLOCK_MONOTONIC) - wall0 < 300)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - (server.CpuSeconds() - server0);
    const SharingStatus status = sender.Status();
    sender.Stop();

    const double perSecond = double(status.sent) / wall;
    const double share = 100.0 * cpu / wall;
    std::printf("share drain %d queued frames   %10.0f /s  %6.1f s  sender %5.1f%% of a core  (goal >= 2,000 /s)\n",
                kFrames, perSecond, wall, share);
    return status.sent == kFrames && status.queued == 0 && perSecond >= 2000 ? 0 : 1;
}
