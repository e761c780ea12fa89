#pragma once

#include "progressline.h"

#include "run/generationrun.h"
#include "run/progressthrottle.h"

#include "combination/outputshape.h"

#include <optional>
#include <utility>

namespace cli {

// The generation run's front end on a terminal: the target comes from the
// arguments, progress goes to standard error as one rewritten line.
class CliFrontEnd : public run::RunFrontEnd {
public:
    CliFrontEnd(int length, run::OutputTarget target, bool showProgress);

    std::optional<run::OutputTarget> askOutputTarget() override;
    int readLength() override;
    void setStartEnabled(bool) override {}
    void reportProgress(std::int64_t index, std::int64_t total) override;
    void reportCompletion(run::Completion completion) override;
    void reportProof(std::uint64_t done, std::uint64_t total) override;
    void reportSyncing(std::int64_t index, std::int64_t total) override;
    void reportWrittenInPlace(const std::filesystem::path& file, platform::InPlaceReason why) override;
    void reportOtherNamesKept(const std::filesystem::path& file, std::uint64_t otherNames) override;
    void reportLeftAlone(const platform::ForeignReplacement& found) override;
    void reportLeftoversRemoved(const std::vector<std::filesystem::path>& removed) override;
    bool tryReplacingAgain(const std::filesystem::path& file) override;
    void reportOldFilesRemoved(const std::filesystem::path& file, const std::vector<std::filesystem::path>& removed) override;
    // Ends a progress line left open on the terminal, so that a message starts on its own line.
    void endProgressLine();

private:
    int m_length;
    run::OutputTarget m_target;
    combination::OutputShape m_shape;
    // The first progress report of this run, which the speed is measured from.
    std::optional<std::pair<run::ProgressThrottle::Clock::time_point, std::uint64_t>> m_start;
    bool m_showProgress;
    ProgressLine m_line;
    // When the wait for the disk began, while it lasts.
    std::optional<run::ProgressThrottle::Clock::time_point> m_syncingSince;
    // How often the end has looked again at an old file that another program holds open.
    int m_replacingRetries = 0;
    // A terminal line rewritten four times a second is easy to read.
    run::ProgressThrottle m_throttle{std::chrono::milliseconds(250)};
};

} // namespace cli
