// The command-line run to a file without setting the file's space aside
// first: what bench/compare measures the reservation's cost against.
// Usage: unreservedrun LENGTH FILE
#include "combination/lines.h"
#include "run/generationrun.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

// Answers the run's questions with the values from the command line and drops its progress and
// completion reports, so main learns the outcome only from the returned status or an exception.
class QuietFrontEnd : public run::RunFrontEnd {
public:
    QuietFrontEnd(int length, std::filesystem::path path)
        : m_length(length)
        , m_path(std::move(path))
    {
    }
    std::optional<run::OutputTarget> askOutputTarget() override { return run::OutputTarget{m_path}; }
    int readLength() override { return m_length; }
    void setStartEnabled(bool) override {}
    void reportProgress(std::int64_t, std::int64_t) override {}
    void reportCompletion(run::Completion) override {}

private:
    int m_length;
    std::filesystem::path m_path;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int length = std::atoi(argv[1]);
    // atoi gives 0 for text that is no number, so such text is refused here as long as kMinLength
    // is above 0.
    if (length < combination::kMinLength || length > combination::kMaxLength)
        return 2;
    QuietFrontEnd frontEnd(length, argv[2]);
    run::RunOptions options;
    options.reserveSpace = false;
    try {
        // Any status but Completed exits with 1, as an exception does; 2 is kept for bad
        // arguments.
        return run::runGeneration(frontEnd, options).status == run::RunResult::Status::Completed ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
