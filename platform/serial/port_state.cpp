/*
 * Gets and sets a port's line settings and time-outs, and keeps the error of a vanished device. A
 * DCB call that finds that error recorded fails with it before reaching the device. The state lock
 * holds each device exchange and its bookkeeping together; the gone error is atomic and needs no
 * lock.
 */
#include "serial_port.h"

namespace nobrel::platform {

void SerialPort::MarkGone(DWORD code)
{
    DWORD alive = ERROR_SUCCESS;
    // Only the first code sticks: with 5 stored, a later 31 changes nothing.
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

// The record last applied to the device by this process, through any handle,
// with what the device reports now over the members it reported as given.
BOOL SerialPort::GetState(DCB& dcb)
{
    if (m_goneError.load() != ERROR_SUCCESS)
        return Gone();
    std::lock_guard lock(m_stateLock);
    DCB reported{};
    if (const int error = ReadDcb(m_fd, reported))
        return Fail(error);
    dcb = AppliedDcbOver(m_device, reported);
    return TRUE;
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
    DCB reported{};
    // The device has already taken the settings, so a failed read-back passes null and the call
    // still succeeds.
    RememberAppliedDcb(m_device, dcb, ReadDcb(m_fd, reported) == 0 ? &reported : nullptr);
    return TRUE;
}

COMMTIMEOUTS SerialPort::Timeouts()
{
    std::lock_guard lock(m_stateLock);
    return m_timeouts;
}

void SerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts)
{
    // May wait for a SetState in progress, which holds the lock while queued output drains.
    std::lock_guard lock(m_stateLock);
    m_timeouts = timeouts;
}

} // namespace nobrel::platform
