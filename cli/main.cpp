/*
 * Turns the command line into one action and an exit code: both entry points collect their
 * arguments as paths and hand them to the same function, which parses them and either prints a
 * short text or generates the output. For generation the statistics go to standard error first,
 * then the run reports through a front end and polls a stop flag set up beforehand. Exceptions and
 * an interrupted run become messages on standard error and a status.
 */
#include "cliarguments.h"
#include "clifrontend.h"
#include "terminal.h"

#include "combination/estimate.h"
#include "combination/incompletefile.h"
#include "combination/interruption.h"
#include "combination/outputerror.h"
#include "combination/quotedname.h"
#include "combination/resume.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// A run that fails exits with 1; wrong arguments and a refused resume both exit with 2.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string localeDecimalSeparator()
{
    std::setlocale(LC_NUMERIC, "");
    // The next setlocale call may overwrite what this points to, so the text is copied before the
    // locale goes back to "C".
    const char* point = std::localeconv()->decimal_point;
    std::string separator = (point && *point) ? point : ".";
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}

std::string statisticsLines(int length)
{
    const combination::Estimate estimate = combination::estimateOutput(length);
    return combination::statisticsCountLine(estimate) + "\n"
        + combination::statisticsSizeLine(estimate, localeDecimalSeparator()) + "\n";
}

int run(const std::vector<std::filesystem::path>& arguments)
{
    cli::prepareStandardStreams();
    const cli::ParseResult parsed = cli::parseArguments(arguments);
    if (!parsed.ok()) {
        cli::writeStandardError("kombinace-cli: " + parsed.error + "\n" + cli::usageText());
        return kExitUsage;
    }
    const cli::CliRequest& request = parsed.request;
    switch (request.action) {
    case cli::CliRequest::Action::Help:
        std::fputs(cli::usageText().c_str(), stdout);
        // The text may still sit in the stream's buffer, so a full disk can show up only at this
        // flush.
        return std::fflush(stdout) == 0 ? 0 : kExitFailed;
    case cli::CliRequest::Action::Version:
        std::fputs(cli::versionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitFailed;
    case cli::CliRequest::Action::Stats:
        std::fputs(statisticsLines(request.length).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitFailed;
    case cli::CliRequest::Action::Generate:
        break;
    }

    // Standard error, because standard output may be carrying the generated lines.
    cli::writeStandardError(statisticsLines(request.length));
    cli::CliFrontEnd frontEnd(request.length, {request.file, request.standardOutput, request.resume},
                              cli::standardErrorIsTerminal());
    // Must outlive the run, which reads the stop request through a pointer into this guard.
    combination::InterruptionGuard interruptions;
    combination::RunOptions options;
    options.stopRequest = &interruptions.request();
    combination::RunResult result;
    try {
        result = combination::runGeneration(frontEnd, options);
    } catch (const combination::OutputError& error) {
        // Only a reader of standard output may end the output early.
        if (error.brokenPipe() && request.standardOutput)
            return 0;
        frontEnd.endProgressLine();
        cli::writeStandardError("kombinace-cli: " + std::string(error.what()) + "\n"
                                + error.pathText() + "\n" + error.reason() + "\n");
        return kExitFailed;
    } catch (const combination::ResumeRefused& refused) {
        // The resume point is sought before any line is produced, so no progress line is open here
        // and the file is not yet cut.
        cli::writeStandardError("kombinace-cli: " + combination::quotedPath(request.file) + ": "
                                + refused.what() + " Soubor zůstal beze změny.\n");
        return kExitUsage;
    } catch (const std::exception& error) {
        frontEnd.endProgressLine();
        cli::writeStandardError(std::string("kombinace-cli: ") + error.what() + "\n");
        return kExitFailed;
    }
    // A file that was already complete counts as success too.
    if (result.status != combination::RunResult::Status::Interrupted)
        return 0;

    frontEnd.endProgressLine();
    const combination::IncompleteFileText text = combination::describeIncompleteFile(result);
    cli::writeStandardError("kombinace-cli: Přerušeno. " + text.state + "\n");
    if (!text.completion.empty())
        cli::writeStandardError("kombinace-cli: " + text.completion + "\n");
    return combination::exitStatusForSignal(result.stopSignal);
}

} // namespace

#ifdef _WIN32
// Wide arguments keep file names that the ANSI code page cannot express.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return run(arguments);
}
#else
int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return run(arguments);
}
#endif
