#include "permissioncopy.h"

#include <dlfcn.h>
#include <sys/xattr.h>
#ifdef KOMBINACE_HAVE_ACL
#include <acl/libacl.h>
#include <attr/libattr.h>
#endif

namespace platform::posix {

namespace {

// The function `name` of the library `soname`, loaded on the first call and kept.
template <typename Function>
Function* loaded(const char* soname, const char* name)
{
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<Function*>(::dlsym(library, name)) : nullptr;
}

} // namespace

bool hasExtendedAcl(int fd)
{
    // An access ACL is kept as this attribute: a header of 4 bytes and 8 for
    // each entry, 3 of which (owner, group, others) are the mode bits.
    constexpr ssize_t kModeOnly = 4 + 3 * 8;
    return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > kModeOnly;
}

bool hasExtendedAttributes(int fd)
{
    return ::flistxattr(fd, nullptr, 0) > 0;
}

bool copyAcl(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd)
{
#ifdef KOMBINACE_HAVE_ACL
    static auto* const copy = loaded<decltype(::perm_copy_fd)>("libacl.so.1", "perm_copy_fd");
    return copy && copy(from.c_str(), fromFd, to.c_str(), toFd, nullptr) == 0;
#else
    (void)from, (void)fromFd, (void)to, (void)toFd;
    return false;
#endif
}

bool copyExtendedAttributes(const std::filesystem::path& from, int fromFd, const std::filesystem::path& to, int toFd)
{
#ifdef KOMBINACE_HAVE_ACL
    static auto* const copy = loaded<decltype(::attr_copy_fd)>("libattr.so.1", "attr_copy_fd");
    return copy && copy(from.c_str(), fromFd, to.c_str(), toFd, nullptr, nullptr) == 0;
#else
    (void)from, (void)fromFd, (void)to, (void)toFd;
    return false;
#endif
}

} // namespace platform::posix
