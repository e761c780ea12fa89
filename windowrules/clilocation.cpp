/*
 * Looks on the disk for the command-line program near a window's executable and hands the result,
 * even an empty path, to the command module.
 */
#include "clilocation.h"

#include "command/resumecommand.h"
#include "platform/programlocation.h"

#include <system_error>

namespace windowrules {

std::filesystem::path cliBesideWindow(const std::filesystem::path& window)
{
    if (window.empty())
        return {};
    const std::filesystem::path folder = window.parent_path();
    // For /b/gui/window these are in /b/gui, then in /b/cli; the first regular file wins.
    for (const std::filesystem::path& candidate :
         {folder / platform::cliFileName(), folder.parent_path() / "cli" / platform::cliFileName()}) {
        // With an error code, a failed lookup counts as no file instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

void nameTheCliInCommands()
{
    command::setCliProgram(cliBesideWindow(platform::ownExecutable()));
}

} // namespace windowrules
