/*
 * Answers questions about the disk space and file system behind an open output file, working from
 * its handle rather than from a path the caller gives. systemVolume makes two independent lookups,
 * free space and file system name, so that one can fail without losing the other. The byte counts
 * are the space allocated on disk, and a failed query reads as 0.
 */
#include "volume.h"

#include "windowsfile.h"

#include <string>

namespace platform {

VolumeFacts systemVolume(const OutputFile& file)
{
    VolumeFacts facts;
    // The volume of the opened file, wherever links and mount points led.
    std::wstring finalPath(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(toHandle(file.handle()), finalPath.data(), DWORD(finalPath.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success the length leaves out the terminating null. A buffer too small gives the size
    // needed instead, and a failure gives 0; either way the free space is not looked up and
    // facts.available keeps its initial value.
    if (length > 0 && length < finalPath.size()) {
        finalPath.resize(length);
        std::wstring root(finalPath.size() + 1, L'\0');
        ULARGE_INTEGER available {};
        if (GetVolumePathNameW(finalPath.c_str(), root.data(), DWORD(root.size()))
            && GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr))
            facts.available = std::uint64_t(available.QuadPart);
    }
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (GetVolumeInformationByHandleW(toHandle(file.handle()), nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                      MAX_PATH + 1)) {
        const std::wstring name = fileSystem;
        // The comparison is exact, so a volume that reports "NTFS" or "exFAT" adds nothing here.
        if (name == L"FAT" || name == L"FAT32")
            addFactsOfKind(facts, FileSystemKind::Fat);
    }
    return facts;
}

std::uint64_t allocatedBytes(const OutputFile& file)
{
    FILE_STANDARD_INFO information {};
    if (!GetFileInformationByHandleEx(toHandle(file.handle()), FileStandardInfo, &information, sizeof information))
        return 0;
    return std::uint64_t(information.AllocationSize.QuadPart);
}

std::optional<std::uint64_t> largestLengthTaken(const OutputFile&, std::uint64_t)
{
    // Windows names every file system it mounts; FAT's limit is known.
    return std::nullopt;
}

bool canReserve(const OutputFile& file)
{
    return file.isRegularFile();
}

std::uint64_t replacedBytes(const OutputFile& file)
{
    FILE_STANDARD_INFO information {};
    // Without a replaced file there is no handle to ask, and 0 bytes are counted.
    if (file.replacedFile() == OutputFile::kNoHandle
        || !GetFileInformationByHandleEx(toHandle(file.replacedFile()), FileStandardInfo, &information,
                                         sizeof information))
        return 0;
    return std::uint64_t(information.AllocationSize.QuadPart);
}

bool sharesBlocks(const OutputFile&)
{
    // ReFS block cloning aside, Windows' file systems share no blocks between files.
    return false;
}

} // namespace platform
