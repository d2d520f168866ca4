// The port functions: each finds the port behind the handle at every call, so
// that a closed or foreign handle fails with ERROR_INVALID_HANDLE.
#include "port_wait.h"
#include "serial_port.h"

using nobrel::platform::PortObject;

namespace {

std::shared_ptr<PortObject> FindPort(HANDLE handle)
{
    auto port = nobrel::platform::LookupHandleAs<PortObject>(handle);
    if (!port)
        SetLastError(ERROR_INVALID_HANDLE); // also for a handle of another kind
    return port;
}

BOOL InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD, DWORD, void*, DWORD, DWORD, HANDLE)
{
    // Access, sharing and disposition are those of every port open: read and
    // write, exclusive, existing only.
    return nobrel::platform::OpenSerialPort(lpFileName);
}

BOOL GetCommState(HANDLE hFile, DCB* lpDCB)
{
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    return lpDCB ? port->GetState(*lpDCB) : InvalidParameter();
}

BOOL SetCommState(HANDLE hFile, DCB* lpDCB)
{
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    return lpDCB ? port->SetState(*lpDCB) : InvalidParameter();
}

BOOL GetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts)
{
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    if (!lpCommTimeouts)
        return InvalidParameter();
    *lpCommTimeouts = port->Timeouts();
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts)
{
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    if (!lpCommTimeouts)
        return InvalidParameter();
    port->SetTimeouts(*lpCommTimeouts);
    return TRUE;
}

BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, COMSTAT* lpStat)
{
    auto port = FindPort(hFile);
    if (!port) {
        // A reader polling a port that is not there must not spin a core.
        nobrel::platform::WaitForEvents(-1, 0, nobrel::platform::QueryWaitLimit());
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return port->Query(lpErrors, lpStat);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              void* lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    if ((!lpBuffer && nNumberOfBytesToRead > 0) || lpOverlapped)
        return InvalidParameter();
    DWORD done = 0;
    const BOOL ok = port->Read(static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, done);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return ok;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               void* lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    if ((!lpBuffer && nNumberOfBytesToWrite > 0) || lpOverlapped)
        return InvalidParameter();
    DWORD done = 0;
    const BOOL ok = port->Write(static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite, done);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return ok;
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags)
{
    auto port = FindPort(hFile);
    if (!port)
        return FALSE;
    constexpr DWORD kKnown = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
    // The abort flags have nothing to do: no call of ours runs in the background.
    return (dwFlags & ~kKnown) ? InvalidParameter() : port->Purge(dwFlags);
}
