#include "resumecommand.h"

#include "optionnames.h"

#include "combination/lines.h"
#include "platform/pathtext.h"
#include "platform/programlocation.h"
#include "platform/quotedname.h"

#include <optional>
#include <system_error>
#include <utility>

namespace command {

namespace {

constexpr const char* kCliName = "kombinace-cli";

// The program the commands of this process name, and the word for it once
// the first command needed it: PATH is searched only when a command is printed.
struct CommandProgram {
    std::filesystem::path cli;
    std::optional<std::string> word;
};

CommandProgram& commandProgram()
{
    static CommandProgram program;
    return program;
}

// Appends a blank and a word. (Built by appends: GCC 12 takes " " + a string
// for an overlapping copy and warns.)
void addWord(std::string& command, const std::string& word)
{
    command += ' ';
    command += word;
}

} // namespace

std::string cliCommandWord(const std::filesystem::path& cli)
{
    std::error_code error;
    if (cli.empty() || !std::filesystem::is_regular_file(cli, error))
        return kCliName;
    if (const std::optional<std::filesystem::path> found = platform::foundOnPath(platform::cliFileName());
        found && std::filesystem::equivalent(*found, cli, error))
        return kCliName;
    return platform::quotedPath(cli);
}

void setCliProgram(std::filesystem::path cli)
{
    commandProgram() = CommandProgram{std::move(cli), std::nullopt};
}

std::string resumeCommand(const run::RunResult& result)
{
    if (result.target.standardOutput)
        return std::string();
    const run::OutputTarget& target = result.target;
    // The options by the names that the option table gives them and parses back.
    CommandProgram& program = commandProgram();
    if (!program.word)
        program.word = cliCommandWord(program.cli);
    std::string command = *program.word;
    addWord(command, optionFlag(OutputOption::Resume));
    if (target.format == combination::LineFormat::Plain)
        addWord(command, optionFlag(OutputOption::Plain));
    if (target.first != 0) {
        addWord(command, optionFlag(OutputOption::First));
        addWord(command, std::to_string(target.first));
    }
    if (target.last && *target.last != combination::combinationCount(result.length) - 1) {
        addWord(command, optionFlag(OutputOption::Last));
        addWord(command, std::to_string(*target.last));
    }
    if (target.splitSize) {
        addWord(command, optionFlag(OutputOption::Split));
        addWord(command, std::to_string(*target.splitSize));
    }
    addWord(command, std::to_string(result.length));
    // A name that begins with - would be read as an option, quoted or not.
    if (platform::utf8Path(target.path).starts_with('-'))
        addWord(command, "--");
    addWord(command, platform::quotedPath(target.path));
    return command;
}

} // namespace command
