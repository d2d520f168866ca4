// Serial ports: CreateFileA and the communications functions over termios.
//
// Names: "COM1".."COM9" (any case) open /dev/ttyS0../dev/ttyS8; any other name
// is a device path (/dev/ttyUSB0, /dev/serial/by-id/..., /dev/pts/N, a link to
// one). A name that is no terminal device opens nothing and creates nothing.
// A port is held exclusively (TIOCEXCL and an exclusive flock, which also
// stops root); a device that another process already has open is refused
// even when that process took no lock (found through /proc/*/fd, so only
// among the processes this user may look into). It is in binary mode from the open on: no echo, no line
// editing, no translation of bytes, no XON/XOFF until a DCB asks for it.
//
// GetLastError after a failure:
//   2  ERROR_FILE_NOT_FOUND     no such device
//   5  ERROR_ACCESS_DENIED      no permission (see the dialout group)
//   6  ERROR_INVALID_HANDLE     not an open port
//   21 ERROR_NOT_READY          the device has gone (hang-up, EIO: adapter
//                               pulled, far end of a pseudo-terminal closed)
//   32 ERROR_SHARING_VIOLATION  held by another open, in this or another process
//   87 ERROR_INVALID_PARAMETER  a setting no device can take; not a terminal
//   995 ERROR_OPERATION_ABORTED a call abandoned by CancelSynchronousIo
//   1117 ERROR_IO_DEVICE        any other device failure
//
// The layer keeps its own receive queue (64 KiB; beyond it bytes wait in the
// kernel): ClearCommError moves what the device has into it and reports its
// size as cbInQue. A query that has nothing new since the previous one (no
// byte arrived, none was read or purged) first waits for input: until a byte
// arrives, a CancelSynchronousIo on the calling thread, 50 ms (of the
// framework clock, clock.h, when a test speeds it up), or 1 ms past that
// clock's next whole second, whichever is first, so that a polling loop
// sleeps while the line is quiet and its waits of whole seconds still end on
// time. A failed query (no port, device gone) waits as long. A query after a
// read answers at once. Once a device has gone, reads, writes, queries and
// line settings on its handle fail.
//
// Time-outs (COMMTIMEOUTS, milliseconds) as Win32 has them. A read returns when
// the bytes asked for have arrived; with ReadIntervalTimeout set, also once a
// byte has arrived and the line has then been quiet for the interval; at the
// total time-out (multiplier * bytes + constant, when either is set) with what
// came. ReadIntervalTimeout 0xFFFFFFFF with both totals 0 returns at once with
// what is queued; with the multiplier 0xFFFFFFFF too and a constant, it returns
// as soon as a byte is there, or at the constant. All 0, the default, waits for
// every byte. A write waits until all bytes are taken, or returns TRUE with the
// count sent at its total time-out. A blocked read or write ends at once on a
// CancelSynchronousIo on its thread, and a read entered with a cancel pending
// fails at once; both fail with ERROR_OPERATION_ABORTED. A query is not
// abandoned: a cancel only ends its wait and stays pending for the next read.
//
// A handle may also name a scripted port (scripted_port.h), whose far end is
// a script instead of a device; every function here works on it alike.
#pragma once

#include "../framework/messages.h"
#include "../framework/win_types.h"

#include <sys/types.h>

#include <optional>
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
// The DCB this process last applied to the device, through this or an earlier
// handle, with the device's settings now over the members it reported back
// as given (speed, frame, flow control); before any, the device's settings.
BOOL GetCommState(HANDLE hFile, DCB* lpDCB);
// Applies the whole DCB, always in binary mode; 1.5 stop bits become 2. Output
// still queued leaves first, at the old settings, unless flow control holds
// it (then after a short wait the settings apply at once). Modem
// lines the device lacks are skipped. Refused, changing nothing, with 87: data
// bits outside 5..8, speed 0, parity above SPACEPARITY, stop bits above
// TWOSTOPBITS, or one character for both XON and XOFF while XON/XOFF is on.
BOOL SetCommState(HANDLE hFile, DCB* lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, COMMTIMEOUTS* lpCommTimeouts);
// lpErrors gets the CE_ flags of line errors since the last call, where the
// device counts them (a UART; a pseudo-terminal has none).
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, COMSTAT* lpStat);
// A short read is a success: the count says how much came (see above).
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
// Why the last CreateFileA on this thread failed, in words for the user:
// "no such device", "permission denied (add your user to the dialout group)",
// "held by process 812 (ModemManager)", "not a serial device", ...; empty
// after an open that succeeded.
std::string PortOpenFailure();
// A GetLastError code of a call on a port, in words ("the device has gone ...").
std::string PortErrorText(DWORD code);

// Another process with a descriptor open on the character device (its
// st_rdev), the first found under /proc; this process is not counted.
struct PortHolder {
    int pid = 0;
    std::string name; // its command name (/proc/<pid>/comm)
};
std::optional<PortHolder> FindPortHolder(dev_t device);

// Serial devices present, sorted: /dev/ttyUSB*, /dev/ttyACM*, the /dev/ttyS*
// with a chip behind them (or held by another program), and the links
// /dev/serial/by-id/* whose device exists (as the link paths).
std::vector<std::string> EnumerateSerialPorts();

} // namespace nobrel::platform
