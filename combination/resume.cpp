/*
 * Finds where an interrupted numbered output can go on, reading only its beginning and its end.
 * The first line must fit the length, and the last whole line must be genuine and end at the exact
 * offset its index implies. A cut line after it is accepted if it begins the next line; anything
 * else throws ResumeRefused.
 */
#include "resume.h"

#include "lineproducer.h"
#include "lines.h"

#include <string>
#include <string_view>

namespace combination {

namespace {

std::string readPart(const OutputFile& file, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    // Shrinks to the count readAt returns, so callers recognise a short file by the size.
    bytes.resize(file.readAt(offset, bytes.data(), size));
    return bytes;
}

bool isBeginningOf(std::string_view part, const std::string& line)
{
    return part.size() <= line.size() && line.compare(0, part.size(), part) == 0;
}

// The index a line names, when it is exactly the line of that index.
std::optional<std::int64_t> indexOfLine(std::string_view line, int length)
{
    const std::size_t prefix = std::size_t(length) + 3;
    // After the combination and " - " come one to ten digits, enough for 4294967295, the last
    // index at length 32.
    if (line.size() <= prefix || line.size() > prefix + 10)
        return std::nullopt;
    std::int64_t index = 0;
    for (char c : line.substr(prefix)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + (c - '0');
    }
    // The range check is needed because buildLine uses only the low bits: at length 8, index 256
    // would rebuild as "llllllll - 256" and match. Rebuilding also rejects leading zeros and a
    // combination that disagrees with its number.
    if (index >= combinationCount(length) || buildLine(index, length) != std::string(line) + "\r\n")
        return std::nullopt;
    return index;
}

} // namespace

ResumePoint findResumePoint(const OutputFile& file, int length)
{
    if (!file.isRegularFile())
        throw ResumeRefused("Dokončit lze jen obyčejný soubor.");
    const std::uint64_t size = file.size();
    const std::int64_t count = combinationCount(length);
    const std::string firstLine = buildLine(0, length);

    const std::string head = readPart(file, 0, firstLine.size());
    if (head.size() < firstLine.size()) {
        if (!isBeginningOf(head, firstLine))
            throw ResumeRefused("Soubor nezačíná prvním řádkem kombinací délky " + std::to_string(length) + ".");
        // An empty file, or one cut inside its first line, starts again from the beginning.
        return {0, 0};
    }
    if (head != firstLine)
        throw ResumeRefused("Soubor nezačíná prvním řádkem kombinací délky " + std::to_string(length) + ".");

    // The last whole line and a cut one after it fit in twice the longest line.
    const std::uint64_t tailSize = 2 * LineProducer::kMaxLineLength + 2;
    const std::uint64_t tailStart = size > tailSize ? size - tailSize : 0;
    const std::string tail = readPart(file, tailStart, std::size_t(size - tailStart));
    const std::size_t lastEnd = tail.rfind("\r\n");
    if (lastEnd == std::string::npos)
        throw ResumeRefused("Konec souboru není řádek kombinací délky " + std::to_string(length) + ".");
    const std::size_t lineEnd = lastEnd + 2;
    // With lastEnd at 0, lastEnd - 1 would wrap round and the search would find the same line end
    // again.
    const std::size_t before = lastEnd == 0 ? std::string::npos : tail.rfind("\r\n", lastEnd - 1);
    // Without an earlier line end, the line's start is known only if the tail begins at the file's
    // start.
    if (before == std::string::npos && tailStart > 0)
        throw ResumeRefused("Konec souboru není řádek kombinací délky " + std::to_string(length) + ".");
    const std::size_t lineStart = before == std::string::npos ? 0 : before + 2;

    const std::string_view lastLine = std::string_view(tail).substr(lineStart, lastEnd - lineStart);
    const std::optional<std::int64_t> index = indexOfLine(lastLine, length);
    const std::uint64_t offset = tailStart + lineEnd;
    if (!index || std::uint64_t(exactSizeBefore(*index + 1, length)) != offset)
        throw ResumeRefused("Poslední celý řádek souboru nepatří na své místo ve výstupu délky "
                            + std::to_string(length) + ".");

    const std::string_view rest = std::string_view(tail).substr(lineEnd);
    const std::int64_t next = *index + 1;
    // After the final line nothing may follow, since there is no next line to be cut.
    if (!rest.empty() && (next == count || !isBeginningOf(rest, buildLine(next, length))))
        throw ResumeRefused("Za posledním celým řádkem souboru je cizí text.");
    // The offset lies before any cut line, so writing from there produces that line whole. A
    // complete file gives next equal to count.
    return {next, offset};
}

} // namespace combination
