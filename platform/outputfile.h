#pragma once

#include "heldhandle.h"
#include "outputerror.h"
#include "replacement.h"
#include "writebehind.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ReplacementsInFolder;

// Puts the names of the folder that holds `file` on the disk (a file created,
// renamed or removed there); a failure throws OutputError for `name`.
// Nothing to do on Windows.
void syncFolderOf(const std::filesystem::path& file, const std::filesystem::path& name);

// Why an existing file is written over where it is rather than replaced by a
// new file beside it: the new file could not be what the old one is.
enum class InPlaceReason {
    // It is replaced by a new file. Other names (hard links) that reach it
    // keep its old content, as a snapshot made with `cp -al` needs.
    None,
    // It belongs to another user (or group) that a new file of this user's cannot be given.
    OwnedByAnotherUser,
    // Its permissions (ACL) or extended attributes cannot be copied to a new file.
    PermissionsNotKept,
    // Its folder takes no new file from this user.
    FolderNotWritable,
    // Its name cannot be given to another file: something is mounted there
    // (a bind-mounted file), or its folder only takes new names (chattr +a).
    NameCannotMove,
};

// A file beside the output named as its replacement that a resume did not take, and why.
struct ForeignReplacement {
    enum class Why {
        // A link, a folder, a pipe or a device.
        NotARegularFile,
        // Other names reach it too.
        OtherLinks,
        // Another user's.
        AnotherUsers,
        // Another run writes it now.
        HeldByAnotherRun,
        // Its bytes are no beginning of this output.
        NotThisOutput,
        // It was made to replace a file that the name no longer reaches: the
        // name now reaches another program's file, which it must not replace.
        MadeForAnotherFile,
    };
    std::filesystem::path path;
    Why why = Why::NotARegularFile;
};

// What a look at a file beside the output shows (OutputFile's policy of a resume asks it).
struct FileFacts {
    bool regular = false;
    std::uint64_t links = 1;
    bool thisUsers = false;
    std::uint64_t size = 0;
    // The file itself, on its volume (device and inode).
    std::string identity;
    // It carries the mark of a replacement (what it was made to replace); a
    // look by name says, one by handle leaves it to replacesMarkOf.
    bool marksAReplacement = false;
};

// What a search for an unfinished replacement found beside a name and did not take.
struct ReplacementsSeen {
    // Not the run's to take; each stays as it is.
    std::vector<ForeignReplacement> leftAlone;
    // Old files that an earlier run's last step had already swapped out of
    // the name, and that were still to go: removed.
    std::vector<std::filesystem::path> oldFilesRemoved;
};

// The file a run writes (a FileReader reads it). An existing regular file is
// replaced: the run writes a new file beside it, under a name that only it
// could have chosen (see replacementname.h), which takes the old file's owner,
// group, mode, ACL and extended attributes and, once it is complete, its
// place in one step. Where a new file cannot be what the old one is (see
// InPlaceReason), the old file itself is written over, from its first byte.
// A file opened to be written is locked against every other writer and reader
// of kombinace until it is closed (standard output too, when it is a file);
// one opened to be read, against writers. A file opened by name is one that
// the name reaches once it is locked. Every failure throws OutputError; the
// file is released on every way out.
class OutputFile {
public:
    enum class Mode {
        // Create the file; for an existing regular file, hold it as it is and
        // create its replacement, which is what is written (or, where the
        // replacement could not be what the old file is, write it in place).
        Replace,
        // Open an existing file to read its end and append to it (an
        // unfinished replacement is opened by openPendingReplacement).
        Resume,
        // Open an existing file to read it only: FileReader::open.
        Read,
        // Hold an existing file against every other run, as a writer does,
        // without writing it: a file the run removes at its end.
        Hold,
    };

