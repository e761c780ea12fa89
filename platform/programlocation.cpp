#include "programlocation.h"

#include "pathtext.h"

namespace platform {

std::optional<std::filesystem::path> foundOnPath(const std::string& name)
{
    const std::string folders = programlocation::pathVariable();
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t end = folders.find(programlocation::pathListSeparator(), begin);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the current folder, which a command run elsewhere does not search.
        if (end > begin) {
            const std::filesystem::path candidate = pathFromUtf8(folders.substr(begin, end - begin)) / name;
            if (programlocation::isExecutableFile(candidate))
                return candidate;
        }
        begin = end + 1;
    }
    return std::nullopt;
}

} // namespace platform
