#include "resumecommand.h"

#include "optionnames.h"

#include "combination/lines.h"
#include "platform/pathtext.h"
#include "platform/quotedname.h"

namespace command {

std::string resumeCommand(const run::RunResult& result)
{
    if (result.target.standardOutput)
        return std::string();
    const run::OutputTarget& target = result.target;
    // The options by the names that the option table gives them and parses back.
    std::string options = " " + optionFlag(OutputOption::Resume);
    if (target.format == combination::LineFormat::Plain)
        options += " " + optionFlag(OutputOption::Plain);
    if (target.first != 0)
        options += " " + optionFlag(OutputOption::First) + " " + std::to_string(target.first);
    if (target.last && *target.last != combination::combinationCount(result.length) - 1)
        options += " " + optionFlag(OutputOption::Last) + " " + std::to_string(*target.last);
    if (target.splitSize)
        options += " " + optionFlag(OutputOption::Split) + " " + std::to_string(*target.splitSize);
    const std::string name = platform::quotedPath(target.path);
    // A name that begins with - would be read as an option, quoted or not.
    const std::string endOfOptions = platform::utf8Path(target.path).starts_with('-') ? " --" : "";
    return "kombinace-cli" + options + " " + std::to_string(result.length) + endOfOptions + " " + name;
}

} // namespace command
