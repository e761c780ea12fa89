#include "clifrontend.h"

#include "terminal.h"

#include <utility>

namespace cli {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);

} // namespace

CliFrontEnd::CliFrontEnd(int length, combination::OutputTarget target, bool showProgress)
    : m_length(length)
    , m_target(std::move(target))
    , m_showProgress(showProgress)
{
}

std::optional<combination::OutputTarget> CliFrontEnd::askOutputTarget()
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
    const bool last = index == total;
    const auto now = std::chrono::steady_clock::now();
    if (!last && m_progressShown && now - m_lastProgress < kProgressInterval)
        return;
    m_lastProgress = now;
    m_progressShown = true;
    m_progressLineOpen = !last;
    writeStandardError("\rPoložka " + std::to_string(index) + " z " + std::to_string(total) + (last ? "\n" : ""));
}

void CliFrontEnd::showInformation(const std::string& text)
{
    endProgressLine();
    writeStandardError(text + "\n");
}

void CliFrontEnd::endProgressLine()
{
    if (m_progressLineOpen)
        writeStandardError("\n");
    m_progressLineOpen = false;
}

} // namespace cli