    // --- Opening and holding ---------------------------------------------
    static OutputFile open(const std::filesystem::path& path, Mode mode = Mode::Replace);
    static OutputFile standardOutput();
    // The standard stream (0, 1 or 2) that is a regular file and that the name
    // reaches (/dev/stdout, /proc/self/fd/1, or the file itself); nothing otherwise.
    static std::optional<int> standardStreamReachedBy(const std::filesystem::path& path);
    // Whether standard input reads the regular file that the name reaches (a
    // shell's `< out.txt`); never on Windows, whose streams have no such names.
    static bool standardInputReads(const std::filesystem::path& path);
    // That stream, written as standard output is: from where the shell left it.
    static OutputFile standardStream(int stream, const std::filesystem::path& name);
    // The unfinished replacement of `path` that an earlier run left beside it,
    // held with the old file (where it still exists): the first that is a
    // regular file with no other name, this user's, written by no other run,
    // made for the file the name reaches now, and that `isThisOutputs`
    // accepts, largest first. Nothing when there is none; what was found and
    // not taken is in `seen`. The candidates are looked for in `listed` where
    // given (a folder listed once for many files). The policy is the same on
    // every system (pendingreplacement.cpp).
    static std::optional<OutputFile> openPendingReplacement(const std::filesystem::path& path,
                                                            const std::function<bool(const OutputFile&)>& isThisOutputs,
                                                            ReplacementsSeen& seen,
                                                            const ReplacementsInFolder* listed = nullptr);
    // Whether anything beside the file that `path` reaches is named as its replacement.
    static bool hasReplacementBeside(const std::filesystem::path& path);
    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // --- What it is and what holds it --------------------------------------
    // Devices and pipes have no size, space or reservation (what the file
    // system takes and what the file occupies there: volume.h).
    bool isRegularFile() const;
    std::uint64_t size() const;

    // --- Before the first line: where writing begins, and its space --------
    // Writing begins at `offset`: the file is cut there, except a file written
    // in place, whose old bytes stay until the lines reach them (and the rest
    // of them goes as the file is finished).
    void beginAt(std::uint64_t offset);
    // Cuts or empties the file; writing goes on at its new end. A file of that
    // length already keeps what is reserved past it.
    void truncate(std::uint64_t length);
    // Sets aside `bytes` of space from `offset` on without changing the length
    // or the bytes there. False where the file system cannot; a lack of space
    // (or of quota) throws Disk Full.
    bool reserve(std::uint64_t offset, std::uint64_t bytes);

    // A file written in place carries a mark of its own until it is finished:
    // `what` (the output it is being made into), so that a resume of a stopped
    // run knows that what follows the lines written is what is left of the
    // old file, and a check tells it from a finished file. Set on the disk
    // before the first line overwrites anything; none where the file system
    // keeps no such mark. The mark goes once the finished file is on the disk.
    void markAsWrittenInPlace(const std::string& what);
    // The mark a stopped run in place left on this file, if any.
    std::optional<std::string> inPlaceMark() const;
    static std::optional<std::string> inPlaceMarkOf(const std::filesystem::path& path);
    // For a resume that completes a file a run in place left: its mark goes
    // once the file is finished.
    void removeMarkWhenFinished() { m_marked = true; }

