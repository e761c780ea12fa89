#pragma once

#include "combination/generationrun.h"
#include "combination/progressthrottle.h"

namespace cli {

// The generation run's front end on a terminal: the target comes from the
// arguments, progress goes to standard error as one rewritten line.
class CliFrontEnd : public combination::RunFrontEnd {
public:
    CliFrontEnd(int length, combination::OutputTarget target, bool showProgress);

    std::optional<combination::OutputTarget> askOutputTarget() override;
    int readLength() override;
    void setStartEnabled(bool) override {}
    void reportProgress(std::int64_t index, std::int64_t total) override;
    void showInformation(const std::string& text) override;
    // Ends a progress line left open on the terminal, so that a message starts on its own line.
    void endProgressLine();

private:
    int m_length;
    combination::OutputTarget m_target;
    bool m_showProgress;
    bool m_progressLineOpen = false;
    // A terminal line rewritten four times a second is easy to read.
    combination::ProgressThrottle m_throttle{std::chrono::milliseconds(250)};
};

} // namespace cli
