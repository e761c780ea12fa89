// Asks a window whether it still answers, as a window manager does
// (_NET_WM_PING), every INTERVAL ms for SECONDS, and prints how long the
// answers took: the longest, the median and the count, in milliseconds. A
// window answers only when its thread takes its events, so the longest answer
// is the longest time the window did not respond.
// Usage: wmping WINDOW_ID SECONDS [INTERVAL_MS]
#include <X11/Xlib.h>

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits up to `limit` for the answer to ping `sequence`; the time it took, or a negative number.
double answerTime(Display* display, Window root, long sequence, Clock::time_point sent, double limit)
{
    const int connection = ConnectionNumber(display);
    while (millisecondsSince(sent) < limit) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.window == root && event.xclient.data.l[1] == sequence)
                return millisecondsSince(sent);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        timeval wait{0, 2000};
        select(connection + 1, &readable, nullptr, nullptr, &wait);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: wmping WINDOW_ID SECONDS [INTERVAL_MS]\n", stderr);
        return 2;
    }
    const Window window = Window(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    const long interval = argc > 3 ? std::atol(argv[3]) : 20;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("wmping: no display\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    // The answer goes back to the root window, to those who select its structure
    // or the redirection of its children (the window manager); the second is taken.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    std::vector<double> answers;
    int unanswered = 0;
    const Clock::time_point start = Clock::now();
    for (long sequence = 1; millisecondsSince(start) < seconds * 1000; ++sequence) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = sequence;
        event.xclient.data.l[2] = long(window);
        const Clock::time_point sent = Clock::now();
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        const double took = answerTime(display, root, sequence, sent, 10000);
        if (took < 0)
            ++unanswered;
        else
            answers.push_back(took);
        const double left = double(interval) - millisecondsSince(sent);
        if (left > 0) {
            timeval wait{0, long(left * 1000)};
            select(0, nullptr, nullptr, nullptr, &wait);
        }
    }
    if (answers.empty()) {
        std::printf("no answer (%d pings unanswered)\n", unanswered);
        return 1;
    }
    std::sort(answers.begin(), answers.end());
    std::printf("longest %.1f ms, median %.1f ms, %zu answers, %d unanswered\n", answers.back(),
                answers[answers.size() / 2], answers.size(), unanswered);
    return unanswered == 0 ? 0 : 1;
}
