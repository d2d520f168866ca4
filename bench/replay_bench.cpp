// phtsim --replay of a large capture of one-byte chunks at --speed 0: the
// player's peak memory (it streams the file, so it stays flat whatever the
// size) and its pace, with a station side that reads every byte.
//   bench_replay PHTSIM [MEGABYTES]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes a capture of about megabytes MB; the number of bytes it plays.
std::size_t WriteCapture(const std::string& path, std::size_t megabytes)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return 0;
    std::fputs("nobrel-capture 1\nstart 2026-12-22T03:14:05.000000Z\n", file);
    std::size_t written = 0, chunks = 0;
    char line[48];
    while (written < megabytes << 20) {
        const int n = std::snprintf(line, sizeof line, "%zu 1 %02zx\n", chunks, chunks & 0xFF);
        std::fwrite(line, 1, static_cast<std::size_t>(n), file);
        written += static_cast<std::size_t>(n);
        ++chunks;
    }
    std::fclose(file);
    return chunks;
}

// A line of the child's output, read from fd; empty at its end.
std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

long PeakKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_replay PHTSIM [MEGABYTES]\n");
        return 2;
    }
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 256;
    const std::string path = (std::filesystem::temp_directory_path() / "nobrel-bench-replay.cap").string();
    const std::size_t bytes = WriteCapture(path, megabytes);
    int out[2], err[2];
    if (bytes == 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execl(argv[1], argv[1], "--replay", path.c_str(), "--speed", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    const std::string slave = ReadLine(out[0]);
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    std::size_t got = 0;
    std::vector<char> buffer(1 << 16);
    for (pollfd ready{fd, POLLIN, 0}; got<bytes&& ::poll(&ready, 1, 10'000)> 0;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::string line = ReadLine(err[0]); got == bytes && !line.empty(); line = ReadLine(err[0]))
        if (line.find("replay finished") != std::string::npos)
            break;
    const long peak = PeakKilobytes(child);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    ::close(fd);
    std::filesystem::remove(path);
    std::printf("replay of a %zu MB capture of one-byte chunks at --speed 0: %zu of %zu bytes played in %.1f s, "
                "peak memory %.1f MB\n",
                megabytes, got, bytes, seconds, static_cast<double>(peak) / 1024);
    return got == bytes ? 0 : 1;
}
