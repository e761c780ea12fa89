// Writes the output file for a length to standard output, line by line
// through the reference definition of a line; FIRST and END limit it to
// the indices FIRST to END - 1, --plain writes the strings alone.
// Usage: reference-lines [--plain] LENGTH [FIRST END]
#include "combination/lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    auto format = combination::LineFormat::Numbered;
    if (argc > 1 && std::strcmp(argv[1], "--plain") == 0) {
        format = combination::LineFormat::Plain;
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 4)
        return 2;
    const int length = std::atoi(argv[1]);
    if (length < combination::kMinLength || length > combination::kMaxLength)
        return 2;
    const std::int64_t count = combination::combinationCount(length);
    const std::int64_t first = argc == 4 ? std::atoll(argv[2]) : 0;
    const std::int64_t end = argc == 4 ? std::atoll(argv[3]) : count;
    if (first < 0 || end > count || first > end)
        return 2;
    for (std::int64_t index = first; index < end; ++index) {
        const std::string line = combination::buildLine(index, length, format);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
