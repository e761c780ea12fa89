#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Why the output could not be written, as facts: what kind of failure it is,
// the path, and either the operating system's own reason or what kombinace
// found itself. The sentences people read are made from them in texts/.
class OutputError : public std::runtime_error {
public:
    enum class Kind {
        AccessDenied,
        DiskFull,
        // The disk or the connection to it failed (EIO): no lack of space.
        InputOutput,
    };

    enum class Finding {
        // The operating system refused; systemReason() says why.
        SystemRefused,
        // Another run of kombinace writes the file now: a second writer is refused,
        WrittenByAnotherRun,
        // and so is a check of it until that run ends.
        StillBeingWritten,
        // Another program holds the file open so that it cannot be written or replaced (Windows).
        HeldByAnotherProgram,
        // The largest file of the output is larger than the file system takes
        LargerThanFileSystemTakes,
        // or than the process may write (ulimit -f).
        LargerThanProcessMayWrite,
        // The output does not fit the free space.
        NotEnoughSpace,
        // The replacement of an existing file does not fit beside it; it
        // would once the old file were removed.
        NotEnoughSpaceBesideOldFile,
        // The file system has no room (no free inode, no quota) for a new file.
        NoRoomForANewFile,
        // The file is named like a part of a split output but holds no part of one,
        NamedLikeAPart,
        // or holds a part of another output (another length or form of line).
        PartOfAnotherOutput,
        // While the run wrote it, another program cut, moved or replaced the file.
        ChangedByAnotherProgram,
        // At the end of a replacement the name no longer reaches the old file
        // (another program moved it away or put a file of its own there):
        // nothing replaces that file, and the new one stays beside it.
        NameTakenByAnotherFile,
        // At the end of a replacement another program holds the old file open
        // so that it cannot go (Windows): the new one, complete, stays beside it.
        OpenInAnotherProgram,
        // The name is a socket's, which no file opens.
        SocketAtTheName,
        // The file system took no byte past `space().allowed` of a file
        // (FUSE says no more than that it is not permitted).
        FileSystemTakesNoMore,
        // A name of a device (NUL, COM1, …), not of a file.
        DeviceName,
        // The file can only be written over in place, and the file system
        // (copy-on-write) cannot set aside the space of an overwrite.
        OverwriteCannotBeReserved,
        // A split set of `space().asked` parts, of which the process may hold
        // only `space().allowed` open (ulimit -n).
        MorePartsThanOpenFiles,
        // The file is standard error's: the program's own messages would land among its lines.
        StandardErrorIsTheFile,
        // Standard input reads the file that the run is to write.
        StandardInputIsTheFile,
        // A split set is named after a standard stream or a device, beside which no part can go.
        SplitIntoAStream,
    };

    // The sizes behind a finding about space: what the output asks for and
    // what the file system or the process allows.
    struct Space {
        enum class Subject {
            // A whole file, or the largest part of a split set,
            File,
            LargestPart,
            // the parts of a split set together,
            Parts,
            // what a resumed file still needs.
            Rest,
        };
        Subject subject = Subject::File;
        std::uint64_t asked = 0;
        std::uint64_t allowed = 0;
    };

    OutputError(Kind kind, std::filesystem::path path, std::string systemReason, bool brokenPipe = false);
    OutputError(Kind kind, std::filesystem::path path, Finding finding);
    OutputError(Kind kind, std::filesystem::path path, Finding finding, Space space);

    Kind kind() const { return m_kind; }
    const std::filesystem::path& path() const { return m_path; }
    // The path as messages show it, quoted where it needs to be.
    std::string pathText() const;
    Finding finding() const { return m_finding; }
    // The operating system's reason, in its own words (for SystemRefused).
    const std::string& systemReason() const { return m_systemReason; }
    const Space& space() const { return m_space; }
    // For a lack of space: files beside the output that take some of the
    // room and that the run leaves as they are (another user's or another
    // run's unfinished replacements, say), each with the bytes it occupies.
    struct RoomTaker {
        std::filesystem::path path;
        std::uint64_t bytes = 0;
    };
    const std::vector<RoomTaker>& roomTakers() const { return m_roomTakers; }
    void setRoomTakers(std::vector<RoomTaker> takers) { m_roomTakers = std::move(takers); }
    // The reader of a pipe went away: the output is not wanted any more.
    bool brokenPipe() const { return m_brokenPipe; }

private:
    Kind m_kind;
    std::filesystem::path m_path;
    Finding m_finding = Finding::SystemRefused;
    std::string m_systemReason;
    std::vector<RoomTaker> m_roomTakers;
    Space m_space;
    bool m_brokenPipe = false;
};

} // namespace platform
