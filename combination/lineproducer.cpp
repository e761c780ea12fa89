#include "lineproducer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace combination {

namespace {

constexpr int kSeparatorSize = int(line::kSeparator.size());

using Vec32 = unsigned char __attribute__((vector_size(32)));
using Vec16 = unsigned char __attribute__((vector_size(16)));

inline Vec32 load32(const void* from)
{
    Vec32 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline Vec16 load16(const void* from)
{
    Vec16 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline void store(void* to, const Vec32& v)
{
    std::memcpy(to, &v, sizeof v);
}

inline void store(void* to, const Vec16& v)
{
    std::memcpy(to, &v, sizeof v);
}

} // namespace

LineProducer::LineProducer(int length, std::int64_t first, std::int64_t end, LineFormat format)
    : m_length(length)
    , m_plain(format == LineFormat::Plain)
    , m_next(first)
    , m_end(end)
{
    for (int j = 0; j < 256; ++j) {
        std::memset(m_low[j].bytes, 0, sizeof m_low[j].bytes);
        for (int bit = 7; bit >= 0; --bit)
            m_low[j].bytes[length - 1 - bit] = ((j >> bit) & 1) ? line::kOne : line::kZero;
    }
    restartAt(first);
}

void LineProducer::restartAt(std::int64_t index, std::int64_t end)
{
    m_end = end;
    restartAt(index);
}

void LineProducer::restartAt(std::int64_t index)
{
    m_next = index;
    setHighPart(index);
    m_lastDigit = static_cast<int>(index % 10);
    if (!m_plain) {
        startGroup(index - index % 10);
        return;
    }
    // Plain lines end right after the combination; nothing in the tail changes.
    std::memset(m_tail.bytes, 0, sizeof m_tail.bytes);
    std::memcpy(m_tail.bytes, line::kPlainEnd.data(), line::kPlainEnd.size());
    for (Chunk16& add : m_lastDigitAdd)
        std::memset(add.bytes, 0, sizeof add.bytes);
    std::memset(m_tensAdd.bytes, 0, sizeof m_tensAdd.bytes);
    m_digits = 0;
}

void LineProducer::setHighPart(std::int64_t index)
{
    std::memset(m_high.bytes, 0, sizeof m_high.bytes);
    for (int position = 0; position < m_length - 8; ++position) {
        const int bit = m_length - 1 - position;
        m_high.bytes[position] = ((index >> bit) & 1) ? line::kOne : line::kZero;
    }
}

void LineProducer::startGroup(std::int64_t groupStart)
{
    m_groupStart = groupStart;
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, groupStart);
    m_digits = static_cast<int>(result.ptr - digits);

    // The separator, the longest index and the line's end are one chunk of the tail.
    static_assert(line::kSeparator.size() + line::kMaxIndexDigits + line::kNumberedEnd.size() <= sizeof m_tail.bytes);
    std::memset(m_tail.bytes, 0, sizeof m_tail.bytes);
    std::memcpy(m_tail.bytes, line::kSeparator.data(), kSeparatorSize);
    std::memcpy(m_tail.bytes + kSeparatorSize, digits, static_cast<std::size_t>(m_digits));
    std::memcpy(m_tail.bytes + kSeparatorSize + m_digits, line::kNumberedEnd.data(), line::kNumberedEnd.size());

    const int lastPosition = kSeparatorSize + m_digits - 1;
    for (int d = 0; d < 10; ++d) {
        std::memset(m_lastDigitAdd[d].bytes, 0, sizeof m_lastDigitAdd[d].bytes);
        m_lastDigitAdd[d].bytes[lastPosition] = static_cast<unsigned char>(d);
    }
    std::memset(m_tensAdd.bytes, 0, sizeof m_tensAdd.bytes);
    if (m_digits >= 2) {
        m_tensAdd.bytes[lastPosition - 1] = 1;
        m_tensDigit = digits[m_digits - 2] - '0';
    } else {
        // A one-digit number has no tens digit to step: the next group starts afresh.
        m_tensDigit = 9;
    }
}

void LineProducer::nextHigh()
{
    // The bits above the lowest eight count up by one: the 'I's at their end
    // become 'l' and the 'l' before them 'I', as a binary carry.
    for (int position = m_length - 9; position >= 0; --position) {
        if (m_high.bytes[position] == line::kZero) {
            m_high.bytes[position] = line::kOne;
            return;
        }
        m_high.bytes[position] = line::kZero;
    }
}

void LineProducer::nextHundred()
{
    // The tens digit was 9: it becomes 0 and carries into the digits before
    // it; only a number that gains a digit needs its tail made anew.
    m_groupStart += 10;
    m_tensDigit = 0;
    for (int position = kSeparatorSize + m_digits - 2; position >= kSeparatorSize; --position) {
        if (m_tail.bytes[position] != '9') {
            for (int zero = position + 1; zero <= kSeparatorSize + m_digits - 2; ++zero)
                m_tail.bytes[zero] = '0';
            ++m_tail.bytes[position];
            return;
        }
    }
    startGroup(m_groupStart);
}

// The loop lives outside the class so that it can be compiled for several
// instruction sets and picked at load time where the platform allows it.
struct LineProducerKernel {
// The load-time choice (an ifunc) runs before any sanitizer's runtime is ready.
#if defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    __attribute__((target_clones("avx2", "default")))
#endif
    static std::size_t fill(LineProducer& self, char* out, std::size_t capacity)
    {
        const int length = self.m_length;
        const std::size_t reach = std::max<std::size_t>(32, static_cast<std::size_t>(length) + 16);
        char* p = out;
        char* const limit = out + capacity;

        Vec32 high = load32(self.m_high.bytes);
        Vec16 tail = load16(self.m_tail.bytes);
        const LineFormat format = self.m_plain ? LineFormat::Plain : LineFormat::Numbered;
        std::size_t lineLength = static_cast<std::size_t>(line::size(length, self.m_digits, format));
        auto linesThatFit = [&]() -> std::int64_t {
            const auto room = static_cast<std::size_t>(limit - p);
            return room < reach ? 0 : static_cast<std::int64_t>((room - reach) / lineLength + 1);
        };
        std::int64_t fit = linesThatFit();
        std::int64_t next = self.m_next;
        int lastDigit = self.m_lastDigit;

        while (next < self.m_end && fit > 0) {
            const int low = static_cast<int>(next & 255);
            std::int64_t run = std::min<std::int64_t>({10 - lastDigit, 256 - low, self.m_end - next, fit});
            const LineProducer::Chunk32* lowChunk = &self.m_low[low];
            const LineProducer::Chunk16* add = &self.m_lastDigitAdd[lastDigit];
            if (run == 10) {
                // The usual case, a whole group of ten: a loop of known length that
                // the compiler lays out flat, without a branch to mispredict at its end.
#pragma GCC unroll 10
                for (int k = 0; k < 10; ++k) {
                    store(p + std::size_t(k) * lineLength, high | load32(lowChunk[k].bytes));
                    store(p + std::size_t(k) * lineLength + length, tail + load16(add[k].bytes));
                }
                p += 10 * lineLength;
            } else {
                for (std::int64_t k = 0; k < run; ++k) {
                    store(p, high | load32(lowChunk[k].bytes));
                    store(p + length, tail + load16(add[k].bytes));
                    p += lineLength;
                }
            }
            next += run;
            fit -= run;
            lastDigit += static_cast<int>(run);

            if (lastDigit == 10) {
                lastDigit = 0;
                if (self.m_plain) {
                    // No number to count.
                } else if (self.m_tensDigit < 9) {
                    ++self.m_tensDigit;
                    tail += load16(self.m_tensAdd.bytes);
                    self.m_groupStart += 10;
                } else {
                    const int digitsBefore = self.m_digits;
                    store(self.m_tail.bytes, tail);
                    self.nextHundred();
                    tail = load16(self.m_tail.bytes);
                    if (self.m_digits != digitsBefore) {
                        lineLength = static_cast<std::size_t>(line::size(length, self.m_digits, format));
                        fit = linesThatFit();
                    }
                }
            }
            if ((next & 255) == 0 && next < self.m_end) {
                self.nextHigh();
                high = load32(self.m_high.bytes);
            }
        }

        store(self.m_tail.bytes, tail);
        self.m_next = next;
        self.m_lastDigit = lastDigit;
        return static_cast<std::size_t>(p - out);
    }
};

std::size_t LineProducer::fill(char* out, std::size_t capacity)
{
    return LineProducerKernel::fill(*this, out, capacity);
}

} // namespace combination
