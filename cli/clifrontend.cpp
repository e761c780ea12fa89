#include "clifrontend.h"

#include "terminal.h"

#include "texts/runtexts.h"

#include <utility>

namespace cli {

namespace {

// Rewrites the terminal's line with the text, and ends the line after the last one.
void writeProgressLine(const std::string& text, bool last)
{
    std::string line(1, '\r');
    line.append(text).append(last ? "\n" : "");
    writeStandardError(line);
}

} // namespace

CliFrontEnd::CliFrontEnd(int length, run::OutputTarget target, bool showProgress)
    : m_length(length)
    , m_target(std::move(target))
    , m_showProgress(showProgress)
{
}

std::optional<run::OutputTarget> CliFrontEnd::askOutputTarget()
{
    return m_target;
}

int CliFrontEnd::readLength()
{
    return m_length;
}

void CliFrontEnd::reportProgress(std::int64_t index, std::int64_t total)
{
    if (!m_showProgress)
        return;
    if (!m_throttle.shouldShow(index, total))
        return;
    const bool last = index == total;
    m_progressLineOpen = !last;
    writeProgressLine(texts::progressText(index, total), last);
}

void CliFrontEnd::reportProof(std::uint64_t done, std::uint64_t total)
{
    if (!m_showProgress || !m_throttle.shouldShow(std::int64_t(done), std::int64_t(total)))
        return;
    const bool last = done >= total;
    m_progressLineOpen = !last;
    writeProgressLine(texts::proofProgressText(done, total), last);
}

void CliFrontEnd::reportCompletion(run::Completion completion)
{
    endProgressLine();
    writeStandardError(texts::completionText(completion) + "\n");
}

void CliFrontEnd::endProgressLine()
{
    if (m_progressLineOpen)
        writeStandardError("\n");
    m_progressLineOpen = false;
}

} // namespace cli
