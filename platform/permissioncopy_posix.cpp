#include "permissioncopy.h"
#include "posixfile.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/xattr.h>
#ifdef KOMBINACE_HAVE_ACL
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

namespace platform::posix {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The function `name` of the library `soname`, loaded on the first call and kept.
template <typename Function>
Function* loaded(const char* soname, const char* name)
{
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<Function*>(::dlsym(library, name)) : nullptr;
}

Presence presenceOf(ssize_t size, ssize_t none)
{
    if (size >= 0)
        return size > none ? Presence::Present : Presence::Absent;
    return errno == ENODATA || notSupported(errno) ? Presence::Absent : Presence::Unreadable;
}

#ifdef KOMBINACE_HAVE_ACL
// Whether `copy`, a copy through libacl or libattr, did it; false with errno
// otherwise: ENOTSUP where the library's function was not `found`, EIO where
// the library failed without saying why.
template <typename Copy>
bool copyDone(bool found, Copy copy)
{
    if (!found) {
        errno = ENOTSUP;
        return false;
    }
    errno = 0;
    if (copy() == 0)
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}

// What attr_copy_fd copies: what the system's own rules copy, but never file
// capabilities, which a new file does not take from an old one, as set-id bits.
int copiedAttribute(const char* name, struct error_context* context)
{
    static auto* const systemRules =
        loaded<decltype(::attr_copy_check_permissions)>("libattr.so.1", "attr_copy_check_permissions");
    if (std::strcmp(name, "security.capability") == 0)
        return 0;
    // The program's own marks say how the old file was being written, which
    // is nothing the new one inherits.
    if (std::strcmp(name, posix::kInPlaceMark) == 0 || std::strcmp(name, posix::kReplacesMark) == 0)
        return 0;
    return systemRules ? systemRules(name, context) : 1;
}
#endif

} // namespace

bool notSupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

Presence extendedAclOf(int fd)
{
    // An access ACL is kept as this attribute: a header of 4 bytes and 8 for
    // each entry, 3 of which (owner, group, others) are the mode bits.
    constexpr ssize_t kModeOnly = 4 + 3 * 8;
    return presenceOf(::fgetxattr(fd, kAccessAcl, nullptr, 0), kModeOnly);
}

Presence extendedAttributesOf(int fd)
{
    return presenceOf(::flistxattr(fd, nullptr, 0), 0);
}

bool removeExtendedAcl(int fd)
{
    return ::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA;
}

bool copyAcl(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd)
{
#ifdef KOMBINACE_HAVE_ACL
    static auto* const copy = loaded<decltype(::perm_copy_fd)>("libacl.so.1", "perm_copy_fd");
    return copyDone(copy != nullptr, [&] { return copy(from.c_str(), fromFd, to.c_str(), toFd, nullptr); });
#else
    (void)from, (void)fromFd, (void)to, (void)toFd;
    errno = ENOTSUP;
    return false;
#endif
}

bool copyExtendedAttributes(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd)
{
#ifdef KOMBINACE_HAVE_ACL
    static auto* const copy = loaded<decltype(::attr_copy_fd)>("libattr.so.1", "attr_copy_fd");
    return copyDone(copy != nullptr,
                    [&] { return copy(from.c_str(), fromFd, to.c_str(), toFd, copiedAttribute, nullptr); });
#else
    (void)from, (void)fromFd, (void)to, (void)toFd;
    errno = ENOTSUP;
    return false;
#endif
}

} // namespace platform::posix
