#include "resumepoint.h"

#include "combination/lines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace run {

using combination::LineFormat;
using combination::OutputShape;
using platform::OutputFile;

namespace {

std::string readPart(platform::FileReader& file, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    bytes.resize(file.readAt(offset, bytes.data(), size));
    return bytes;
}

bool isBeginningOf(std::string_view part, const std::string& line)
{
    return part.size() <= line.size() && line.compare(0, part.size(), part) == 0;
}

// The index of a line, its line end included, when it is exactly the line of
// that index in the output's range.
std::optional<std::int64_t> indexOfLine(std::string_view line, const OutputShape& shape)
{
    const std::optional<std::int64_t> index = combination::indexOfLineAtStart(line, shape.length, shape.format);
    if (!index || *index < shape.first || *index >= shape.end || shape.line(*index).size() != line.size())
        return std::nullopt;
    return index;
}

// The file's length without the zero bytes at its end.
std::uint64_t endOfContent(const OutputFile& opened, platform::FileReader& file)
{
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string block;
    for (std::uint64_t end = opened.size(); end > 0;) {
        const std::uint64_t start = end > kBlock ? end - kBlock : 0;
        block = readPart(file, start, std::size_t(end - start));
        const std::size_t last = block.find_last_not_of('\0');
        if (last != std::string::npos)
            return start + last + 1;
        end = start;
    }
    return 0;
}

// What a power cut loses of a write that was not yet synced: whole blocks of
// the file system, or of a block being written, the disk's sectors that had
// not reached it; zero bytes where the output's bytes were written.
constexpr std::uint64_t kLostSector = 512;

bool allZero(platform::FileReader& file, std::uint64_t from, std::uint64_t to)
{
    return readPart(file, from, std::size_t(to - from)).find_first_not_of('\0') == std::string::npos;
}

// Whether every block from `from` on up to `size` is either zeros or the
// output's own bytes there, and at least one is the output's. Read a
// megabyte at a time beside the output's bytes of the same range; holes are skipped.
bool restIsTheOutputOrLost(platform::FileReader& file, const OutputShape& shape, std::uint64_t from, std::uint64_t size)
{
    constexpr std::uint64_t kRead = std::uint64_t{1} << 20;
    bool some = false;
    for (std::uint64_t start = from; start < size; start += kRead) {
        start = std::max(start, file.dataFrom(start) / kLostSector * kLostSector);
        if (start >= size)
            break;
        const std::string bytes = readPart(file, start, std::size_t(std::min(kRead, size - start)));
        if (bytes.find_first_not_of('\0') == std::string::npos)
            continue;
        std::string expected;
        std::int64_t index = shape.lineAt(start);
        const std::uint64_t skip = start - shape.offsetOf(index);
        for (; index < shape.end && shape.offsetOf(index) < start + bytes.size(); ++index)
            expected += shape.line(index);
        for (std::size_t block = 0; block < bytes.size(); block += kLostSector) {
            const std::size_t length = std::min<std::size_t>(kLostSector, bytes.size() - block);
            if (bytes.find_first_not_of('\0', block) >= block + length)
                continue;
            if (expected.size() < skip + block + length || expected.compare(skip + block, length, bytes, block, length) != 0)
                return false;
            some = true;
        }
    }
    return some;
}

// Where a file goes on that a power cut left with zeros among the output's
// bytes, where writes that were not yet synced were lost while later ones,
// and the file's length, were kept: at the line that holds the first byte
// lost. A file system loses whole sectors: the loss runs from there to the
// end of its sector, and every later sector is zeros or the output's own
// bytes in their place. Nothing otherwise.
// `firstDifference` is where the file was found to leave the output already, if it was.
std::optional<ResumePoint> pointBeforeLostBlocks(const OutputFile& opened, const OutputShape& shape,
                                                 const ComparisonProgress& progress, LineMaking making,
                                                 std::optional<std::uint64_t> firstDifference)
{
    platform::FileReader file(opened);
    const std::uint64_t size = endOfContent(opened, file);
    if (size > shape.size())
        return std::nullopt;
    if (!firstDifference) {
        const Agreement agreement = compareWithOutput(file, shape, progress, making);
        if (!agreement.differs)
            return std::nullopt;
        firstDifference = agreement.same;
    }
    const std::uint64_t lost = *firstDifference;
    const std::uint64_t blockEnd = std::min(size, (lost / kLostSector + 1) * kLostSector);
    if (!allZero(file, lost, blockEnd) || !restIsTheOutputOrLost(file, shape, blockEnd, size))
        return std::nullopt;
    const std::int64_t next = shape.lineAt(lost);
    return ResumePoint{next, shape.offsetOf(next)};
}

} // namespace

