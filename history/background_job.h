// Work in a thread of its own, so that the window and the station answer
// while it runs: it says how far it got and stops early when cancelled.
// Destroying the job cancels it and waits for its thread.
#pragma once

#include "job_control.h"

#include <functional>
#include <thread>

namespace nobrel::history {

class BackgroundJob {
public:
    explicit BackgroundJob(std::function<void(JobControl&)> work);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    void Cancel() { m_control.bCancel.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return m_control.Cancelled(); }
    // Once true, whatever the work wrote is there to read.
    bool IsDone() const { return m_bDone.load(std::memory_order_acquire); }
    // The work ended by an exception (memory ran out).
    bool Failed() const { return m_bFailed; }
    // Of the work's total, 0 to 1; 0 while the total is unknown.
    double Fraction() const;

private:
    JobControl m_control;
    std::atomic<bool> m_bDone{false};
    bool m_bFailed = false; // written before m_bDone
    std::thread m_thread;
};

} // namespace nobrel::history
