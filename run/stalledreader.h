#pragma once

#include <atomic>
#include <cstddef>
#include <exception>

namespace platform {
class OutputFile;
}

namespace run {

// A stop was asked for while the reader of the output (a pipe or a terminal)
// took nothing more: the part ends there, with what it took.
class WriteStopped : public std::exception {
public:
    explicit WriteStopped(int signal)
        : m_signal(signal)
    {
    }
    int signal() const { return m_signal; }
    const char* what() const noexcept override { return "write stopped"; }

private:
    int m_signal;
};

// Writes all of it, as OutputFile::write does, unless a stop is asked for
// (`stopRequest` holds a signal) meanwhile: from then on the file gets only
// what it takes at once, and a reader that takes nothing more, or has gone,
// ends the write with WriteStopped. A reader that has stopped reading must not
// hold a stopped run.
void writeUntilTheReaderStalls(platform::OutputFile& file, const char* data, std::size_t size,
                               const std::atomic<int>& stopRequest);

} // namespace run
