#include "clifrontend.h"

#include "terminal.h"

#include <utility>

namespace cli {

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
    if (!m_throttle.shouldShow(index, total))
        return;
    const bool last = index == total;
    m_progressLineOpen = !last;
    writeStandardError("\r" + combination::progressText(index, total) + (last ? "\n" : ""));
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
