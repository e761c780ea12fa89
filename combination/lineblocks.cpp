#include "lineblocks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

namespace combination {

namespace {

// About what a block holds. Larger blocks mean fewer hand-offs between the
// threads and fewer calls to write them; on a processor with 1 MiB of
// second-level cache each, blocks of about half of it were the quickest
// (docs/performance.md).
constexpr std::size_t kBlockBytes = std::size_t{640} << 10;

// Below this length the characters of bits 8 to 23 are not all there; such
// outputs are small and get every block whole.
constexpr int kPatchedLength = 24;

using Bytes16 = unsigned long long __attribute__((vector_size(16)));

// The characters of the eight bits of each byte, most significant first, as
// they lie in memory when loaded as one word.
constexpr std::array<std::uint64_t, 256> byteCharacters()
{
    std::array<std::uint64_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int k = 0; k < 8; ++k) {
            const auto character = std::uint64_t(std::uint8_t(((byte >> (7 - k)) & 1) ? line::kOne : line::kZero));
            const int shift = std::endian::native == std::endian::little ? 8 * k : 8 * (7 - k);
            table[std::size_t(byte)] |= character << shift;
        }
    }
    return table;
}
constexpr std::array<std::uint64_t, 256> kByteCharacters = byteCharacters();

template <typename T>
inline void storeAt(char* to, const T& value)
{
    std::memcpy(to, &value, sizeof value);
}

int indexDigits(std::int64_t index)
{
    return decimalDigits(std::max<std::int64_t>(index, 0));
}

std::size_t longestLine(const OutputShape& shape)
{
    return std::size_t(line::size(shape.length, indexDigits(shape.end - 1), shape.format));
}

} // namespace

BlockCut BlockCut::of(const OutputShape& shape, std::int64_t from)
{
    const std::int64_t multiple =
        std::max<std::int64_t>(1, std::int64_t(kBlockBytes / (longestLine(shape) * kLinesAlike)));
    return {from, shape.end, multiple * kLinesAlike};
}

std::size_t BlockCut::slotCapacity(const OutputShape& shape) const
{
    return std::size_t(std::min(lines, std::max<std::int64_t>(end - from, 0))) * longestLine(shape)
        + LineProducer::kOverhang;
}

LineSlot::LineSlot(std::size_t capacity)
    : m_buffer(new char[kRoomBefore + capacity])
    , m_bytes(m_buffer.get() + kRoomBefore)
    , m_capacity(capacity)
{
}

BlockMaker::BlockMaker(const OutputShape& shape)
    : m_shape(shape)
    , m_producer(shape.length, shape.first, shape.end, shape.format)
{
}

bool BlockMaker::holdsLinesAlike(const LineSlot& slot, std::int64_t first, std::int64_t end) const
{
    if (m_shape.length < kPatchedLength || slot.m_length != m_shape.length || slot.m_format != m_shape.format
        || slot.m_end <= slot.m_first || end - first > slot.m_end - slot.m_first
        || (first - slot.m_first) % kLinesAlike != 0)
        return false;
    const int digits = indexDigits(first);
    if (m_shape.format == LineFormat::Numbered && digits < 3)
        return false;
    for (const std::int64_t index : {end - 1, slot.m_first, slot.m_end - 1}) {
        if (indexDigits(index) != digits || (index >> 24) != (first >> 24))
            return false;
    }
    return (end - 1) >> 24 == first >> 24;
}

namespace {

// The patching loop for one shape of line: runs of lines whose bits 8 to 23
// stay (up to 256 lines) and whose digits but the last two stay (up to 100).
struct Patch {
    const std::uint64_t* byteCharacters;
    std::size_t lineLength;
    std::size_t highAt;

    Bytes16 highCharacters(std::int64_t index) const
    {
        return Bytes16{byteCharacters[(index >> 16) & 255], byteCharacters[(index >> 8) & 255]};
    }

