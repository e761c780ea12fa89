#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The one line of standard error that a run's progress rewrites. Of the forms
// of a report, fullest first, it shows the first that fits the terminal's
// width (cut to it when none does), so that the line never wraps and every
// update stays on the same screen line.
class ProgressLine {
public:
    // Rewrites the line; `last` ends it after this text.
    void show(const std::vector<std::string>& forms, bool last);
    // Ends a line left open, so that a message starts on its own line.
    void end();

    // The form shown in a terminal of this many columns (none: any width).
    static std::string fitting(const std::vector<std::string>& forms, std::optional<int> columns);

private:
    bool m_open = false;
    // The columns of the line on the terminal now.
    std::size_t m_columns = 0;
};

} // namespace cli
