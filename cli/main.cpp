#include "cliarguments.h"
#include "clifrontend.h"
#include "terminal.h"

#include "combination/estimate.h"
#include "combination/outputerror.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string localeDecimalSeparator()
{
    std::setlocale(LC_NUMERIC, "");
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
        return std::fflush(stdout) == 0 ? 0 : kExitFailed;
    case cli::CliRequest::Action::Stats:
        std::fputs(statisticsLines(request.length).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitFailed;
    case cli::CliRequest::Action::Generate:
        break;
    }

    cli::writeStandardError(statisticsLines(request.length));
    cli::CliFrontEnd frontEnd(request.length, {request.file, request.standardOutput}, cli::standardErrorIsTerminal());
    try {
        combination::runGeneration(frontEnd);
    } catch (const combination::OutputError& error) {
        if (error.brokenPipe())
            return 0;
        cli::writeStandardError("\nkombinace-cli: " + std::string(error.what()) + "\n" + error.pathText() + "\n"
                                + error.reason() + "\n");
        return kExitFailed;
    } catch (const std::exception& error) {
        cli::writeStandardError(std::string("\nkombinace-cli: ") + error.what() + "\n");
        return kExitFailed;
    }
    return 0;
}

} // namespace

#ifdef _WIN32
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
