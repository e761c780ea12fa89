#include "filereader.h"

#include <utility>

namespace platform {

FileReader FileReader::open(const std::filesystem::path& path)
{
    return FileReader(OutputFile::open(path, OutputFile::Mode::Read));
}

FileReader FileReader::standardInput()
{
    return FileReader(OutputFile::standardInput());
}

} // namespace platform
