#pragma once

#include "combination/lineblocks.h"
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

// The lines of an output from a line on, in blocks of whole lines (as
// combination::BlockCut cuts them), each exactly the output's bytes there
// whichever thread made it. Each thread makes its blocks into slots of its
// own, so that a slot stays in the cache of the processor that refills it.
class OutputBlocks {
public:
    OutputBlocks(const combination::OutputShape& shape, std::int64_t from, LineMaking making);
    ~OutputBlocks();
    OutputBlocks(const OutputBlocks&) = delete;
    OutputBlocks& operator=(const OutputBlocks&) = delete;

    // The next block, valid until the next call; empty after the last one.
    // The combination::LineSlot::kRoomBefore bytes before it are the caller's
    // until then too.
    std::span<char> next();
    // The line after the block last returned (`from` before the first).
    std::int64_t endLine() const { return m_endLine; }

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
    std::thread m_worker;
    std::int64_t m_endLine;
};

} // namespace run
