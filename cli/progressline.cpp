#include "progressline.h"

#include "terminal.h"

#include <algorithm>

namespace cli {

namespace {

bool continuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The program's texts are Czech and punctuation: one column per character.
std::size_t columnsOf(const std::string& text)
{
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); }));
}

std::string firstColumns(const std::string& text, std::size_t columns)
{
    std::size_t end = 0;
    for (std::size_t taken = 0; end < text.size(); ++end) {
        if (!continuationByte(text[end]) && taken++ == columns)
            break;
    }
    return text.substr(0, end);
}

} // namespace

std::string ProgressLine::fitting(const std::vector<std::string>& forms, std::optional<int> columns)
{
    if (forms.empty())
        return std::string();
    if (!columns)
        return forms.front();
    // The last column stays free: a terminal that has written it wraps before the next character.
    const std::size_t room = std::size_t(std::max(*columns - 1, 1));
    for (const std::string& form : forms) {
        if (columnsOf(form) <= room)
            return form;
    }
    return firstColumns(forms.back(), room);
}

void ProgressLine::show(const std::vector<std::string>& forms, bool last)
{
    const std::optional<int> columns = standardErrorColumns();
    const std::string text = fitting(forms, columns);
    std::string line(1, '\r');
    line.append(text);
    // Blanks over what a longer line before it left, as far as the terminal is wide.
    std::size_t blank = m_columns;
    if (columns)
        blank = std::min(blank, std::size_t(std::max(*columns - 1, 1)));
    if (const std::size_t shown = columnsOf(text); shown < blank)
        line.append(blank - shown, ' ');
    m_columns = last ? 0 : columnsOf(text);
    m_open = !last;
    if (last)
        line.push_back('\n');
    writeStandardError(line);
}

void ProgressLine::end()
{
    if (m_open)
        writeStandardError("\n");
    m_open = false;
    m_columns = 0;
}

} // namespace cli
