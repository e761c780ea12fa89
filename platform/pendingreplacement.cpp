#include "outputfile.h"

#include "outputerror.h"
#include "replacementname.h"

#include <algorithm>
#include <utility>

// Which unfinished replacement a resume takes, the same on every system; the
// looks and opens it asks for are in outputfile_posix.cpp and outputfile_windows.cpp.
namespace platform {

namespace {

// Why a file beside the name, as a look shows it, is not the run's to take.
std::optional<ForeignReplacement::Why> notToTake(bool regular, std::uint64_t links, bool thisUsers)
{
    if (!regular)
        return ForeignReplacement::Why::NotARegularFile;
    if (links != 1)
        return ForeignReplacement::Why::OtherLinks;
    if (!thisUsers)
        return ForeignReplacement::Why::AnotherUsers;
    return std::nullopt;
}

} // namespace

std::optional<OutputFile> OutputFile::openPendingReplacement(const std::filesystem::path& path,
                                                             const std::function<bool(const OutputFile&)>& isThisOutputs,
                                                             ReplacementsSeen& seen, const ReplacementsInFolder* listed)
{
    std::vector<std::pair<std::filesystem::path, FileFacts>> found;
    const std::size_t longest = longestNameBeside(path);
    for (const std::filesystem::path& candidate : listed ? listed->beside(path, longest) : replacementsBeside(path, longest)) {
        if (std::optional<FileFacts> facts = factsOfName(candidate))
            found.emplace_back(candidate, std::move(*facts));
    }
    if (found.empty())
        return std::nullopt;

    // The old file is held first, as a new replacement holds it; where it has
    // gone, the replacement takes the name.
    struct HeldOld {
        Handle handle;
        ~HeldOld()
        {
            if (handle != kNoHandle)
                closeHandle(handle);
        }
    } old{holdToResume(path)};
    const std::filesystem::path target = fileReachedBy(path);
    const std::optional<std::string> oldIdentity =
        old.handle != kNoHandle ? std::optional(factsOf(old.handle).identity) : std::nullopt;
    // A file under the name that still carries the mark of what it replaced
    // was put there by a last step that swapped the names and ended before
    // the old file, then under the replacement's name, went: it goes now,
    // whoever it belongs to and whatever other names it has (they keep it).
    const std::optional<std::string> swappedOut = old.handle != kNoHandle ? replacesMarkOf(target, old.handle) : std::nullopt;

    // Largest first: the one that a stop left furthest on.
    std::vector<std::pair<std::uint64_t, std::filesystem::path>> candidates;
    for (const auto& [candidate, facts] : found) {
        if (swappedOut && *swappedOut == facts.identity && !facts.marksAReplacement) {
            if (removeIfItIs(candidate, facts.identity))
                seen.oldFilesRemoved.push_back(candidate);
        } else if (const auto why = notToTake(facts.regular, facts.links, facts.thisUsers)) {
            seen.leftAlone.push_back({candidate, *why});
        } else {
            candidates.emplace_back(facts.size, candidate);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    for (const auto& [size, candidate] : candidates) {
        // Looked at again through its handle: it may have changed since.
        bool heldElsewhere = false;
        const Handle handle = openCandidate(candidate, heldElsewhere);
        if (handle == kNoHandle) {
            if (heldElsewhere)
                seen.leftAlone.push_back({candidate, ForeignReplacement::Why::HeldByAnotherRun});
            continue;
        }
        OutputFile file(handle, path, true, false);
        file.m_replacement = Replacement(kNoHandle, candidate, target);
        const FileFacts facts = factsOf(handle);
        if (const auto why = notToTake(facts.regular, facts.links, facts.thisUsers)) {
            seen.leftAlone.push_back({candidate, *why});
            continue;
        }
        if (!lockForRun(handle, Mode::Resume)) {
            seen.leftAlone.push_back({candidate, ForeignReplacement::Why::HeldByAnotherRun});
            continue;
        }
        const std::optional<std::string> madeFor = replacesMarkOf(candidate, handle);
        if (!isThisOutputs(file)) {
            seen.leftAlone.push_back({candidate, ForeignReplacement::Why::NotThisOutput});
            continue;
        }
        // Made for a file that the name no longer reaches; where the name
        // reaches nothing now, taking it puts nothing aside.
        if (madeFor && oldIdentity && *madeFor != *oldIdentity) {
            seen.leftAlone.push_back({candidate, ForeignReplacement::Why::MadeForAnotherFile});
            continue;
        }
        // What the stopped run gave it of the old file may not have reached the
        // disk before a power cut: it is given again, from the old file as it is now.
        if (old.handle != kNoHandle)
            giveIdentityAgain(path, target, old.handle, candidate, handle);
        // Marked again for the old file it replaces now, so that a last step that
        // swaps the names and is cut short leaves an old file known as such.
        file.m_replacesMarked = old.handle != kNoHandle ? markAsReplacing(candidate, handle, old.handle) : madeFor.has_value();
        file.m_replacement = Replacement(std::exchange(old.handle, kNoHandle), candidate, target);
        file.m_position = file.size();
        file.startWriting();
        file.m_unsynced = true;
        return file;
    }
    return std::nullopt;
}

} // namespace platform
