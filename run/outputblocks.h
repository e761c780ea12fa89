#pragma once

#include "combination/outputshape.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

namespace run {

// Where the lines of a run, a check or a proof are made.
enum class LineMaking {
    // On the thread that writes or reads them: the windows' way, and the only
    // one on a single processor.
    ThisThread,
    // On a second thread too, a few blocks ahead of the one that writes or
    // reads them; where that one waits for nothing, it makes blocks as well.
    SecondThread,
};

// A second thread where this process may use a second processor.
LineMaking lineMakingForThisProcess();

// The bytes of an output from an offset on, block after block of kSize bytes
// (the last one shorter), each exactly the output's bytes there whichever
// thread made it.
class OutputBlocks {
public:
    static constexpr std::size_t kSize = std::size_t{1} << 20;

    OutputBlocks(const combination::OutputShape& shape, std::uint64_t from, LineMaking making);
    ~OutputBlocks();
    OutputBlocks(const OutputBlocks&) = delete;
    OutputBlocks& operator=(const OutputBlocks&) = delete;

    // The next block, valid until the next call; empty after the last one.
    std::span<const char> next();
    // The offset just past the block last returned (`from` before the first).
    std::uint64_t end() const { return m_end; }

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    std::thread m_worker;
    std::uint64_t m_end;
};

} // namespace run
