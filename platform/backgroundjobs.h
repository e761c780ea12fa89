#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// Runs jobs one at a time, in order, on a thread of its own: the disk's waits
// of a file's write-behind, which the writing thread then need not wait on.
class BackgroundJobs {
public:
    // Nothing where no thread could be started: the caller then runs its jobs itself.
    static std::unique_ptr<BackgroundJobs> start();
    // Runs the jobs still queued, then ends the thread.
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    void add(std::function<void()> job);
    // Waits until no job is queued or running, or `slice` has passed; true when none is.
    bool waitUntilIdle(std::chrono::milliseconds slice);

private:
    BackgroundJobs() = default;
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace platform
