// Serial ports: CreateFileA and the communications functions over termios.
//
// Names: "COM1".."COM9" open /dev/ttyS0../dev/ttyS8; any other name is a
// device path (/dev/ttyUSB0, /dev/serial/by-id/..., /dev/pts/N, a link to
// one). A name that is no terminal device opens nothing. A port is held
// exclusively (TIOCEXCL and an exclusive flock, which also stops root).
//
// GetLastError after a failure:
//   2  ERROR_FILE_NOT_FOUND     no such device
//   5  ERROR_ACCESS_DENIED      no permission (see the dialout group)
//   6  ERROR_INVALID_HANDLE     not an open port
//   21 ERROR_NOT_READY          the device has gone (hang-up)
//   32 ERROR_SHARING_VIOLATION  held by another open, in this or another process
//   87 ERROR_INVALID_PARAMETER  a setting no device can take; not a terminal
//   995 ERROR_OPERATION_ABORTED a read abandoned by CancelSynchronousIo
//   1117 ERROR_IO_DEVICE        any other device failure (EIO)
//
// The layer keeps its own receive queue: ClearCommError moves what the device
// has into it and reports its size as cbInQue; when nothing is queued it waits
// up to about 1 ms for input first, and a failed query waits as long, so that
// polling loops do not spin a core. Once a device has gone (EIO, hang-up),
// reads and queries on its handle fail from then on.
#pragma once

#include "../framework/messages.h"
#include "../framework/win_types.h"

#include <string>
#include <vector>

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;

constexpr DWORD PURGE_TXABORT = 0x1;
constexpr DWORD PURGE_RXABORT = 0x2;
constexpr DWORD PURGE_TXCLEAR = 0x4;
constexpr DWORD PURGE_RXCLEAR = 0x8;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr DWORD CE_RXOVER = 0x1;
constexpr DWORD CE_OVERRUN = 0x2;
constexpr DWORD CE_RXPARITY = 0x4;
constexpr DWORD CE_FRAME = 0x8;
constexpr DWORD CE_BREAK = 0x10;

// Line settings; 28 bytes, members in the usual order.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

struct COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};

struct COMMCONFIG {
    DWORD dwSize;
    WORD wVersion;
    WORD wReserved;
    DCB dcb;
    DWORD dwProviderSubType;
    DWORD dwProviderOffset;
    DWORD dwProviderSize;
    wchar_t wcProviderData[1];
};

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void* lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL GetCommState(HANDLE hFile, DCB* lpDCB);
BOOL SetCommState(HANDLE hFile, DCB* lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts);
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, COMSTAT* lpStat);
// Without time-outs set, a read returns what is queued at once (at least one
// byte, waiting for it); with an interval set, see the header comment.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               void* lpOverlapped);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);

// The port configuration dialog ("COM1 Properties"); TRUE when confirmed, with
// the chosen settings in lpCC->dcb. Needs the widget library (serial_dialog).
BOOL CommConfigDialogA(LPCSTR lpszName, HWND hWnd, COMMCONFIG* lpCC);

namespace nobrel::platform {

// The device path a port name opens ("COM3" -> "/dev/ttyS2").
std::string SerialDevicePath(const std::string& name);
// Serial devices present: /dev/ttyUSB*, /dev/ttyACM*, /dev/serial/by-id/*.
std::vector<std::string> EnumerateSerialPorts();

} // namespace nobrel::platform
