#pragma once

// POSIX only: a folder that takes no new file while this object lives, so
// that a file in it can only be written in place. As root (whom no mode bit
// stops) the folder is made immutable (chattr +i, on file systems that have
// the flag); otherwise it loses its write bits.
#include <filesystem>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

class FolderTakingNoNewFile {
public:
    explicit FolderTakingNoNewFile(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        m_done = ::geteuid() == 0 ? setImmutable(true) : ::chmod(m_folder.c_str(), 0555) == 0;
    }
    ~FolderTakingNoNewFile()
    {
        if (!m_done)
            return;
        if (::geteuid() == 0)
            setImmutable(false);
        else
            ::chmod(m_folder.c_str(), 0755);
    }
    FolderTakingNoNewFile(const FolderTakingNoNewFile&) = delete;
    FolderTakingNoNewFile& operator=(const FolderTakingNoNewFile&) = delete;
    bool done() const { return m_done; }

private:
    bool setImmutable(bool immutable) const
    {
        const int fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (set) {
            flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return set;
    }

    std::filesystem::path m_folder;
    bool m_done = false;
};
