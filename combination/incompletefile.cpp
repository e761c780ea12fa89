/*
 * Words the message for a run that stopped short: the lines written out of the total, and a
 * command that repeats the run's options with --resume. Standard output gets an empty command.
 */
#include "incompletefile.h"

#include "quotedname.h"

namespace combination {

IncompleteFileText describeIncompleteFile(const RunResult& result)
{
    const std::string lines = std::to_string(result.lines) + " z " + std::to_string(result.count);
    if (result.target.standardOutput)
        return {"Výstup není úplný (řádků: " + lines + ").", std::string()};
    const OutputTarget& target = result.target;
    std::string options = " --resume";
    if (target.format == LineFormat::Plain)
        options += " --plain";
    if (target.first != 0)
        options += " --first " + std::to_string(target.first);
    // The last index is inclusive and counts from 0, so count - 1 is the natural end and needs no
    // option.
    if (target.last && *target.last != combinationCount(result.length) - 1)
        options += " --last " + std::to_string(*target.last);
    if (target.splitSize)
        options += " --split " + std::to_string(*target.splitSize);
    const std::string name = quotedPath(target.path);
    // The message names the last file written when there is one, while the command takes the
    // target's own path.
    const std::string written = quotedPath(result.lastFile.empty() ? target.path : result.lastFile);
    return {"Soubor " + written + " není úplný (řádků: " + lines + ").",
            "Dokončíte ho příkazem: kombinace-cli" + options + " " + std::to_string(result.length) + " " + name};
}

} // namespace combination
