#pragma once

#include "lineproducer.h"
#include "outputshape.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace combination {

// Lines that lie a multiple of this many lines apart share their lowest eight
// combination characters (256 lines) and their last two digits (100 lines).
inline constexpr std::int64_t kLinesAlike = 6400;

// How an output is cut into blocks: from a starting line on, blocks of the
// same number of lines, a multiple of kLinesAlike (the last one shorter).
struct BlockCut {
    std::int64_t from = 0;
    std::int64_t end = 0;
    std::int64_t lines = kLinesAlike;

    // Blocks of about half a mebibyte.
    static BlockCut of(const OutputShape& shape, std::int64_t from);

    std::int64_t count() const { return (end - from + lines - 1) / lines; }
    std::int64_t firstOf(std::int64_t block) const { return from + block * lines; }
    std::int64_t endOf(std::int64_t block) const { return std::min(end, firstOf(block + 1)); }
    // Room for the bytes of any block.
    std::size_t slotCapacity(const OutputShape& shape) const;
};

// A buffer for the lines of one block, remembering which lines it holds.
// Before the block lie kRoomBefore bytes that nothing makes lines into: the
// writer's room to put bytes it still holds right before it.
class LineSlot {
public:
    static constexpr std::size_t kRoomBefore = 4096;

    explicit LineSlot(std::size_t capacity);

    std::span<char> bytes() const { return {m_bytes, m_size}; }

private:
    friend class BlockMaker;
    std::unique_ptr<char[]> m_buffer;
    char* m_bytes;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    int m_length = 0;
    LineFormat m_format = LineFormat::Numbered;
    std::int64_t m_first = 0;
    std::int64_t m_end = 0;
};

// Makes blocks of lines of one output into slots. A slot that holds lines
// alike (as many or more, a multiple of kLinesAlike lines away, with the same
// count of digits and the same characters above the lowest 24 bits) keeps
// them: only the characters of bits 8 to 23 and the digits but the last two
// are written, two narrow stores a line. Any other slot gets its lines whole.
class BlockMaker {
public:
    explicit BlockMaker(const OutputShape& shape);

    // The lines first to end - 1, whole, in `slot`; valid until the slot is used again.
    std::span<char> make(LineSlot& slot, std::int64_t first, std::int64_t end);

private:
    bool holdsLinesAlike(const LineSlot& slot, std::int64_t first, std::int64_t end) const;
    void patch(char* bytes, std::int64_t first, std::int64_t end) const;

    OutputShape m_shape;
    LineProducer m_producer;
};

} // namespace combination
