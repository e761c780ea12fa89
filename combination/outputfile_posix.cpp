#include "outputfile.h"
#include "outputerror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace combination {

namespace {

std::string systemReason(int error)
{
    return std::strerror(error);
}

} // namespace

OutputFile OutputFile::create(const std::filesystem::path& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw OutputError(OutputError::Kind::AccessDenied, path, systemReason(errno));
    return OutputFile(fd, path, true);
}

OutputFile OutputFile::standardOutput()
{
#ifdef F_SETPIPE_SZ
    // A pipe as large as one block lets each write go through in one piece.
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode))
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    return OutputFile(STDOUT_FILENO, "-", false);
}

void OutputFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(m_handle), data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(error), error == EPIPE);
        }
        if (written == 0)
            throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(ENOSPC));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::close()
{
    if (!isOpen())
        return;
    const int fd = static_cast<int>(std::exchange(m_handle, kNoHandle));
    // Standard output stays open for the process; its data has been handed over.
    if (!m_ownsHandle)
        return;
    // Linux releases the descriptor even when close reports an error, so never retry it.
    if (::close(fd) != 0 && errno != EINTR)
        throw OutputError(OutputError::Kind::DiskFull, m_path, systemReason(errno));
}

void OutputFile::release() noexcept
{
    if (isOpen() && m_ownsHandle)
        ::close(static_cast<int>(m_handle));
    m_handle = kNoHandle;
}

} // namespace combination
