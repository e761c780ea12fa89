#include "filereader.h"

#include "outputerror.h"
#include "systemreason.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::size_t FileReader::readAt(std::uint64_t offset, char* data, std::size_t size)
{
    const int fd = static_cast<int>(file().m_handle.get());
    const bool inOrder = file().m_readsInOrder;
    if (inOrder && offset != m_streamOffset)
        throw OutputError(OutputError::Kind::AccessDenied, file().m_path, systemReason(ESPIPE));
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = inOrder ? ::read(fd, data + got, size - got)
                                     : ::pread(fd, data + got, size - got, off_t(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw OutputError(OutputError::Kind::AccessDenied, file().m_path, systemReason(errno));
        if (read == 0)
            break;
        got += std::size_t(read);
    }
    if (inOrder)
        m_streamOffset += got;
    return got;
}

std::uint64_t FileReader::dataFrom(std::uint64_t offset) const
{
    const int fd = static_cast<int>(file().m_handle.get());
    // The file's position is the writer's: it is put back.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    const off_t data = ::lseek(fd, off_t(offset), SEEK_DATA);
    const int error = errno;
    if (position >= 0)
        ::lseek(fd, position, SEEK_SET);
    if (data >= 0)
        return std::uint64_t(data);
    return error == ENXIO ? file().size() : offset;
}

} // namespace platform
