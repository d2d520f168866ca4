/*
 * Maps handle numbers to shared kernel objects in one table that the whole process shares under a
 * lock. RegisterHandle adds an entry and CloseHandle removes it, while the wait and cancel calls
 * look the object up and then act on it with the lock released. A per-thread pointer leads the
 * cancel and wait helpers, and Sleep, to the calling thread's own object. The last error is also
 * kept per thread.
 */
#include "win_types.h"
#include "thread.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace nobrel::platform {
namespace {

std::mutex g_tableLock;
std::map<std::uintptr_t, std::shared_ptr<KernelObject>> g_table;
// Guarded by g_tableLock. It only moves up, 0x100, 0x104, 0x108 and so on, so a closed handle's
// number is not handed to the next object.
std::uintptr_t g_nextHandle = 0x100;

thread_local DWORD t_lastError = ERROR_SUCCESS;

} // namespace

// Null unless set for the thread, so each use here tests it first.
thread_local ThreadObject* t_currentThread = nullptr;

DWORD KernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    std::lock_guard lock(g_tableLock);
    const std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_table.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

// The reference is copied under the lock, so a CloseHandle on another thread cannot destroy the
// object while the caller is still waiting on it.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    {
        std::lock_guard lock(g_tableLock);
        auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != g_table.end())
            return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::size_t OpenHandleCount()
{
    std::lock_guard lock(g_tableLock);
    return g_table.size();
}

bool CurrentThreadCancelRequested()
{
    return t_currentThread && t_currentThread->m_cancel.load();
}

void ClearCurrentThreadCancel()
{
    if (t_currentThread)
        t_currentThread->ClearCancel();
}

int CurrentThreadCancelEvent()
{
    return t_currentThread ? t_currentThread->CancelEvent() : -1;
}

void MarkCurrentThreadWaited()
{
    if (t_currentThread)
        t_currentThread->MarkWaited();
}

void SetCurrentThreadWaitingForInput(bool bWaiting)
{
    if (t_currentThread)
        t_currentThread->SetWaitingForInput(bWaiting);
}

void SetLastErrorImpl(DWORD code) { t_lastError = code; }
DWORD GetLastErrorImpl() { return t_lastError; }

} // namespace nobrel::platform

DWORD GetLastError() { return nobrel::platform::GetLastErrorImpl(); }
void SetLastError(DWORD dwErrCode) { nobrel::platform::SetLastErrorImpl(dwErrCode); }

void Sleep(DWORD dwMilliseconds)
{
    using nobrel::platform::t_currentThread;
    // TakeWaited is asked only when AwaitDelivery returned false; if both do, the call falls
    // through to the yield.
    if (dwMilliseconds == 0 && t_currentThread && (t_currentThread->AwaitDelivery() || t_currentThread->TakeWaited()))
        return;
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

BOOL CloseHandle(HANDLE hObject)
{
    // Declared outside the locked block so that a destructor run from here finds the table
    // unlocked; one that used the table under this non-recursive lock would deadlock.
    std::shared_ptr<nobrel::platform::KernelObject> object;
    {
        std::lock_guard lock(nobrel::platform::g_tableLock);
        auto it = nobrel::platform::g_table.find(reinterpret_cast<std::uintptr_t>(hObject));
        if (it == nobrel::platform::g_table.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        nobrel::platform::g_table.erase(it);
    }
    object.reset(); // the object goes once its last user lets go of it
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    auto object = nobrel::platform::LookupHandle(hHandle);
    return object ? object->Wait(dwMilliseconds) : WAIT_FAILED;
}

BOOL CancelSynchronousIo(HANDLE hThread)
{
    auto object = nobrel::platform::LookupHandle(hThread);
    if (!object)
        return FALSE;
    // An object that does not override Cancel ignores this, and the call still returns TRUE.
    object->Cancel();
    return TRUE;
}
