#pragma once

// A few assertions for suites that run where no test framework is built
// (the Windows programs under Wine): each failure is printed with its line,
// and the program's exit code says whether any failed.
#include <cstdio>
#include <sstream>
#include <string>

namespace check {

inline int& failures()
{
    static int count = 0;
    return count;
}

template <typename T>
std::string shown(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename A, typename B>
void equal(const A& actual, const B& expected, const char* what, const char* file, int line)
{
    if (actual == expected)
        return;
    ++failures();
    std::printf("FAIL %s:%d: %s\n    got:    %s\n    wanted: %s\n", file, line, what, shown(actual).c_str(),
                shown(expected).c_str());
}

inline int result(const char* suite)
{
    if (failures() == 0)
        std::printf("%s: all checks passed\n", suite);
    else
        std::printf("%s: %d checks failed\n", suite, failures());
    return failures() == 0 ? 0 : 1;
}

} // namespace check

#define CHECK_EQ(actual, expected) check::equal((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
