// Small owners of the POSIX handles behind a Terminal.
#pragma once

#include <filesystem>
#include <string>

namespace phtsim {

// The master side of a pseudo-terminal, raw from the start and non-blocking.
// The slave side is never opened here, so the station can open it exclusively.
class PtyMaster {
public:
    PtyMaster(); // throws std::system_error
    ~PtyMaster();
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& SlavePath() const { return slave_path_; }
    void Close();

private:
    void Prepare();

    int fd_ = -1;
    std::string slave_path_;
};

// Lets another thread cut a poll() short.
class WakePipe {
public:
    WakePipe(); // throws std::system_error
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    int ReadFd() const { return read_fd_; }
    void Notify() const;
    void Drain() const;

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
};

// A symlink to the slave side, removed again if it still points there.
class ScopedLink {
public:
    // Replaces an existing symlink; refuses to replace anything else.
    ScopedLink(const std::filesystem::path& link, const std::string& target); // throws
    ~ScopedLink();
    ScopedLink(const ScopedLink&) = delete;
    ScopedLink& operator=(const ScopedLink&) = delete;

private:
    std::filesystem::path link_;
    std::string target_;
};

} // namespace phtsim
