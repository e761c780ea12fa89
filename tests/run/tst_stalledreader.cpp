#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "run/stalledreader.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using platform::OutputFile;
using run::WriteStopped;
using run::writeUntilTheReaderStalls;

namespace {

// A named pipe opened to be written as standard output is, with `room` bytes
// left in it; its reader takes nothing until drained.
struct StalledPipe {
    QTemporaryDir folder;
    int reader = -1;
    OutputFile file;

    explicit StalledPipe(std::size_t room)
        : file(open(folder.filePath("pipe").toStdString()))
    {
        const int filler = ::open(folder.filePath("pipe").toStdString().c_str(), O_WRONLY | O_NONBLOCK);
        const std::string page(4096, 'l');
        while (::write(filler, page.data(), page.size()) > 0) {
        }
        ::close(filler);
        std::vector<char> taken(room);
        if (room > 0 && ::read(reader, taken.data(), taken.size()) != ssize_t(room))
            qFatal("the pipe could not be emptied by %zu bytes", room);
    }
    ~StalledPipe()
    {
        file.discard();
        if (reader >= 0)
            ::close(reader);
    }
    OutputFile open(const std::string& fifo)
    {
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            qFatal("no named pipe");
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        return OutputFile::open(fifo);
    }
    // Takes everything until `written` is ready, so that a write that waits ends.
    void drainUntil(const std::future<int>& written)
    {
        std::vector<char> drain(1 << 16);
        while (written.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            if (::read(reader, drain.data(), drain.size()) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// A 1 MiB write through the rule: the signal it stopped with, or 0 when it wrote everything.
int writeABlock(OutputFile& file, const std::atomic<int>& stop)
{
    const std::string block(1 << 20, 'I');
    try {
        writeUntilTheReaderStalls(file, block.data(), block.size(), stop);
    } catch (const WriteStopped& stopped) {
        return stopped.signal();
    }
    return 0;
}

void wakeOnly(int) {}

} // namespace

class TestStalledReader : public QObject {
    Q_OBJECT

private slots:
    // After a stop request, a pipe whose reader takes nothing more gets only
    // what it takes at once, and the write stops: a pipe with room for one
    // page must not hold a 1 MiB write of a stopped run.
    void aStoppedWriteTakesOnlyWhatAPipeTakesAtOnce()
    {
        StalledPipe pipe(4096);
        const std::atomic<int> stop{SIGINT};
        auto written = std::async(std::launch::async, [&] { return writeABlock(pipe.file, stop); });
        const bool stoppedAtOnce = written.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        pipe.drainUntil(written);
        QVERIFY2(stoppedAtOnce, "the stopped write waited for a reader that took nothing");
        QCOMPARE(written.get(), SIGINT);
        QVERIFY(pipe.file.position() > 0 && pipe.file.position() <= PIPE_BUF);
    }

    // A stop that comes while a write already waits for the reader: the signal
    // that asked for it ends the wait, and the write stops there.
    void aStopEndsAWriteThatAlreadyWaits()
    {
        struct sigaction wake {};
        wake.sa_handler = wakeOnly;
        struct sigaction before {};
        QCOMPARE(::sigaction(SIGUSR1, &wake, &before), 0);
        StalledPipe pipe(0);
        std::atomic<int> stop{0};
        std::promise<pthread_t> writer;
        auto written = std::async(std::launch::async, [&] {
            writer.set_value(::pthread_self());
            return writeABlock(pipe.file, stop);
        });
        const pthread_t thread = writer.get_future().get();
        const bool waits = written.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
        stop = SIGTERM;
        bool stopped = false;
        for (int i = 0; i < 200 && !stopped; ++i) {
            ::pthread_kill(thread, SIGUSR1);
            stopped = written.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
        }
        pipe.drainUntil(written);
        ::sigaction(SIGUSR1, &before, nullptr);
        QVERIFY2(waits, "the write to a full pipe did not wait for its reader");
        QVERIFY2(stopped, "the stop did not end a write waiting for a reader that took nothing");
        QCOMPARE(written.get(), SIGTERM);
    }

    // A reader gone after the stop ends the part as stopped, not as a failure;
    // gone without a stop it is the broken pipe it is.
    void aReaderGoneIsAStopOnlyAfterAStopRequest()
    {
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        for (const int signal : {SIGINT, 0}) {
            StalledPipe pipe(4096);
            ::close(std::exchange(pipe.reader, -1));
            const std::atomic<int> stop{signal};
            try {
                QCOMPARE(writeABlock(pipe.file, stop), signal);
                QVERIFY2(signal != 0, "a write to a pipe without a reader succeeded");
            } catch (const platform::OutputError& error) {
                QVERIFY2(signal == 0, "a reader gone after the stop was reported as a failure");
                QVERIFY(error.brokenPipe());
            }
        }
        std::signal(SIGPIPE, previous);
    }

    // Until a stop is asked for, the reader is waited for: everything arrives.
    void withoutAStopEverythingIsWritten()
    {
        StalledPipe pipe(0);
        const std::atomic<int> stop{0};
        auto written = std::async(std::launch::async, [&] { return writeABlock(pipe.file, stop); });
        pipe.drainUntil(written);
        QCOMPARE(written.get(), 0);
        QCOMPARE(pipe.file.position(), std::uint64_t(1) << 20);
    }
};

QTEST_GUILESS_MAIN(TestStalledReader)
#include "tst_stalledreader.moc"
