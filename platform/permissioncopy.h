#pragma once

// POSIX only: a file's ACL and extended attributes copied to another, as cp -a
// copies them. libacl and libattr are loaded only when a file has any, so that
// a run that replaces no such file never loads them.
#include <filesystem>

namespace platform::posix {

// Whether the file has an ACL beyond its mode bits.
bool hasExtendedAcl(int fd);

// Whether the file has extended attributes of its own (an ACL is one).
bool hasExtendedAttributes(int fd);

// Copies the ACL (copyAcl) or every extended attribute (copyExtendedAttributes)
// of `from` (open as `fromFd`) to `to` (open as `toFd`); false when it cannot,
// also where the system has no libacl or libattr.
bool copyAcl(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd);
bool copyExtendedAttributes(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd);

} // namespace platform::posix
