/*
 * Tells systemd the service's state, and sends nothing when built without systemd support. The
 * constructor decides once, from the environment, what may be sent; the other calls go through
 * Send, which checks that decision.
 */
#include "service_notify.h"

#include <cstdint>
#include <cstdlib>

#ifdef NOBREL_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

CServiceNotify::CServiceNotify()
{
#ifdef NOBREL_HAVE_SYSTEMD
    const char* pszSocket = std::getenv("NOTIFY_SOCKET");
    m_bNotify = pszSocket && *pszSocket;
    std::uint64_t usec = 0;
    // The first argument 0 leaves the watchdog's environment variables in place; a result above 0
    // means the manager expects keep-alive messages.
    m_bWatchdog = m_bNotify && sd_watchdog_enabled(0, &usec) > 0;
#endif
}

void CServiceNotify::Send(const std::string& strState) const
{
#ifdef NOBREL_HAVE_SYSTEMD
    if (m_bNotify)
        sd_notify(0, strState.c_str());
#else
    (void)strState;
#endif
}

void CServiceNotify::Ready()
{
    if (m_bReady)
        return;
    m_bReady = true;
    Send("READY=1");
}

void CServiceNotify::Status(const std::string& strText)
{
    if (strText == m_strStatus)
        return;
    m_strStatus = strText;
    Send("STATUS=" + strText);
}

void CServiceNotify::Alive()
{
    if (m_bWatchdog)
        Send("WATCHDOG=1");
}

void CServiceNotify::Stopping()
{
    Send("STOPPING=1");
}
