#include "spacereservation.h"

#include "platform/replacementname.h"
#include "platform/spacecheck.h"
#include "platform/volume.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace run {

using combination::OutputShape;
using platform::OutputFile;

void setStandardOutputSpaceAside(OutputFile& file, const OutputShape& shape, const RunOptions& options)
{
    if (!file.isRegularFile())
        return;
    const std::uint64_t start = file.position();
    platform::SpaceNeed need;
    need.kept = start;
    need.finalSize = start + shape.size();
    need.unreserved = !options.reserveSpace || !platform::canReserve(file);
    platform::checkSpaceFor(file, need, options.volume);
    // Bytes after the offset (a file opened with <>) are not the run's to give back.
    if (options.reserveSpace && start == file.size())
        file.reserve(start, shape.size());
}

namespace {

// The files beside the output's names that are named as replacements and that
// this run does not write: they take room that the run cannot have.
std::vector<platform::OutputError::RoomTaker> roomTakers(HeldFiles& files, const OutputParts& parts)
{
    std::vector<std::filesystem::path> written;
    for (std::int64_t k = 0; k < parts.count(); ++k) {
        if (files.holds(k) && !files[k].pendingReplacement().empty())
            written.push_back(files[k].pendingReplacement());
    }
    std::vector<platform::OutputError::RoomTaker> takers;
    const platform::ReplacementsInFolder listed(parts.path(0));
    for (std::int64_t k = 0; k < parts.count(); ++k) {
        for (const std::filesystem::path& found : listed.beside(parts.path(k))) {
            std::error_code error;
            if (std::find(written.begin(), written.end(), found) != written.end()
                || !std::filesystem::is_regular_file(std::filesystem::symlink_status(found, error)))
                continue;
            const std::uintmax_t bytes = std::filesystem::file_size(found, error);
            if (!error && bytes > 0)
                takers.push_back({found, std::uint64_t(bytes)});
        }
    }
    return takers;
}

} // namespace

void refuseAnOverwriteWithoutSpace(const OutputFile& file, const RunOptions& options)
{
    if (file.writtenInPlace() != platform::InPlaceReason::None && (options.volume(file).copyOnWrite || platform::sharesBlocks(file)))
        throw platform::OutputError(platform::OutputError::Kind::DiskFull, file.path(),
                                    platform::OutputError::Finding::OverwriteCannotBeReserved);
}

void holdPartsIfTheRunFits(HeldFiles& files, const OutputParts& parts, std::int64_t startPart, const ResumePoint& point,
                           const RunOptions& options, ProofProgress* resumed)
{
    OutputFile& file = files[startPart];
    platform::SpaceNeed need;
    need.kept = point.offset;
    need.finalSize = parts.shape(startPart).size();
    need.replaced = platform::replacedBytes(file);
    const std::optional<platform::ReplacementsInFolder> listed =
        resumed && startPart + 1 < parts.count()
            ? std::optional(platform::ReplacementsInFolder(parts.path(startPart + 1)))
            : std::nullopt;
    for (std::int64_t k = startPart + 1; k < parts.count(); ++k) {
        need.laterSizes.push_back(parts.shape(k).size());
        // A resume writes a later part anew in the replacement that the stopped
        // run set aside for it (one that holds the beginning of that part, or nothing).
        std::optional<PendingReplacement> pending =
            resumed ? pendingReplacementOf(parts.path(k), parts.shape(k), *resumed, options.lineMaking, &*listed).found
                    : std::nullopt;
        if (!pending && !parts.exists(k))
            continue;
        const OutputFile& later = files.hold(k, pending ? std::move(pending->file) : OutputFile::open(parts.path(k)));
        // An unfinished replacement of an earlier run is written anew.
        need.givenBack += platform::allocatedBytes(later);
        need.replaced += platform::replacedBytes(later);
    }
    need.unreserved = !options.reserveSpace || !platform::canReserve(file);
    try {
        platform::checkSpaceFor(file, need, options.volume);
    } catch (platform::OutputError& error) {
        using Finding = platform::OutputError::Finding;
        if (error.finding() == Finding::NotEnoughSpace || error.finding() == Finding::NotEnoughSpaceBesideOldFile)
            error.setRoomTakers(roomTakers(files, parts));
        throw;
    }
}

void setSpaceAside(HeldFiles& files, const OutputParts& parts, std::int64_t startPart, const ResumePoint& point,
                   bool reserveSpace, RunFrontEnd& frontEnd)
{
    // Reserving 11 GB takes more than a second even on tmpfs: in steps, with a report after each.
    constexpr std::uint64_t kStep = std::uint64_t{64} << 20;
    OutputFile& file = files[startPart];
    const std::uint64_t end = parts.shape(startPart).size();
    std::uint64_t total = end - point.offset;
    for (std::int64_t k = startPart + 1; k < parts.count(); ++k)
        total += parts.shape(k).size();
    std::uint64_t done = 0;
    if (reserveSpace) {
        frontEnd.reportReserving(done, total);
        for (std::uint64_t offset = point.offset; offset < end; offset += kStep) {
            const std::uint64_t bytes = std::min(kStep, end - offset);
            // Where the file system cannot reserve, there is nothing more to wait for.
            const bool reserved = file.reserve(offset, bytes);
            done += reserved ? bytes : end - offset;
            frontEnd.reportReserving(done, total);
            if (!reserved)
                break;
        }
    }
    for (std::int64_t k = startPart + 1; k < parts.count(); ++k) {
        OutputFile& part = files.holds(k) ? files[k] : files.hold(k, OutputFile::open(parts.path(k)));
        // A part that is no regular file (a named pipe) is written as it comes.
        if (!part.isRegularFile())
            continue;
        part.truncate(0);
        if (!reserveSpace)
            continue;
        part.reserve(0, parts.shape(k).size());
        done += parts.shape(k).size();
        frontEnd.reportReserving(done, total);
    }
}

} // namespace run
