#include "outputfile.h"

#include "posixfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The standard streams as a run's output: the file the shell opened, written
// from where it left it, and locked against other runs while this one writes.
namespace platform {

using posix::descriptor;
using posix::sameFile;
using posix::statusOf;

std::optional<int> OutputFile::standardStreamReachedBy(const std::filesystem::path& path)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return std::nullopt;
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
        const struct stat status = statusOf(stream);
        if (S_ISREG(status.st_mode) && sameFile(named, status) && (::fcntl(stream, F_GETFL) & O_ACCMODE) != O_RDONLY)
            return stream;
    }
    return std::nullopt;
}

bool OutputFile::standardInputReads(const std::filesystem::path& path)
{
    struct stat named {};
    const struct stat input = statusOf(STDIN_FILENO);
    return ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && S_ISREG(input.st_mode)
        && sameFile(named, input);
}

OutputFile OutputFile::standardInput()
{
    OutputFile file(STDIN_FILENO, "-", false, false);
    if (!lockForRun(STDIN_FILENO, Mode::Read))
        throw heldByAnotherRun("-", Mode::Read);
    return file;
}

OutputFile OutputFile::standardOutput()
{
    return standardStream(STDOUT_FILENO, "-");
}

OutputFile OutputFile::standardStream(int stream, const std::filesystem::path& name)
{
    // The shell opened a file there; another run may be writing it, and
    // while this one does, no other may.
    if (!lockForRun(stream, Mode::Replace))
        throw heldByAnotherRun(name, Mode::Replace);
#ifdef F_SETPIPE_SZ
    // A pipe as large as one block lets each write go through in one piece.
    if (S_ISFIFO(statusOf(stream).st_mode))
        fcntl(stream, F_SETPIPE_SZ, 1 << 20);
#endif
    OutputFile file(stream, name, false, false);
    if (S_ISREG(statusOf(stream).st_mode)) {
        // The shell has opened it: writing goes on at its offset, or at its end when it appends.
        const off_t offset = ::lseek(stream, 0, SEEK_CUR);
        const int flags = fcntl(stream, F_GETFL);
        file.m_position = (flags >= 0 && (flags & O_APPEND)) || offset < 0 ? file.size() : std::uint64_t(offset);
    }
    file.startWriting();
    return file;
}

} // namespace platform
