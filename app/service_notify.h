// What a service manager hears from the unattended station (systemd's
// sd_notify): ready, its status line, that it is alive, and that it stops.
// Nothing is sent unless the manager asked for it (NOTIFY_SOCKET), and the
// watchdog only while the manager set one.
#pragma once

#include <string>

class CServiceNotify {
public:
    CServiceNotify();
    void Ready();
    // Sent only when the text changed.
    void Status(const std::string& strText);
    // Only while the manager runs a watchdog.
    void Alive();
    void Stopping();
    bool WantsWatchdog() const { return m_bWatchdog; }

private:
    void Send(const std::string& strState) const;

    bool m_bNotify = false;
    bool m_bWatchdog = false;
    bool m_bReady = false;
    std::string m_strStatus;
};
