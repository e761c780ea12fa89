#pragma once

// POSIX only: a file's ACL and extended attributes copied to another, as cp -a
// copies them. libacl and libattr are loaded only when a file has any, so that
// a run that replaces no such file never loads them.
#include <filesystem>

namespace platform::posix {

// Whether a file has something: Unreadable with errno when that cannot be
// read. A file system that keeps no such thing has none.
enum class Presence { Absent, Present, Unreadable };

// Whether the file has an ACL beyond its mode bits.
Presence extendedAclOf(int fd);

// Whether the file has extended attributes of its own (an ACL is one).
Presence extendedAttributesOf(int fd);

// Leaves the file only the permissions of its mode bits: an ACL that it took
// from its folder's default entries is removed. False with errno when it cannot.
bool removeExtendedAcl(int fd);

// Copies the ACL (copyAcl) or every extended attribute but file capabilities
// (copyExtendedAttributes) of `from` (open as `fromFd`) to `to` (open as
// `toFd`); false with errno when it cannot, ENOTSUP where the system has no
// libacl or libattr.
bool copyAcl(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd);
bool copyExtendedAttributes(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd);

// Whether an error of these calls means that the file system keeps no such thing.
bool notSupported(int error);

} // namespace platform::posix
