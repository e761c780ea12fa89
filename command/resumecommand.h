#pragma once

#include "run/generationrun.h"

#include <filesystem>
#include <string>

namespace command {

// The word that starts the printed command: "kombinace-cli" where that name
// on PATH starts the program `cli`, which is then found from any folder;
// otherwise the full path of `cli`, quoted for the shell (cmd.exe on
// Windows); "kombinace-cli" where `cli` is not known or not there.
std::string cliCommandWord(const std::filesystem::path& cli);
// Every resume command that this process prints begins with the word
// cliCommandWord gives for this program, found when the first command is
// made (by default, with no program set, "kombinace-cli"); the front end
// names the program once at its start.
void setCliProgram(std::filesystem::path cli);

// The kombinace-cli command that completes the file a stopped run left: the
// run's own options with --resume, its length and its file; empty for a run
// onto standard output, which cannot be completed.
std::string resumeCommand(const run::RunResult& result);

} // namespace command
