// A terminal device behind a port handle.
#pragma once

#include "port_applied.h"
#include "port_object.h"
#include "port_termios.h"
#include "receive_queue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace nobrel::platform {

class SerialPort final : public PortObject {
public:
    // Takes over an open terminal descriptor that this process holds locked;
    // applied settings are kept under `device`.
    SerialPort(int fd, const DeviceId& device);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    BOOL GetState(DCB& dcb) override;
    BOOL SetState(const DCB& dcb) override;
    COMMTIMEOUTS Timeouts() override;
    void SetTimeouts(const COMMTIMEOUTS& timeouts) override;

    BOOL Query(DWORD* errors, COMSTAT* stat) override;
    BOOL Read(BYTE* buffer, DWORD count, DWORD& done) override;
    BOOL Write(const BYTE* data, DWORD count, DWORD& done) override;
    BOOL Purge(DWORD flags) override;

private:
    using Clock = std::chrono::steady_clock;
    struct DeviceSource; // the device as the read loop sees it

    bool Pull(short revents = 0);
    short WaitFor(short events, Clock::duration limit);
    void MarkGone(DWORD code);
    BOOL Gone();
    BOOL Fail(int error);
    DWORD KernelQueued();
    DWORD TakeLineErrors();

    const int m_fd;
    const DeviceId m_device;
    // The layer's calls on one port come from one thread at a time; the locks
    // keep a stray concurrent call from corrupting the queue or the settings.
    std::mutex m_readLock;  // m_queue, m_lineErrors
    std::mutex m_writeLock; // the output side
    std::mutex m_stateLock; // the device's settings, m_timeouts
    ReceiveQueue m_queue;
    std::uint64_t m_queriedAt = ~std::uint64_t{0}; // m_queue.Changes() at the last query
    std::atomic<DWORD> m_goneError{ERROR_SUCCESS};
    bool m_lineErrorsKept = true;
    LineErrorCounts m_lineErrors;
    COMMTIMEOUTS m_timeouts{};
};

// CreateFileA for a port name: a registered handle or INVALID_HANDLE_VALUE.
HANDLE OpenSerialPort(LPCSTR name);

// The error code of an errno from a call on an open port.
DWORD PortError(int error);
bool MeansDeviceGone(int error);

} // namespace nobrel::platform
