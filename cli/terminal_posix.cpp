/*
 * Serves the standard streams through stdio and POSIX calls. The terminal's width is cached: the
 * SIGWINCH handler only sets a flag, and the next width query clears it and asks the terminal
 * again.
 */
#include "terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {

namespace {

// Starts true so that the first query reads the width.
std::atomic<bool> g_resized{true};

extern "C" void noteResize(int)
{
    g_resized.store(true, std::memory_order_relaxed);
}

} // namespace

void writeStandardError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::optional<std::string> writeStandardOutput(const std::string& text)
{
    // Cleared so that an older error is not reported as the reason; a failure that leaves it 0
    // gets the general text.
    errno = 0;
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return std::nullopt;
    const int error = errno;
    return error ? std::strerror(error) : "chyba zápisu";
}

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

std::optional<int> standardErrorColumns()
{
    static const bool watching = [] {
        struct sigaction action {};
        action.sa_handler = noteResize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return ::sigaction(SIGWINCH, &action, nullptr) == 0;
    }();
    static std::optional<int> columns;
    // The flag is cleared before the ioctl, so a resize during the query is caught by the next
    // call. Without a handler every call asks.
    if (g_resized.exchange(false, std::memory_order_relaxed) || !watching) {
        winsize size{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            columns = size.ws_col;
        else
            columns.reset();
    }
    return columns;
}

void prepareStandardStreams()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace cli
