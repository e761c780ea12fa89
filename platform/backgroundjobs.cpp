/*
 * Runs queued jobs in order on one worker thread. add() and the destructor change the state under
 * m_mutex and then notify m_changed, on which run() sleeps; run() notifies the same condition
 * after each job to wake waitUntilIdle().
 */
#include "backgroundjobs.h"

#include <system_error>

namespace platform {

std::unique_ptr<BackgroundJobs> BackgroundJobs::start()
{
    std::unique_ptr<BackgroundJobs> jobs(new BackgroundJobs);
    try {
        // The worker keeps a plain pointer, which stays valid when the unique_ptr is moved to the
        // caller.
        jobs->m_thread = std::thread([worker = jobs.get()] { worker->run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return jobs;
}

BackgroundJobs::~BackgroundJobs()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundJobs::add(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

bool BackgroundJobs::waitUntilIdle(std::chrono::milliseconds slice)
{
    std::unique_lock lock(m_mutex);
    // A job being run has already left the queue, so an empty queue alone does not mean idle.
    return m_changed.wait_for(lock, slice, [this] { return m_jobs.empty() && !m_running; });
}

void BackgroundJobs::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
        // Tests the queue and not m_ending, so jobs queued before the end still run.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        // The job runs unlocked, so other threads can add jobs or wait meanwhile.
        lock.unlock();
        job();
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace platform
