#pragma once

#include "lines.h"

#include <cstddef>
#include <cstdint>

namespace combination {

// Writes the lines of a range of indices into a caller's buffer, byte for byte
// what buildLine gives in either format, without building any string.
//
// Lines that share their decimal digits but the last are written from one
// pattern in a register; the last eight combination characters come from a
// table. Its stores are wider than a line, so it needs kOverhang bytes of
// room after the last line it writes (it never stores past the capacity it is
// given).
class LineProducer {
public:
    static constexpr std::size_t kOverhang = 32;

    LineProducer(int length, std::int64_t first, std::int64_t end, LineFormat format = LineFormat::Numbered);

    // Writes whole lines, as many as fit in [out, out + capacity); returns the bytes written.
    std::size_t fill(char* out, std::size_t capacity);

    // Goes on from line `index` up to the same end, or up to `end`, keeping
    // the tables that do not depend on where it is.
    void restartAt(std::int64_t index);
    void restartAt(std::int64_t index, std::int64_t end);

    std::int64_t next() const { return m_next; }
    bool finished() const { return m_next >= m_end; }

    struct alignas(32) Chunk32 {
        unsigned char bytes[32];
    };
    struct alignas(16) Chunk16 {
        unsigned char bytes[16];
    };

private:
    void startGroup(std::int64_t groupStart);
    void nextHundred();
    void nextHigh();
    void setHighPart(std::int64_t index);

    int m_length;
    bool m_plain;
    std::int64_t m_next;
    std::int64_t m_end;

    // Combination characters for the bits above the lowest eight, zero elsewhere.
    Chunk32 m_high;
    // Characters of the lowest eight bits, placed at the end of the combination.
    Chunk32 m_low[256];

    // The separator and the digits of the current group of ten (last digit '0'), then the line's end.
    Chunk16 m_tail;
    // The last digit's increments 0..9, and the tens digit's single increment.
    Chunk16 m_lastDigitAdd[10];
    Chunk16 m_tensAdd;
    int m_digits = 0;
    int m_tensDigit = 0;
    int m_lastDigit = 0;
    std::int64_t m_groupStart = 0;

    friend struct LineProducerKernel;
};

} // namespace combination
