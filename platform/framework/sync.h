// CCriticalSection: a plain mutual-exclusion lock.
#pragma once

#include "win_types.h"

#include <mutex>

// Built on std::mutex, so it is not recursive: a thread that holds it must not call Lock again
// before Unlock.
class CCriticalSection {
public:
    BOOL Lock() { m_mutex.lock(); return TRUE; }
    BOOL Unlock() { m_mutex.unlock(); return TRUE; }

private:
    std::mutex m_mutex;
};

// Holds a CCriticalSection for the lifetime of the object.
class CSingleLock {
public:
    // pObject is not owned and must outlive this object; by default nothing is locked until Lock
    // is called.
    explicit CSingleLock(CCriticalSection* pObject, BOOL bInitialLock = FALSE) : m_pObject(pObject)
    {
        if (bInitialLock)
            Lock();
    }
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock()
    {
        if (!m_bLocked)
            m_bLocked = m_pObject->Lock();
        return m_bLocked;
    }
    BOOL Unlock()
    {
        // The flag lets the destructor follow an explicit Unlock without releasing the mutex
        // twice.
        if (m_bLocked) {
            m_pObject->Unlock();
            m_bLocked = FALSE;
        }
        return TRUE;
    }

private:
    CCriticalSection* m_pObject;
    BOOL m_bLocked = FALSE;
};
