#include "program.h"

#include "cliarguments.h"
#include "clifrontend.h"
#include "terminal.h"

#include "command/resumecommand.h"

#include "combination/splitplan.h"
#include "platform/filereader.h"
#include "platform/interruption.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/programlocation.h"
#include "platform/quotedname.h"
#include "run/outputcheck.h"
#include "run/resumepoint.h"
#include "run/strayparts.h"
#include "texts/refusaltexts.h"
#include "texts/runtexts.h"
#include "texts/sizetext.h"
#include "texts/statisticstext.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The count and the exact size of what will be written, in bytes (the form
// scripts read) and in binary units; for a whole numbered output the
// window's estimate comes first, as the window shows it.
std::string statisticsLines(const cli::CliRequest& request)
{
    const combination::OutputShape shape = run::shapeOf(request.target, request.length);
    std::string exact = "Přesná velikost: " + std::to_string(shape.size()) + " B";
    if (shape.size() >= 1024)
        exact += " (" + texts::binarySizeText(shape.size()) + ")";
    if (!request.ranged && request.target.format == combination::LineFormat::Numbered)
        return texts::statisticsText(request.length, texts::numberFormatOfEnvironment().decimalPoint, "\n") + "\n"
            + exact + "\n";
    return "Počet kombinací: " + std::to_string(shape.count()) + ",\n" + exact + "\n";
}

// Writes a report to standard output; when that fails (a full disk, a closed
// pipe), says so on standard error and gives the exit code of a failure that
// is not the report's own finding.
int printReport(const std::string& text)
{
    const std::optional<std::string> failure = cli::writeStandardOutput(text);
    if (!failure)
        return 0;
    cli::writeStandardError("kombinace-cli: standardní výstup nejde zapsat: " + *failure + "\n");
    return kExitUsage;
}

int reportCheckFailure(const std::string& what, const std::string& finding)
{
    cli::writeStandardError("kombinace-cli: " + what + ": " + finding + "\n");
    return kExitFailed;
}

// Checks what standard input brings.
int checkStandardInput(const combination::OutputShape& shape)
{
    platform::FileReader input = platform::FileReader::standardInput();
    const run::CheckResult result = run::checkOutput(input, shape, run::lineMakingForThisProcess());
    if (!result.exact())
        return reportCheckFailure("standardní vstup", texts::checkFindingText(result));
    return printReport("standardní vstup: " + texts::checkFindingText(result) + "\n");
}

// Checks the file, or each part of a split set in turn and then that no part
// lies past the set (cat BASE.*.EXT would read it with the set).
int checkFiles(const cli::CliRequest& request, const combination::OutputShape& shape,
               const std::optional<combination::SplitPlan>& plan)
{
    const std::int64_t parts = plan ? plan->partCount() : 1;
    for (std::int64_t k = 0; k < parts; ++k) {
        const std::filesystem::path path = plan ? plan->partPath(request.target.path, k) : request.target.path;
        // A file that a run in place left unfinished is no finished file, whatever its bytes.
        if (platform::OutputFile::inPlaceMarkOf(path))
            return reportCheckFailure(platform::quotedPath(path), texts::unfinishedInPlaceText());
        const run::CheckResult result = run::checkOutput(path, plan ? plan->part(k) : shape, run::lineMakingForThisProcess());
        if (!result.exact())
            return reportCheckFailure(platform::quotedPath(path), texts::checkFindingText(result));
    }
    if (plan) {
        const run::StrayParts strays = run::findStrayParts(*plan, shape, request.target.path);
        std::vector<std::filesystem::path> extra = strays.ofAnOutput;
        extra.insert(extra.end(), strays.ofAnotherOutput.begin(), strays.ofAnotherOutput.end());
        extra.insert(extra.end(), strays.foreign.begin(), strays.foreign.end());
        if (!extra.empty()) {
            const std::filesystem::path& stray = extra.front();
            return reportCheckFailure(platform::quotedPath(stray),
                                      "díl navíc, výstup má jen " + std::to_string(parts) + " dílů.");
        }
    }
    const std::string parted = plan ? " (dílů: " + std::to_string(parts) + ")" : std::string();
    return printReport(platform::quotedPath(request.target.path) + parted + ": "
                       + texts::checkFindingText(run::CheckResult{}) + "\n");
}

int checkFile(const cli::CliRequest& request)
{
    const combination::OutputShape shape = run::shapeOf(request.target, request.length);
    std::optional<combination::SplitPlan> plan;
    if (request.target.splitSize)
        plan.emplace(shape, *request.target.splitSize);
    try {
        return request.target.standardOutput ? checkStandardInput(shape) : checkFiles(request, shape, plan);
    } catch (const platform::OutputError& error) {
        return reportCheckFailure(error.pathText(), texts::outputErrorReason(error));
    }
}

// What a run that ended early left: the lines of the file, and the command
// that completes it, where one can.
void reportIncompleteFile(const run::RunResult& result, const std::string& text, bool resumable = true)
{
    cli::writeStandardError("kombinace-cli: " + text + "\n");
    if (const std::string command = resumable ? command::resumeCommand(result) : ""; !command.empty())
        cli::writeStandardError("kombinace-cli: " + texts::completionCommandText(command, result.target.path) + "\n");
}


