#include "serial_port.h"

namespace nobrel::platform {

void SerialPort::MarkGone(DWORD code)
{
    DWORD alive = ERROR_SUCCESS;
    m_goneError.compare_exchange_strong(alive, code);
}

BOOL SerialPort::Gone()
{
    SetLastError(m_goneError.load());
    return FALSE;
}

BOOL SerialPort::Fail(int error)
{
    if (MeansDeviceGone(error)) {
        MarkGone(PortError(error));
        return Gone();
    }
    SetLastError(PortError(error));
    return FALSE;
}

// Once set, the record is what the device was given, not what it reports: a
// pseudo-terminal, for one, always claims 8 data bits without parity.
BOOL SerialPort::GetState(DCB& dcb)
{
    if (m_goneError.load() != ERROR_SUCCESS)
        return Gone();
    std::lock_guard lock(m_stateLock);
    if (m_haveDcb) {
        dcb = m_dcb;
        return TRUE;
    }
    const int error = ReadDcb(m_fd, dcb);
    return error ? Fail(error) : TRUE;
}

BOOL SerialPort::SetState(const DCB& dcb)
{
    if (!DcbIsApplicable(dcb)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m_goneError.load() != ERROR_SUCCESS)
        return Gone();
    std::lock_guard lock(m_stateLock);
    if (const int error = ApplyDcb(m_fd, dcb))
        return Fail(error);
    m_dcb = dcb;
    m_haveDcb = true;
    return TRUE;
}

COMMTIMEOUTS SerialPort::Timeouts()
{
    std::lock_guard lock(m_stateLock);
    return m_timeouts;
}

void SerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts)
{
    std::lock_guard lock(m_stateLock);
    m_timeouts = timeouts;
}

} // namespace nobrel::platform
