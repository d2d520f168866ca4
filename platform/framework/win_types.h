// Basic Win32-style types, kernel handles, error codes and waits.
//
// A HANDLE is a small number in a process-wide table, never a raw pointer, so
// a stale or garbage handle fails cleanly with ERROR_INVALID_HANDLE instead of
// touching freed memory. INVALID_HANDLE_VALUE is never a valid entry.
#pragma once

#include <cstdint>
#include <memory>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using UINT = unsigned int;
using LONG = std::int32_t;
using LPVOID = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPDWORD = DWORD*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HANDLE = void*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Error codes, numbered as Win32 numbers them where the meaning matches.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;      // no such device or path
constexpr DWORD ERROR_ACCESS_DENIED = 5;       // EACCES, EPERM
constexpr DWORD ERROR_INVALID_HANDLE = 6;      // not an open handle
constexpr DWORD ERROR_NOT_READY = 21;          // device gone (hang-up)
constexpr DWORD ERROR_SHARING_VIOLATION = 32;  // port held by someone else
constexpr DWORD ERROR_INVALID_PARAMETER = 87;  // a value no device can take
constexpr DWORD ERROR_OPERATION_ABORTED = 995; // blocking call cancelled
constexpr DWORD ERROR_IO_DEVICE = 1117;        // EIO and other device failures

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// Sleep(0) yields the processor; Sleep(n) sleeps n milliseconds. On a thread
// with a posted message not yet delivered, Sleep(0) sleeps until it has been
// (at most 50 ms, or until a CancelSynchronousIo on the thread), so that a
// worker waiting for the user-interface thread to take a hand-off does not
// spin a core meanwhile. Right after the thread gave up the processor in one
// of the layer's waits, Sleep(0) returns at once.
void Sleep(DWORD dwMilliseconds);

// Closes any handle of the table (port, thread). FALSE for an unknown handle.
BOOL CloseHandle(HANDLE hObject);

// Waits until a thread handle is signalled (its thread has ended).
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Abandons the blocking calls of the layer that the given thread is in or
// enters until it next returns from one: a ReadFile then fails with
// ERROR_OPERATION_ABORTED and a message box asked for by that thread returns
// IDOK at once. Used to stop a worker that may be blocked.
BOOL CancelSynchronousIo(HANDLE hThread);

namespace nobrel::platform {

// An object that a HANDLE names.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Signalled state for WaitForSingleObject; FALSE for objects that never signal.
    virtual DWORD Wait(DWORD dwMilliseconds);
    // Called by CancelSynchronousIo on a thread object.
    virtual void Cancel() {}
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null (with ERROR_INVALID_HANDLE set).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
std::size_t OpenHandleCount();

// Cancellation of the calling thread's blocking calls (see CancelSynchronousIo).
bool CurrentThreadCancelRequested();
void ClearCurrentThreadCancel();
// A descriptor that is readable while a cancel of the calling thread is
// pending, for a wait to watch beside its own; -1 on a thread that no
// CancelSynchronousIo can reach (one not begun by AfxBeginThread).
int CurrentThreadCancelEvent();
// The calling thread has slept in a wait: its next Sleep(0) need not yield.
void MarkCurrentThreadWaited();
// The calling thread goes to sleep in a wait for input, or is back from it.
void SetCurrentThreadWaitingForInput(bool bWaiting);

} // namespace nobrel::platform
