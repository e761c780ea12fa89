/*
 * Pushes a growing file to the disk in windows of 32 MiB and drops the written ones from the page
 * cache. start decides whether the file is handled at all, written sends each window that has
 * filled, and dropSynced clears the rest once the data is synced. Queued jobs hold the bare
 * descriptor, so settle or end has to run before it is closed.
 */
#include "writebehind.h"

#include <chrono>
#include <new>
#ifdef __linux__
#include "posixfile.h"

#include <fcntl.h>
#endif

namespace platform {

void WriteBehind::start(int fd, std::uint64_t from)
{
    m_from = from;
    m_window = 0;
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    if (S_ISREG(posix::statusOf(fd).st_mode) && !posix::inMemory(fd))
        m_window = std::uint64_t{32} << 20;
#else
    (void)fd;
#endif
}

void WriteBehind::settle() noexcept
{
    if (m_jobs)
        while (!m_jobs->waitUntilIdle(std::chrono::milliseconds(100))) {
        }
}

void WriteBehind::written(int fd, std::uint64_t position) noexcept
{
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    // The difference is unsigned, so position must not lie below m_from; restartAt keeps that true
    // after a cut. Starting from 0, a position of 70 MiB sends two windows and leaves m_from at 64
    // MiB.
    while (m_window != 0 && position - m_from >= m_window) {
        const off_t from = off_t(m_from);
        const off_t window = off_t(m_window);
        const auto send = [fd, from, window] {
            if (::sync_file_range(fd, from, window, SYNC_FILE_RANGE_WRITE) != 0)
                return false;
            // The window at offset 0 has none before it, and from - window would be negative.
            if (from >= window) {
                ::sync_file_range(fd, from - window, window,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
                ::posix_fadvise(fd, from - window, window, POSIX_FADV_DONTNEED);
            }
            return true;
        };
        // end() leaves m_started set, so windows that fill after it are sent on the calling
        // thread.
        if (!m_jobs && !m_started) {
            m_started = true;
            m_jobs = BackgroundJobs::start();
        }
        bool queued = false;
        if (m_jobs) {
            while (!m_jobs->waitUntilIdle(std::chrono::milliseconds(20)))
                if (m_whileWaiting)
                    m_whileWaiting();
            try {
                m_jobs->add([send] { send(); });
                queued = true;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!queued && !send()) {
            m_window = 0;
            return;
        }
        m_from += m_window;
    }
#else
    (void)fd;
    (void)position;
#endif
}

void WriteBehind::dropSynced(int fd) const noexcept
{
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    // With m_from at 96 MiB the drop begins at 64 MiB; the length 0 means up to the end of the
    // file.
    if (m_window != 0) {
        // The windows before the last one sent left the cache as they were waited for.
        const std::uint64_t settled = m_from > m_window ? m_from - m_window : 0;
        ::posix_fadvise(fd, off_t(settled), 0, POSIX_FADV_DONTNEED);
    }
#else
    (void)fd;
#endif
}

} // namespace platform
