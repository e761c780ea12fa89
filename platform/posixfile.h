#pragma once

// POSIX only: what the output file, the replacement, the volume and the
// write-behind need of files and their names (defined in posixfile_posix.cpp).
#include "outputerror.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::posix {

// The program's own marks on a file it writes, as extended attributes: a run
// in place (what it makes), and a replacement (the file it replaces). Neither
// passes to another file with the rest of a file's attributes.
inline constexpr const char* kInPlaceMark = "user.kombinace.inplace";
inline constexpr const char* kReplacesMark = "user.kombinace.replaces";

// The descriptor that an OutputFile's handle is.
inline int descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

// The open file's status; a mode of 0 when it cannot be had.
inline struct stat statusOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        status.st_mode = 0;
    return status;
}

inline bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the path (through its links) reaches the open file.
inline bool nameReaches(const std::filesystem::path& path, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && sameFile(named, opened);
}

// What a failed write, sync, cut or rename is: an input/output error (a dying
// disk, a lost connection) is told apart from a full disk.
inline OutputError::Kind failureKind(int error, OutputError::Kind otherwise = OutputError::Kind::DiskFull)
{
    return error == EIO ? OutputError::Kind::InputOutput : otherwise;
}

// Calls `call` again for as long as a signal interrupts it.
template <typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Whether the page cache is the file (tmpfs, ramfs).
bool inMemory(int fd);

// Gives back what is set aside past `end` up to `reservedEnd` without changing
// a byte: ext4 gives back blocks past the end when the length is set again,
// tmpfs when they are punched out.
void giveBackPast(int fd, off_t end, off_t reservedEnd) noexcept;

// The longest name the folder of the file that `path` reaches takes.
std::size_t longestNameBeside(const std::filesystem::path& path);

} // namespace platform::posix