    void plain(char* line, std::int64_t first, std::int64_t end) const
    {
        char* high = line + highAt;
        for (std::int64_t index = first; index < end;) {
            const std::int64_t run = std::min<std::int64_t>(256 - (index & 255), end - index);
            const Bytes16 characters = highCharacters(index);
#pragma GCC unroll 4
            for (std::int64_t k = 0; k < run; ++k) {
                storeAt(high, characters);
                high += lineLength;
            }
            index += run;
        }
    }

    // The digits but the last two, with the separator's bytes before them
    // that the window covers, in a window of Word's size ending at the last of them.
    template <typename Word>
    void numbered(char* line, std::int64_t first, std::int64_t end, std::size_t windowAt) const
    {
        constexpr int kWidth = int(sizeof(Word));
        char window[kWidth];
        std::string text(line::kSeparator);
        text += std::to_string(first / 100);
        std::memcpy(window, text.data() + text.size() - kWidth, kWidth);
        Word digits;
        std::memcpy(&digits, window, sizeof digits);

        // One pointer for both stores: each line costs two stores and an addition.
        char* high = line + highAt;
        const std::ptrdiff_t fromHighToWindow = std::ptrdiff_t(windowAt) - std::ptrdiff_t(highAt);
        std::int64_t untilHigh = 256 - (first & 255);
        std::int64_t untilHundred = 100 - first % 100;
        Bytes16 characters = highCharacters(first);
        for (std::int64_t index = first; index < end;) {
            const std::int64_t run = std::min({untilHigh, untilHundred, end - index});
#pragma GCC unroll 4
            for (std::int64_t k = 0; k < run; ++k) {
                storeAt(high, characters);
                storeAt(high + fromHighToWindow, digits);
                high += lineLength;
            }
            index += run;
            untilHigh -= run;
            untilHundred -= run;
            if (index == end)
                break;
            if (untilHigh == 0) {
                untilHigh = 256;
                characters = highCharacters(index);
            }
            if (untilHundred == 0) {
                // The count of digits stays within the block: the carry ends inside the window.
                untilHundred = 100;
                int j = kWidth - 1;
                for (; window[j] == '9'; --j)
                    window[j] = '0';
                ++window[j];
                std::memcpy(&digits, window, sizeof digits);
            }
        }
    }
};

} // namespace

void BlockMaker::patch(char* bytes, std::int64_t first, std::int64_t end) const
{
    const int digits = indexDigits(first);
    const Patch patch{kByteCharacters.data(), std::size_t(line::size(m_shape.length, digits, m_shape.format)),
                      std::size_t(m_shape.length - kPatchedLength)};
    if (m_shape.format == LineFormat::Plain)
        patch.plain(bytes, first, end);
    else if (digits >= 7)
        patch.numbered<std::uint64_t>(bytes, first, end, std::size_t(m_shape.length + digits - 7));
    else
        patch.numbered<std::uint32_t>(bytes, first, end, std::size_t(m_shape.length + digits - 3));
}

std::span<char> BlockMaker::make(LineSlot& slot, std::int64_t first, std::int64_t end)
{
    if (holdsLinesAlike(slot, first, end)) {
        patch(slot.m_bytes, first, end);
        slot.m_size = std::size_t(end - first) * std::size_t(line::size(m_shape.length, indexDigits(first), m_shape.format));
    } else {
        m_producer.restartAt(first, end);
        std::size_t used = 0;
        while (!m_producer.finished()) {
            const std::size_t written = m_producer.fill(slot.m_bytes + used, slot.m_capacity - used);
            if (written == 0)
                throw std::logic_error("a slot too small for its block");
            used += written;
        }
        slot.m_size = used;
    }
    slot.m_length = m_shape.length;
    slot.m_format = m_shape.format;
    slot.m_first = first;
    slot.m_end = end;
    return slot.bytes();
}

} // namespace combination
