#include "clifrontend.h"

#include "terminal.h"

#include "texts/runtexts.h"

#include <utility>

namespace cli {

namespace {

// Rewrites the terminal's line with the text, blanking what a longer line
// before it left, and ends the line after the last one.
void writeProgressLine(const std::string& text, bool last, std::size_t& previousSize)
{
    std::string line(1, '\r');
    line.append(text);
    if (text.size() < previousSize)
        line.append(previousSize - text.size(), ' ');
    previousSize = last ? 0 : text.size();
    line.append(last ? "\n" : "");
    writeStandardError(line);
}

} // namespace

CliFrontEnd::CliFrontEnd(int length, run::OutputTarget target, bool showProgress)
    : m_length(length)
    , m_target(std::move(target))
    , m_shape(run::shapeOf(m_target, length))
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
    const auto now = run::ProgressThrottle::Clock::now();
    const std::uint64_t written = m_shape.offsetOf(m_shape.first + index);
    if (!m_start)
        m_start.emplace(now, written);
    // The speed since this run's first report, and the time the rest takes at it.
    std::optional<double> bytesPerSecond;
    std::optional<std::int64_t> secondsLeft;
    const double seconds = std::chrono::duration<double>(now - m_start->first).count();
    if (seconds >= 0.2 && written > m_start->second) {
        bytesPerSecond = double(written - m_start->second) / seconds;
        secondsLeft = std::int64_t(double(m_shape.size() - written) / *bytesPerSecond + 0.5);
    }
    writeProgressLine(texts::progressLineText(index, total, bytesPerSecond, last ? std::nullopt : secondsLeft),
                      last, m_lineSize);
}

void CliFrontEnd::reportProof(std::uint64_t done, std::uint64_t total)
{
    if (!m_showProgress || !m_throttle.shouldShow(std::int64_t(done), std::int64_t(total)))
        return;
    const bool last = done >= total;
    m_progressLineOpen = !last;
    writeProgressLine(texts::proofProgressText(done, total), last, m_lineSize);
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
    m_lineSize = 0;
}

} // namespace cli
