#include "outputfile.h"

#include "outputerror.h"
#include "replacementname.h"

#include <utility>

// The parts of OutputFile that do not touch the operating system; the rest is
// in outputfile_posix.cpp and outputfile_windows.cpp.
namespace platform {

OutputFile::OutputFile(Handle handle, std::filesystem::path path, bool ownsHandle, bool created)
    : m_handle(handle)
    , m_path(std::move(path))
    , m_ownsHandle(ownsHandle)
    , m_created(created)
    , m_readsInOrder(readsInOrder(handle))
{
}

OutputError heldByAnotherRun(const std::filesystem::path& path, OutputFile::Mode mode)
{
    return OutputError(OutputError::Kind::AccessDenied, path,
                       mode == OutputFile::Mode::Read ? OutputError::Finding::StillBeingWritten
                                                      : OutputError::Finding::WrittenByAnotherRun);
}

void OutputFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const std::size_t taken = writeSome(data, size);
        data += taken;
        size -= taken;
    }
}

OutputFile::~OutputFile()
{
    release();
}

void OutputFile::close()
{
    if (!isOpen())
        return;
    try {
        finish();
    } catch (...) {
        release();
        throw;
    }
    // The old file of a replacement that is not in place stays as it is.
    m_replacement.releaseOld();
    const Handle handle = m_handle.release();
    // Standard output stays open for the process; its data has been handed
    // over, and its lock ends with this run.
    if (!m_ownsHandle) {
        unlockStream(handle);
        return;
    }
    // Once the data is on the disk (and a replacement in place), what close
    // reports changes nothing of the file: only unsynced data can be lost.
    const bool onTheDisk = m_writer && !m_unsynced;
    if (const std::optional<std::string> failure = closeHandle(handle); failure && !onTheDisk)
        throw OutputError(OutputError::Kind::DiskFull, m_path, *failure);
}

void OutputFile::discard() noexcept
{
    if (isOpen() && m_created && m_ownsHandle)
        removeMade(false);
    release();
}

void OutputFile::removeIfEmpty() noexcept
{
    if (isOpen() && m_ownsHandle && m_created && size() == 0)
        removeMade(true);
    release();
}

} // namespace platform