    // --- Writing and ending -------------------------------------------------
    // Writes all of it; on Linux the data written so far goes to the disk as
    // the file grows and leaves the page cache, so that a long run keeps only
    // a few windows of it in memory.
    void write(const char* data, std::size_t size);
    // One write of the system: what it took, at least a byte, or 0 when a
    // signal came first.
    std::size_t writeSome(const char* data, std::size_t size);
    // What a write takes now without waiting for a reader: for a pipe or a
    // terminal 0 when its reader takes nothing, else as much as it takes for
    // sure; for any other file, and on Windows, which does not tell, everything.
    std::size_t takesAtOnce() const;
    // While a write waits for the disk to take the data written before it (the
    // write-behind, which runs on a thread of its own), `hook` runs on the
    // writing thread about every 20 ms: a window answers its events there.
    void whileWaitingForTheDisk(std::function<void()> hook) { m_writeBehind.whileWaiting(std::move(hook)); }
    // Bytes written, from the start of the file (after truncate: from there).
    std::uint64_t position() const { return m_position; }
    // Gives back the unused reservation and puts the file's data on the disk;
    // the file stays open (and locked). A failure is Disk Full.
    void finish();
    // Once finished: the name still reaches this file, which holds
    // `expectedSize` bytes and no hole; otherwise another program has cut,
    // moved or replaced it (OutputError, ChangedByAnotherProgram). Standard
    // output, a device and a pipe have nothing to confirm.
    void confirmWhole(std::uint64_t expectedSize) const;
    // Once finished and confirmed whole: a replacement takes the place of the
    // file it replaces in one step, the folder synced, and the name reaches
    // it from then on. Nothing for a file written under its own name. When
    // the old file is no longer where the name leads, or the replacement is
    // not where it was made, nothing moves (ChangedByAnotherProgram).
    // Where another program holds the old file open so that it cannot go
    // (Windows), `tryAgain` says whether to look again (Replacement::commit).
    void putInPlace(const std::function<bool()>& tryAgain = {});
    // For a run that stops: finish() puts nothing on the disk itself, so that
    // the stop does not wait for a slow disk; the system writes the data in
    // its own time, and a resume proves what reached the disk.
    void leaveSyncToTheSystem() { m_syncLeftToTheSystem = true; }
    // finish(), then releases the file even when closing reports an error.
    void close();
    // For a run that never started: closes the file and removes it again when
    // this open created it. Only that file goes: one that has taken its name
    // meanwhile stays.
    void discard() noexcept;
    // For a part set aside that no line reached: when it is empty, removes it
    // (while it is still held, so that no other run can have it; a new file
    // on Windows, which cannot be, as the run lets go of it, when the name
    // still reaches it), and closes it either way. An empty replacement goes;
    // the file it was to replace stays.
    void removeIfEmpty() noexcept;
    // For a file held to be removed: removes exactly the file held, while it
    // is held (POSIX: when the name still reaches it; Windows: on closing the
    // handle), and closes it.
    void removeHeld() noexcept;
    // For an unfinished replacement that openPendingReplacement found, which a
    // new run does not take: removes exactly that file while it is held
    // (POSIX: when its name still reaches it; Windows: on closing), never the
    // file it was to replace, and closes it.
    void removeUnfinishedReplacement() noexcept;

    bool isOpen() const { return m_handle.held(); }
    bool created() const { return m_created; }
    // Why the existing file is written over in place; None for a new file or a replacement.
    InPlaceReason writtenInPlace() const { return m_inPlace; }
    // For a replacement: how many other names (hard links) reach the file it
    // replaces, which keep the old content once the name has the new one.
    std::uint64_t otherNamesOfReplaced() const { return m_otherNamesOfReplaced; }
    // The name the run was given (messages name it).
    const std::filesystem::path& path() const { return m_path; }
    // The replacement being written and not yet in place; empty otherwise
    // (also once it has been put in place).
    const std::filesystem::path& pendingReplacement() const { return m_replacement.written(); }
    // The system's handle of the file, and of the old file a replacement is
    // to take the place of (kNoHandle when it replaces none), for the
    // questions volume.h asks of them.
    using Handle = Replacement::Handle;
    static constexpr Handle kNoHandle = Replacement::kNoHandle;
    Handle handle() const { return m_handle.get(); }
    Handle replacedFile() const { return m_replacement.old(); }

private:
    // Reading (a check, the proof of a resume) is a FileReader's, and so is
    // standard input, which is only read.
    friend class FileReader;
    static OutputFile standardInput();

    OutputFile(Handle handle, std::filesystem::path path, bool ownsHandle, bool created);
    // Opens the replacement of the regular file `path`, holding the old file
    // as it is; or that file itself, to be written in place.
    static OutputFile openReplacement(const std::filesystem::path& path);
    // The old file that `held` holds, as the file written in place for `why`.
    static OutputFile openInPlace(const std::filesystem::path& path, Handle held, InPlaceReason why);
    // Removes the file this open created, and only that file (when it is
    // empty, for `onlyWhenEmpty`), and lets go of it.
    void removeMade(bool onlyWhenEmpty) noexcept;
    // The name that reaches the bytes written now: the replacement's until it is in place.
    const std::filesystem::path& currentName() const { return m_replacement.pending() ? m_replacement.written() : m_path; }
    // A file opened to be written: synced when finished, and written behind where the system can.
    void startWriting();

