#pragma once

// A few assertions for suites that run where no test framework is built
// (the Windows programs under Wine): each failure is printed with its line,
// and the program's exit code says whether any failed.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace check {

inline int& failures()
{
    static int count = 0;
    return count;
}

template <typename T>
std::string shown(const T& value);

inline std::string shown(bool value)
{
    return value ? "true" : "false";
}

template <typename A, typename B>
std::string shown(const std::pair<A, B>& value)
{
    std::string text = "(";
    text += shown(value.first);
    text += ", ";
    text += shown(value.second);
    text += ")";
    return text;
}

template <typename T>
std::string shown(const std::optional<T>& value)
{
    return value ? shown(*value) : std::string("<nothing>");
}

template <typename T>
std::string shown(const std::vector<T>& values)
{
    std::string text = "[";
    bool first = true;
    // `const T&` binds a copy of what std::vector<bool> hands out, too.
    for (const T& value : values) {
        if (!first)
            text += ", ";
        text += shown(value);
        first = false;
    }
    text += "]";
    return text;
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

// A condition that has no two values to show: its text is shown instead.
inline void holds(bool condition, const char* what, const char* file, int line)
{
    if (condition)
        return;
    ++failures();
    std::printf("FAIL %s:%d: %s does not hold\n", file, line, what);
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
#define CHECK(condition) check::holds(bool(condition), #condition, __FILE__, __LINE__)
