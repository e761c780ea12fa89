// Writes the whole output file for a length to standard output, line by line
// through the reference definition of a line.
#include "combination/lines.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const int length = std::atoi(argv[1]);
    if (length < combination::kMinLength || length > combination::kMaxLength)
        return 2;
    const std::int64_t count = combination::combinationCount(length);
    for (std::int64_t index = 0; index < count; ++index) {
        const std::string line = combination::buildLine(index, length);
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
