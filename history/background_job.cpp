/*
 * Runs the given work on a thread and signals its end through m_bDone, which a poller checks
 * before reading results.
 */
#include "background_job.h"

#include <algorithm>
#include <exception>

namespace nobrel::history {

BackgroundJob::BackgroundJob(std::function<void(JobControl&)> work)
    : m_thread([this, work = std::move(work)] {
          try {
              work(m_control);
          } catch (const std::exception&) {
              m_bFailed = true;
          }
          // Stored last, after an exception too; the release pairs with the acquire in IsDone, so
          // m_bFailed is visible with it.
          m_bDone.store(true, std::memory_order_release);
      })
{
}

BackgroundJob::~BackgroundJob()
{
    Cancel();
    m_thread.join();
}

double BackgroundJob::Fraction() const
{
    const auto total = m_control.nTotal.load(std::memory_order_relaxed);
    const auto done = m_control.nDone.load(std::memory_order_relaxed);
    return total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
}

} // namespace nobrel::history