// What a run that failed or was refused says, and its exit code.
int reportRunFailure(const std::exception_ptr& failure, const cli::CliRequest& request, cli::CliFrontEnd& frontEnd)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::OutputError& error) {
        // Only a reader of standard output may end the output early.
        if (error.brokenPipe() && request.target.standardOutput)
            return 0;
        frontEnd.endProgressLine();
        cli::writeStandardError("kombinace-cli: " + texts::outputErrorHeadline(error.kind()) + "\nkombinace-cli: "
                                + error.pathText() + ": " + texts::outputErrorReason(error) + "\n");
        if (const auto* incomplete = dynamic_cast<const run::IncompleteOutput*>(&error)) {
            if (incomplete->mayEndInsideALine())
                cli::writeStandardError("kombinace-cli: " + texts::mayEndInsideALineText() + "\n");
            reportIncompleteFile(incomplete->result(), texts::incompleteFileText(*incomplete), incomplete->resumable());
        }
        return kExitFailed;
    } catch (const run::ResumeRefused& refused) {
        const std::filesystem::path& refusedFile = refused.facts().file.empty() ? request.target.path : refused.facts().file;
        cli::writeStandardError("kombinace-cli: " + platform::quotedPath(refusedFile) + ": "
                                + texts::resumeRefusalText(refused.facts()) + " Soubor zůstal beze změny.\n");
        return kExitUsage;
    } catch (const std::exception& error) {
        frontEnd.endProgressLine();
        cli::writeStandardError(std::string("kombinace-cli: ") + error.what() + "\n");
        return kExitFailed;
    }
}

// What a second signal leaves said as the program ends at once: the command
// that completes the file, which the handler writes as it stands.
std::string endedAtOnceText(const cli::CliRequest& request)
{
    const std::string plain =
        "\nkombinace-cli: Ukončeno hned. Soubor může končit uprostřed řádku; --resume ho opraví a dokončí.\n";
    run::RunResult stopped;
    stopped.target = request.target;
    stopped.length = request.length;
    const std::string command = command::resumeCommand(stopped);
    if (command.empty())
        return plain;
    const std::string withCommand = "\nkombinace-cli: Ukončeno hned. Soubor může končit uprostřed řádku; --resume ho "
                                    "opraví. " + texts::completionCommandText(command, request.target.path) + "\n";
    // The handler writes at most 511 bytes.
    return withCommand.size() <= 511 ? withCommand : plain;
}

// A run into a file or standard output, stopped by the first signal on a whole line.
int generate(const cli::CliRequest& request)
{
    // A missing file is no interrupted run: there is nothing to complete.
    if (const std::optional<std::filesystem::path> missing = run::missingResumeFile(request.target, request.length)) {
        cli::writeStandardError("kombinace-cli: " + platform::quotedPath(*missing)
                                + ": soubor neexistuje, --resume nemá co dokončit.\n");
        return kExitUsage;
    }
    cli::writeStandardError(statisticsLines(request));
    // Progress on the terminal, but not among the lines when they go to that terminal too.
    const bool showProgress =
        cli::standardErrorIsTerminal() && !(request.target.standardOutput && cli::standardOutputIsTerminal());
    cli::CliFrontEnd frontEnd(request.length, request.target, showProgress);
    platform::InterruptionGuard interruptions(endedAtOnceText(request));
    run::RunOptions options;
    options.stopRequest = &interruptions.request();
    options.nullDeviceAllowed = true;
    options.lineMaking = run::lineMakingForThisProcess();
    run::RunResult result;
    try {
        result = run::runGeneration(frontEnd, options);
    } catch (...) {
        return reportRunFailure(std::current_exception(), request, frontEnd);
    }
    if (result.status != run::RunResult::Status::Interrupted)
        return 0;
    frontEnd.endProgressLine();
    reportIncompleteFile(result, "Přerušeno. " + texts::incompleteFileText(result));
    return platform::exitStatusForSignal(result.stopSignal);
}

} // namespace

namespace cli {

int runProgram(const std::vector<std::filesystem::path>& arguments)
{
    cli::prepareStandardStreams();
    texts::setNumberFormat(texts::numberFormatOfEnvironment());
    // A printed command runs from any folder: it names this program by its path where PATH does not find it.
    command::setCliProgram(platform::ownExecutable());
    const cli::ParseResult parsed = cli::parseArguments(arguments);
    if (!parsed.ok()) {
        cli::writeStandardError("kombinace-cli: " + parsed.error
                                + "\nPoužití: kombinace-cli [VOLBY] DÉLKA [SOUBOR]; nápověda: kombinace-cli --help\n");
        return kExitUsage;
    }
    const cli::CliRequest& request = parsed.request;
    switch (request.action) {
    case cli::CliRequest::Action::Help:
        return printReport(cli::usageText());
    case cli::CliRequest::Action::Version:
        return printReport(cli::versionText());
    case cli::CliRequest::Action::Stats:
        return printReport(statisticsLines(request));
    case cli::CliRequest::Action::Check:
        return checkFile(request);
    case cli::CliRequest::Action::Generate:
        break;
    }
    return generate(request);
}

} // namespace cli