ResumeRefused::ResumeRefused(Facts facts)
    : std::runtime_error("resume refused")
    , m_facts(std::move(facts))
{
}

namespace {

ResumePoint pointAfterWholeLines(const OutputFile& opened, const OutputShape& shape, const ComparisonProgress& progress,
                                 LineMaking making)
{
    platform::FileReader file(opened);
    const std::uint64_t size = endOfContent(opened, file);
    const std::string firstLine = shape.line(shape.first);
    const std::string_view lineEnd = combination::line::end(shape.format);

    const std::string head = readPart(file, 0, std::size_t(std::min<std::uint64_t>(firstLine.size(), size)));
    if (head.size() < firstLine.size()) {
        if (!isBeginningOf(head, firstLine))
            throw ResumeRefused({ResumeRefused::Reason::WrongBeginning, shape.length});
        return {shape.first, 0};
    }
    if (head != firstLine)
        throw ResumeRefused({ResumeRefused::Reason::WrongBeginning, shape.length});

    // The last whole line and a cut one after it fit in twice the longest line.
    const std::uint64_t tailSize = 2 * combination::kMaxLineLength + 2;
    const std::uint64_t tailStart = size > tailSize ? size - tailSize : 0;
    const std::string tail = readPart(file, tailStart, std::size_t(size - tailStart));
    const std::size_t lastEnd = tail.rfind(lineEnd);
    const std::size_t before = lastEnd == 0 || lastEnd == std::string::npos ? std::string::npos
                                                                            : tail.rfind(lineEnd, lastEnd - 1);
    if (lastEnd == std::string::npos || (before == std::string::npos && tailStart > 0))
        throw ResumeRefused({ResumeRefused::Reason::EndIsNoLine, shape.length});
    const std::size_t lineStart = before == std::string::npos ? 0 : before + lineEnd.size();

    const std::string_view lastLine = std::string_view(tail).substr(lineStart, lastEnd + lineEnd.size() - lineStart);
    const std::optional<std::int64_t> index = indexOfLine(lastLine, shape);
    const std::uint64_t offset = tailStart + lastEnd + lineEnd.size();
    if (!index || shape.offsetOf(*index + 1) != offset)
        throw ResumeRefused({ResumeRefused::Reason::LastLineMisplaced, shape.length});

    const std::string_view rest = std::string_view(tail).substr(offset - tailStart);
    const std::int64_t next = *index + 1;
    if (!rest.empty() && (next == shape.end || !isBeginningOf(rest, shape.line(next))))
        throw ResumeRefused({ResumeRefused::Reason::ForeignTextAfterLastLine, shape.length});

    OutputShape kept = shape;
    kept.end = next;
    const Agreement agreement = compareWithOutput(file, kept, progress, making);
    if (agreement.differs || agreement.same != offset)
        throw ResumeRefused({.reason = ResumeRefused::Reason::LineDiffers,
                             .length = shape.length,
                             .line = shape.lineAt(agreement.same),
                             .byte = agreement.same});
    return {next, offset};
}

} // namespace

ResumePoint findResumePoint(const OutputFile& opened, const OutputShape& shape, const ComparisonProgress& progress,
                            LineMaking making)
{
    if (!opened.isRegularFile())
        throw ResumeRefused({ResumeRefused::Reason::NotARegularFile, shape.length});
    try {
        return pointAfterWholeLines(opened, shape, progress, making);
    } catch (const ResumeRefused& refused) {
        // A line that differs was found by reading the whole file up to it: it is not read again.
        const std::optional<std::uint64_t> differs = refused.facts().reason == ResumeRefused::Reason::LineDiffers
                                                         ? std::optional(refused.facts().byte)
                                                         : std::nullopt;
        if (const std::optional<ResumePoint> point = pointBeforeLostBlocks(opened, shape, progress, making, differs))
            return *point;
        throw;
    }
}

std::string inPlaceMarkOf(const OutputShape& shape)
{
    return "kombinace " + std::to_string(shape.length) + (shape.format == combination::LineFormat::Plain ? " plain" : " numbered")
        + " " + std::to_string(shape.first) + "-" + std::to_string(shape.end);
}

ResumePoint pointAfterWrittenInPlace(const OutputFile& opened, const OutputShape& shape, const ComparisonProgress& progress,
                                     LineMaking making)
{
    platform::FileReader file(opened);
    const Agreement agreement = compareWithOutput(file, shape, progress, making);
    const std::int64_t next = shape.lineAt(std::min(agreement.same, shape.size()));
    return ResumePoint{next, shape.offsetOf(next)};
}

} // namespace run
