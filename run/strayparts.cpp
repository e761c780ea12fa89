#include "strayparts.h"

#include "platform/outputerror.h"
#include "platform/replacementname.h"

#include "combination/lines.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

namespace run {

namespace {

using Name = std::filesystem::path::string_type;

// BASE.NNN.EXT: the number's digits, or nothing when the name is not so made.
// Names are compared as the system holds them (UTF-16 on Windows).
Name partNumber(const Name& name, const Name& stem, const Name& extension)
{
    const Name prefix = stem + Name(1, '.');
    // The length is tested first, so that prefix and extension cannot overlap: for base out.txt a
    // name needs 4 + 3 + 4 characters, which keeps out.txt itself from matching both ends.
    if (name.size() < prefix.size() + 3 + extension.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return Name();
    const Name digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (digits.size() < 3 || !std::all_of(digits.begin(), digits.end(), [](auto c) { return c >= '0' && c <= '9'; }))
        return Name();
    return digits;
}

std::string headOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string head(combination::kMaxLineLength, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(file.gcount()));
    return head;
}

// Whether the text begins with a whole line of an output of any length and format.
bool beginsWithALineOfAnyOutput(const std::string& head)
{
    for (int length = 8; length <= 32; ++length) {
        for (const combination::LineFormat format : {combination::LineFormat::Numbered, combination::LineFormat::Plain}) {
            if (combination::indexOfLineAtStart(head, length, format))
                return true;
        }
    }
    return false;
}

} // namespace

StrayParts findStrayParts(const combination::SplitPlan& plan, const combination::OutputShape& shape,
                          const std::filesystem::path& base)
{
    StrayParts strays;
    const std::filesystem::path folder = base.has_parent_path() ? base.parent_path() : std::filesystem::path(".");
    const Name stem = base.stem().native();
    const Name extension = base.extension().native();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const Name digits = partNumber(entry.path().filename().native(), stem, extension);
        if (digits.empty())
            continue;
        const std::int64_t number = digits.size() > 18 ? 0 : std::stoll(digits);
        const std::filesystem::path path = base.has_parent_path() ? folder / entry.path().filename()
                                                                  : entry.path().filename();
        if (number >= 1 && number <= plan.partCount() && plan.partPath(base, number - 1) == path)
            continue;
        const std::string head = entry.is_regular_file(error) ? headOf(entry.path()) : std::string();
        if (combination::indexOfLineAtStart(head, shape.length, shape.format))
            strays.ofAnOutput.push_back(path);
        else if (beginsWithALineOfAnyOutput(head))
            strays.ofAnotherOutput.push_back(path);
        else
            strays.foreign.push_back(path);
    }
    std::sort(strays.ofAnOutput.begin(), strays.ofAnOutput.end());
    std::sort(strays.ofAnotherOutput.begin(), strays.ofAnotherOutput.end());
    std::sort(strays.foreign.begin(), strays.foreign.end());
    return strays;
}

void removeStrayParts(std::vector<platform::OutputFile>& strays) noexcept
{
    if (strays.empty())
        return;
    const std::filesystem::path folderOf = platform::fileReachedBy(strays.front().path());
    for (platform::OutputFile& stray : strays)
        stray.removeHeld();
    // A power cut after the run has said it is done must not bring them back.
    // The output is complete and in place by now: a folder that cannot be
    // synced leaves them only as likely to return as any removal there.
    try {
        platform::syncFolderOf(folderOf, folderOf);
    } catch (const platform::OutputError&) {
    }
}

} // namespace run
