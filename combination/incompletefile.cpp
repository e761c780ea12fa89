#include "incompletefile.h"

#include "quotedname.h"

namespace combination {

IncompleteFileText describeIncompleteFile(const RunResult& result)
{
    const std::string lines = std::to_string(result.lines) + " z " + std::to_string(result.count);
    if (result.target.standardOutput)
        return {"Výstup není úplný (řádků: " + lines + ").", std::string()};
    const std::string name = quotedPath(result.target.path);
    return {"Soubor " + name + " není úplný (řádků: " + lines + ").",
            "Dokončíte ho příkazem: kombinace-cli --resume " + std::to_string(result.length) + " " + name};
}

} // namespace combination
