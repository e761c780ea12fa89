#include "outputfile.h"

#include "windowsfile.h"

// The standard streams as a run's output: the handle the shell gave, locked
// against other runs while this one writes.
namespace platform {

std::optional<int> OutputFile::standardStreamReachedBy(const std::filesystem::path&)
{
    // Windows has no names for the standard streams besides its devices (CONOUT$), which stay devices.
    return std::nullopt;
}

bool OutputFile::standardInputReads(const std::filesystem::path&)
{
    return false;
}

OutputFile OutputFile::standardInput()
{
    return OutputFile(reinterpret_cast<Handle>(GetStdHandle(STD_INPUT_HANDLE)), "-", false, false);
}

OutputFile OutputFile::standardOutput()
{
    return standardStream(1, "-");
}

OutputFile OutputFile::standardStream(int stream, const std::filesystem::path& name)
{
    const HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : stream == 0 ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    // The shell opened a file there with share modes of its own: the lock says
    // whether another run writes it.
    if (!lockForRun(reinterpret_cast<Handle>(handle), Mode::Replace))
        throw heldByAnotherRun(name, Mode::Replace);
    OutputFile file(reinterpret_cast<Handle>(handle), name, false, false);
    file.m_writer = true;
    return file;
}

} // namespace platform
