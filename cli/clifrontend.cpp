/*
 * Shows a generation run on the terminal: the run calls the report methods, and these write to one
 * rewritten progress line or print whole messages to standard error. A message first ends the open
 * progress line, so it starts on a line of its own. Progress, proof and disk wait share that line
 * and one throttle, which limits how often it is redrawn. Without showProgress those three stay
 * silent, while the messages still appear.
 */
#include "clifrontend.h"

#include "terminal.h"

#include "texts/runtexts.h"

#include <chrono>
#include <thread>
#include <utility>

namespace cli {

// The shape is made from m_target, since the parameter has been moved from by then. This relies on
// m_target being declared before m_shape.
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
    // Progress means the wait for the disk is over. Cleared before the throttle can return, so the
    // next wait counts from zero even if this report is not shown.
    m_syncingSince.reset();
    if (!m_throttle.shouldShow(index, total))
        return;
    const bool last = index == total;
    const auto now = run::ProgressThrottle::Clock::now();
    const std::uint64_t written = m_shape.offsetOf(m_shape.first + index);
    if (!m_start)
        m_start.emplace(now, written);
    // The speed since this run's first report, and the time the rest takes at it.
    std::optional<double> bytesPerSecond;
    std::optional<std::int64_t> secondsLeft;
    const double seconds = std::chrono::duration<double>(now - m_start->first).count();
    // Too short a time gives a wild speed, and no new bytes would mean dividing by zero below;
    // until then no speed or time left is shown.
    if (seconds >= 0.2 && written > m_start->second) {
        bytesPerSecond = double(written - m_start->second) / seconds;
        // Adding 0.5 before the cut to whole seconds rounds, so 2.6 becomes 3.
        secondsLeft = std::int64_t(double(m_shape.size() - written) / *bytesPerSecond + 0.5);
    }
    m_line.show(texts::progressLineTexts(index, total, bytesPerSecond, last ? std::nullopt : secondsLeft), last);
}

void CliFrontEnd::reportProof(std::uint64_t done, std::uint64_t total)
{
    if (!m_showProgress || !m_throttle.shouldShow(std::int64_t(done), std::int64_t(total)))
        return;
    m_line.show({texts::proofProgressText(done, total)}, done >= total);
}

void CliFrontEnd::reportWrittenInPlace(const std::filesystem::path& file, platform::InPlaceReason why)
{
    endProgressLine();
    writeStandardError("kombinace-cli: " + texts::writtenInPlaceText(file, why) + "\n");
}

void CliFrontEnd::reportOtherNamesKept(const std::filesystem::path& file, std::uint64_t otherNames)
{
    endProgressLine();
    writeStandardError("kombinace-cli: " + texts::otherNamesKeptText(file, otherNames) + "\n");
}

void CliFrontEnd::reportLeftAlone(const platform::ForeignReplacement& found)
{
    endProgressLine();
    writeStandardError("kombinace-cli: " + texts::leftAloneText(found) + "\n");
}

void CliFrontEnd::reportLeftoversRemoved(const std::vector<std::filesystem::path>& removed)
{
    endProgressLine();
    writeStandardError("kombinace-cli: " + texts::leftoversRemovedText(removed) + "\n");
}

void CliFrontEnd::reportOldFilesRemoved(const std::filesystem::path& file, const std::vector<std::filesystem::path>& removed)
{
    endProgressLine();
    writeStandardError("kombinace-cli: " + texts::oldFilesRemovedText(file, removed) + "\n");
}

bool CliFrontEnd::tryReplacingAgain(const std::filesystem::path& file)
{
    // A program that holds a file for a moment (a preview, a virus scanner)
    // lets it go within a few seconds; one the user has it open in does not.
    constexpr int kRetries = 20;
    constexpr auto kWait = std::chrono::milliseconds(250);
    // Announced once, before the first wait. The count is not reset, so the whole run shares 20
    // waits of 250 ms, 5 seconds in all.
    if (m_replacingRetries == 0) {
        endProgressLine();
        writeStandardError("kombinace-cli: " + texts::openInAnotherProgramText(file, kRetries * kWait) + "\n");
    }
    if (m_replacingRetries >= kRetries)
        return false;
    ++m_replacingRetries;
    std::this_thread::sleep_for(kWait);
    return true;
}

void CliFrontEnd::reportSyncing(std::int64_t, std::int64_t)
{
    // The first report of the wait is shown however recently the last position was.
    if (!m_showProgress)
        return;
    const auto now = run::ProgressThrottle::Clock::now();
    if (!m_syncingSince) {
        m_syncingSince = now;
        m_throttle.restart();
    }
    // The position stays at 0 of 1, short of the end, so only the elapsed time decides about
    // redrawing.
    if (!m_throttle.shouldShow(0, 1, now))
        return;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - *m_syncingSince).count();
    m_line.show({texts::syncingText() + " " + std::to_string(waited) + " s", texts::syncingText()}, false);
}

void CliFrontEnd::reportCompletion(run::Completion completion)
{
    endProgressLine();
    writeStandardError(texts::completionText(completion) + "\n");
}

void CliFrontEnd::endProgressLine()
{
    m_line.end();
}

} // namespace cli
