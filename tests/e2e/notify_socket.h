// The notification socket a service manager gives the station
// (NOTIFY_SOCKET), played by a test.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// A datagram socket where the station's notifications arrive, read as they come.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // recv gives up after 100 ms (100'000 microseconds), so Read gets to look at m_stop even
        // when nothing arrives; without this the join in the destructor could wait for ever.
        timeval wait{0, 100'000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        m_reader = std::thread([this] { Read(); });
    }
    ~NotifySocket()
    {
        // The flag comes first, or the join would not end; the descriptor is closed after the join
        // because Read still uses it until then.
        m_stop = true;
        m_reader.join();
        ::close(m_fd);
    }
    // Every message so far, each with the time it came.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> Messages() const
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }
    std::size_t Count(const std::string& prefix, std::chrono::steady_clock::time_point since = {}) const
    {
        // The loop runs over the copy Messages returns, so the reader can go on storing meanwhile.
        // With since left out, the time point is the clock's zero and the prefix alone decides.
        std::size_t n = 0;
        for (const auto& [when, text] : Messages())
            n += when >= since && text.starts_with(prefix) ? 1 : 0;
        return n;
    }

private:
    void Read()
    {
        char buffer[4096];
        while (!m_stop) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Covers the timeout as well as an empty datagram: neither is stored, and the loop
            // looks at m_stop again.
            if (n <= 0)
                continue;
            std::lock_guard lock(m_lock);
            m_messages.emplace_back(std::chrono::steady_clock::now(), std::string(buffer, static_cast<std::size_t>(n)));
        }
    }

    std::string m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> m_messages;
    std::thread m_reader;
};

} // namespace e2e
