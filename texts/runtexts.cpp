#include "runtexts.h"

#include "platform/quotedname.h"

namespace texts {

std::string progressText(std::int64_t index, std::int64_t total)
{
    return "Položka " + std::to_string(index) + " z " + std::to_string(total);
}

std::string proofProgressText(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t percent = total == 0 || done >= total ? 100 : done * 100 / total;
    return "Ověřuji, co soubor už obsahuje: " + std::to_string(percent) + " %";
}

std::string reservingText(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t percent = total == 0 || done >= total ? 100 : done * 100 / total;
    return "Vyhrazuji místo na disku: " + std::to_string(percent) + " %";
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
