#include "filereader.h"

#include "outputerror.h"
#include "systemreason.h"
#include "windowsfile.h"

namespace platform {

std::size_t FileReader::readAt(std::uint64_t offset, char* data, std::size_t size)
{
    const HANDLE handle = toHandle(file().m_handle.get());
    const bool inOrder = file().m_readsInOrder;
    if (inOrder && offset != m_streamOffset)
        throw OutputError(OutputError::Kind::AccessDenied, file().m_path, systemReason(ERROR_SEEK));
    std::size_t got = 0;
    while (got < size) {
        OVERLAPPED at {};
        const std::uint64_t position = offset + got;
        at.Offset = DWORD(position & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD read = 0;
        if (!ReadFile(handle, data + got, DWORD(size - got), &read, inOrder ? nullptr : &at)) {
            const DWORD error = GetLastError();
            // A pipe whose writer has closed it has ended.
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
                break;
            throw OutputError(OutputError::Kind::AccessDenied, file().m_path, systemReason(error));
        }
        if (read == 0)
            break;
        got += read;
    }
    if (inOrder)
        m_streamOffset += got;
    return got;
}

std::uint64_t FileReader::dataFrom(std::uint64_t offset) const
{
    // Every offset is read: a hole reads as the zeros it is.
    return offset;
}

} // namespace platform
