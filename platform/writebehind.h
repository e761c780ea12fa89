#pragma once

#include "backgroundjobs.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// POSIX only: the write-behind of a file being written. On Linux each full
// window of written data is sent to the disk at once, and the one before it,
// whose writing has had a window's time, is waited for and dropped from the
// page cache, so that a long run keeps only a few windows of it in memory.
// Both happen on a thread of its own: the writer goes on meanwhile, and waits
// (answering events through its hook) only when the thread is still busy
// with the window before. Elsewhere, and where the page cache is the file
// (tmpfs), it does nothing.
class WriteBehind {
public:
    // The open file `fd` is written from `from` on.
    void start(int fd, std::uint64_t from);
    // Waits until the syncs queued have run: before the file is cut or its writing moves.
    void settle() noexcept;
    // Writing goes on at `offset`, after a cut or a seek.
    void restartAt(std::uint64_t offset) noexcept { m_from = offset; }
    // The file now holds `position` bytes: its full windows go to the disk.
    void written(int fd, std::uint64_t position) noexcept;
    // Runs about every 20 ms on the writing thread while it waits for the disk.
    void whileWaiting(std::function<void()> hook) { m_whileWaiting = std::move(hook); }
    // Once the file's data is synced: what the disk holds leaves the page cache.
    void dropSynced(int fd) const noexcept;
    // The syncs still queued run, then the thread ends.
    void end() noexcept { m_jobs.reset(); }

private:
    // Where the next window begins, and how long one is; 0: off.
    std::uint64_t m_from = 0;
    std::uint64_t m_window = 0;
    // None where no thread could be had, and until the first full window (a small file needs none).
    std::unique_ptr<BackgroundJobs> m_jobs;
    // A thread that could not be had is not asked for again.
    bool m_started = false;
    std::function<void()> m_whileWaiting;
};

} // namespace platform