    // What the policy of a resume (pendingreplacement.cpp) asks of each system.
    // What a look at a file shows, by its name (never through a link) or by its handle.
    static std::optional<FileFacts> factsOfName(const std::filesystem::path& path);
    static FileFacts factsOf(Handle handle);
    // The longest name the folder of the file that `path` reaches takes.
    static std::size_t longestNameBeside(const std::filesystem::path& path);
    // Opens a candidate to be read and written, never through a link and never
    // waiting for a pipe; kNoHandle when it cannot be, with `heldElsewhere`
    // when another run holds it.
    static Handle openCandidate(const std::filesystem::path& path, bool& heldElsewhere);
    // Holds the file that `path` reaches as a resume holds the old file of a
    // replacement; kNoHandle where there is none. A failure throws OutputError.
    static Handle holdToResume(const std::filesystem::path& path);
    // The lock of a run (a writer's or, for Mode::Read, a reader's); false when another run holds it.
    static bool lockForRun(Handle handle, Mode mode);
    // Removes the file at `path` when it is still the file `identity` names.
    static bool removeIfItIs(const std::filesystem::path& path, const std::string& identity);
    // The identity of the file a replacement was made to replace, as it
    // carries it; nothing where the file system keeps no such mark.
    static std::optional<std::string> replacesMarkOf(const std::filesystem::path& path, Handle handle);
    // Marks the replacement `handle` as made to replace `old`; false where the file system keeps no such mark.
    static bool markAsReplacing(const std::filesystem::path& path, Handle handle, Handle old);
    // Gives a replacement that a resume takes what the old file is now; a
    // failure throws OutputError for `path`. Nothing where the last step gives it.
    static void giveIdentityAgain(const std::filesystem::path& path, const std::filesystem::path& oldName, Handle old,
                                  const std::filesystem::path& newName, Handle handle);
    void release() noexcept;
    // Gives back what reserve() set aside beyond the bytes written.
    void releaseReservation() noexcept;
    // The platform's steps of close(): a stream of the process gives up its
    // lock and stays open; a file of its own is closed, with the system's
    // reason when that fails.
    static void unlockStream(Handle handle) noexcept;
    static std::optional<std::string> closeHandle(Handle handle) noexcept;
    // A pipe or a terminal, which is read in order rather than at offsets.
    static bool readsInOrder(Handle handle);

    HeldHandle m_handle;
    std::filesystem::path m_path;
    bool m_ownsHandle;
    bool m_created;
    std::uint64_t m_position = 0;
    std::uint64_t m_reservedEnd = 0;
    // Opened to be written: its data is synced when it is finished, if this
    // handle wrote any or completes a file that an earlier run began.
    bool m_writer = false;
    bool m_unsynced = false;
    WriteBehind m_writeBehind;
    // What a replacement writes and the old file it replaces, held as it is.
    Replacement m_replacement;
    InPlaceReason m_inPlace = InPlaceReason::None;
    std::uint64_t m_otherNamesOfReplaced = 0;
    // The file carries the mark of a run in place, which goes as it is finished.
    bool m_marked = false;
    // A replacement that carries the identity of the file it replaces (POSIX),
    // which goes once it is in that file's place.
    bool m_replacesMarked = false;
    // The folder that holds a file this run created has been synced, so that its name lasts.
    bool m_folderSynced = false;
    bool m_syncLeftToTheSystem = false;
    bool m_readsInOrder;
};

// What is said of a file that another run holds, to one that opens it as `mode` says.
OutputError heldByAnotherRun(const std::filesystem::path& path, OutputFile::Mode mode);

} // namespace platform
