// The image's block phase at the line's real pace (57600 baud), from the
// PHT's first block byte to the last acknowledgement: the station's transfer
// beside a minimal client of the same exchange (poll, read a block, check it,
// append it to a file, acknowledge) on a pseudo-terminal of its own, in turn.
// What the station adds to each block's round trip shows as the difference.
#include "bench_station.h"

#include "file_dialog.h"
#include "image_transfer.h"
#include "nobrel_resources.h"

#include "phtsim/image_store.h"
#include "phtsim/terminal.h"

#include <QApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

using namespace nobrel::bench;

namespace {

constexpr int kBlocks = 1452;
constexpr std::size_t kBlockBytes = 257;

void Serve(phtsim::Terminal& pht)
{
    pht.SetImages(phtsim::ImageStore::Generated(1));
    phtsim::ExchangeOptions options;
    options.line_rate = true;
    pht.SetExchange(options);
}

// Seconds from the PHT's first block to the last acknowledgement it got,
// watched on a thread of its own while `exchange` runs; negative when the
// exchange did not end with every block acknowledged.
template <typename Exchange> double BlockPhase(phtsim::Terminal& pht, Exchange exchange)
{
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done{false};
    Clock::time_point first{};
    Clock::time_point last{};
    std::thread watcher([&] {
        bool bStarted = false;
        std::size_t acked = 0;
        while (!done.load()) {
            const auto now = Clock::now();
            if (!bStarted && pht.Stats().blocks_sent > 0) {
                bStarted = true;
                first = now;
            }
            const std::size_t received = pht.Received().size();
            if (bStarted && received != acked) {
                acked = received;
                last = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const bool ok = exchange();
    done = true;
    watcher.join();
    // 'D', the number, then one acknowledgement a block.
    if (!ok || pht.Received().size() != 2 + kBlocks || pht.Stats().completed != 1)
        return -1.0;
    return std::chrono::duration<double>(last - first).count();
}

int OpenLine(const std::string& path, speed_t speed)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0)
        return -1;
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

bool ReadFully(int fd, std::uint8_t* out, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        const ssize_t r = ::read(fd, out + got, n - got);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool Send(int fd, std::uint8_t byte)
{
    return ::write(fd, &byte, 1) == 1;
}

// The least a client of the PHT does: every block checked, stored and acknowledged.
bool MinimalClient(const std::string& device, const std::string& file)
{
    const int fd = OpenLine(device, B38400);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::array<std::uint8_t, kBlockBytes> block{};
    bool ok = fd >= 0 && out && Send(fd, 'D') && Send(fd, 0) && ReadFully(fd, block.data(), 1) && block[0] != 0xFF;
    if (ok) {
        termios t{};
        tcgetattr(fd, &t);
        cfsetspeed(&t, B57600);
        tcsetattr(fd, TCSANOW, &t);
    }
    for (int i = 0; ok && i < kBlocks; ++i) {
        ok = ReadFully(fd, block.data(), block.size());
        std::uint8_t check = 0;
        for (std::size_t k = 0; k < 256; ++k)
            check ^= block[k];
        ok = ok && check == block[256] && std::fwrite(block.data(), 256, 1, out) == 1 && std::fflush(out) == 0 &&
             Send(fd, 0x00);
    }
    if (out)
        std::fclose(out);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    nobrel::res::RegisterResources();
    BenchApp bench;
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.raw").toStdString();
    nobrel::platform::SetFileDialogHandler([&](CFileDialog& dlg) {
        dlg.SetResultPath(path.c_str());
        return INT_PTR{IDOK};
    });
    double station = -1.0;
    {
        Station s;
        Serve(s.m_pht);
        station = BlockPhase(s.m_pht, [&] {
            ImageTransferOutcome outcome;
            return RetrieveImage(*s.m_pCore, s.m_consumer->Window(), 0, nullptr, &outcome) &&
                   outcome.nStored == kBlocks;
        });
    }
    phtsim::Terminal pht;
    Serve(pht);
    const double client = BlockPhase(pht, [&] { return MinimalClient(pht.SlavePath(), path + ".client"); });
    const double ratio = station > 0 && client > 0 ? station / client : 0.0;
    std::printf("image  block phase at 57600 baud: station %6.2f s, minimal PHT client %6.2f s   ratio %.3fx  (goal "
                "<= 1.01x)%s\n",
                station, client, ratio, station > 0 && client > 0 ? "" : ", FAILED");
    return ratio > 0 && ratio <= 1.01 ? 0 : 1;
}
