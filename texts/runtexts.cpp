#include "runtexts.h"

#include "platform/quotedname.h"

namespace texts {

namespace {

// Whole percent of done in total; 100 once done (or for nothing to do).
std::string percentText(std::uint64_t done, std::uint64_t total)
{
    return std::to_string(total == 0 || done >= total ? 100 : done * 100 / total) + " %";
}

} // namespace

std::string progressText(std::int64_t index, std::int64_t total)
{
    return "Položka " + std::to_string(index) + " z " + std::to_string(total);
}

std::string proofProgressText(std::uint64_t done, std::uint64_t total)
{
    return "Ověřuji, co soubor už obsahuje: " + percentText(done, total);
}

std::string reservingText(std::uint64_t done, std::uint64_t total)
{
    return "Vyhrazuji místo na disku: " + percentText(done, total);
}

std::string completionText(run::Completion completion)
{
    return completion == run::Completion::AlreadyComplete ? "Soubor už je úplný, není co doplnit." : "Dogenerováno!";
}

std::string incompleteFileText(const run::RunResult& result)
{
    const std::string lines = std::to_string(result.lines) + " z " + std::to_string(result.count);
    if (result.target.standardOutput)
        return "Výstup není úplný (řádků: " + lines + ").";
    const std::filesystem::path& written = result.lastFile.empty() ? result.target.path : result.lastFile;
    return "Soubor " + platform::quotedPath(written) + " není úplný (řádků: " + lines + ").";
}

std::string completionCommandText(const std::string& command)
{
    return "Dokončíte ho příkazem: " + command;
}

} // namespace texts
