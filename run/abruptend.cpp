#include "abruptend.h"

#include "platform/outputfile.h"

#include <string>

namespace run {

namespace {

// The part being written on this thread.
thread_local WritingOfAPart* current = nullptr;

} // namespace

WritingOfAPart::WritingOfAPart(platform::OutputFile& file, const combination::OutputShape& part,
                               std::int64_t outputFirst, std::filesystem::path name)
    : m_file(file)
    , m_part(part)
    , m_outputFirst(outputFirst)
    , m_name(std::move(name))
    , m_outer(current)
{
    current = this;
}

WritingOfAPart::~WritingOfAPart()
{
    current = m_outer;
}

EndedAtOnce WritingOfAPart::endNow()
{
    if (!m_end) {
        // The run is not coming back: no event of the window may run from the write.
        m_file.whileWaitingForTheDisk({});
        const std::uint64_t at = m_file.position();
        std::int64_t end = m_part.lineAt(at);
        if (end < m_part.end && m_part.offsetOf(end) != at) {
            const std::string line = m_part.line(end);
            const auto written = std::size_t(at - m_part.offsetOf(end));
            m_file.write(line.data() + written, line.size() - written);
            ++end;
        }
        m_end = end;
    }
    return {*m_end - m_outputFirst, m_name, m_file.pendingReplacement()};
}

std::optional<EndedAtOnce> endTheWritingNow()
{
    if (!current)
        return std::nullopt;
    return current->endNow();
}

} // namespace run
