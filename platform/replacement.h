#pragma once

#include "heldhandle.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

// The replacement of an existing file, in the shape of LLVM's
// sys::fs::TempFile: a new file beside the file that a name reaches, which
// only this run made (create, see replacementname.h), and the old file, held
// as it is until the new one takes its place in one step (commit). The steps
// between (reserving, writing, syncing and confirming the new file) are those
// of the OutputFile that writes it; a replacement that is not committed stays
// where it is, for a resume, or is removed with that file.
class Replacement {
public:
    using Handle = HeldHandle::Handle;
    static constexpr Handle kNoHandle = HeldHandle::kNone;

    // Creates a new file beside the file that `name` reaches, under a name
    // that nobody had taken, and sets `written` to it: its handle, open to
    // read and write; or kNoHandle, with the system's error (errno, or
    // GetLastError) as the creation left it.
    static Handle create(const std::filesystem::path& name, std::filesystem::path& written);

    Replacement() = default;
    // `old` holds the file to be replaced (kNoHandle where it has gone: the
    // replacement then takes the name); `written` is the new file; `target`
    // the name it takes, the file that the name given reaches.
    Replacement(Handle old, std::filesystem::path written, std::filesystem::path target) noexcept;
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    // Whether a new file waits to take the old one's place.
    bool pending() const { return !m_written.empty(); }
    // The new file, while it is not in place; empty otherwise.
    const std::filesystem::path& written() const { return m_written; }
    // The name it takes.
    const std::filesystem::path& target() const { return m_target; }
    // The old file, held; kNoHandle when there is none.
    Handle old() const { return m_old.get(); }

    // Puts the new file, open as `handle` (synced and confirmed whole), in the
    // old one's place and syncs the folder. Nothing moves when the old file is
    // no longer what the name reaches (NameTakenByAnotherFile), or the new one
    // is no longer where it was made (ChangedByAnotherProgram); OutputError
    // names `name` either way. Where the system swaps two names in one step
    // (Linux), the name is swapped and the old file must be what comes back,
    // to the last instant: a file another program put there meanwhile is
    // swapped back, whole, and the old file, under the new one's name, goes.
    // Where another program holds the old file open so that it cannot go,
    // `tryAgain` is asked whether to look again (it may wait first); when it
    // says no, or is empty, nothing moves (OpenInAnotherProgram).
    void commit(Handle handle, const std::filesystem::path& name, const std::function<bool()>& tryAgain = {});
    // Lets go of the old file, which stays as it is, and so does the new one.
    void releaseOld() noexcept;

private:
    // What each system does: whether the name still reaches the held file
    // (or, without one, nothing), and the move over it, which on Windows
    // lets go of the old file first. Each throws OutputError with the system's reason.
    bool targetStillHeld() const;
    // Whether the held old file may go now: no other program holds it open
    // without letting it go (Windows; on POSIX a name goes whoever reads the file).
    bool oldMayGo() const;
    static bool stillNamed(const std::filesystem::path& path, Handle handle);
    void moveOver(const std::filesystem::path& name);
    // Swaps the new file's name and the target's; false where the file
    // system cannot (Windows, or no such step), and nothing moved.
    bool exchange(const std::filesystem::path& name);
    // Removes the held old file that the new file's name reaches after an exchange.
    void removeOldUnderWrittenName() noexcept;
    // Puts the folder's new name on the disk (POSIX syncs it; Windows wrote through).
    void syncFolderOfTarget(const std::filesystem::path& name) const;
    static void close(Handle handle) noexcept;

    // Names drawn before a creation gives up (each was taken meanwhile).
    static constexpr int kAttempts = 100;

    HeldHandle m_old;
    std::filesystem::path m_written;
    std::filesystem::path m_target;
};

} // namespace platform
