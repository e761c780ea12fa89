#include "outputpreparation.h"

#include "resumepoint.h"
#include "resumestart.h"
#include "spacereservation.h"
#include "strayparts.h"

#include "platform/devicename.h"
#include "platform/replacementname.h"

#include <optional>
#include <vector>

namespace run {

using combination::OutputShape;
using platform::OutputFile;

namespace {

// Standard output: the shell opened it, so nothing of it is cut or removed.
PreparedOutput prepareStandardOutput(const OutputTarget& target, const OutputShape& shape, const RunOptions& options)
{
    HeldFiles files(1, "-");
    OutputFile& file = files.hold(0, target.standardStream == 1 ? OutputFile::standardOutput()
                                                                : OutputFile::standardStream(target.standardStream, target.path));
    setStandardOutputSpaceAside(file, shape, options);
    return {std::move(files), {}, 0, shape.first};
}

// The parts of an earlier split that lie past this plan, held until the
// output is complete. A file named like a part that is no part of an output
// is refused: nothing has changed yet.
std::vector<OutputFile> holdStrayParts(const OutputTarget& target, const OutputParts& parts, const OutputShape& shape)
{
    if (!parts.split())
        return {};
    const StrayParts strays = findStrayParts(*parts.plan(), shape, target.path);
    if (!strays.ofAnotherOutput.empty())
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, strays.ofAnotherOutput.front(),
                                    platform::OutputError::Finding::PartOfAnotherOutput);
    if (!strays.foreign.empty())
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, strays.foreign.front(),
                                    platform::OutputError::Finding::NamedLikeAPart);
    std::vector<OutputFile> held;
    for (const std::filesystem::path& path : strays.ofAnOutput)
        held.push_back(OutputFile::open(path, OutputFile::Mode::Hold));
    return held;
}

// A new run over a name beside which this user's own earlier runs left
// unfinished replacements that no run holds: they would only take room from
// this run, which does not go on from them, so they go before the space is
// checked. Others' files of that form, and those a run holds, stay and are named.
void removeOwnLeftovers(const OutputParts& parts, RunFrontEnd& frontEnd)
{
    const platform::ReplacementsInFolder listed(parts.path(0));
    std::vector<std::filesystem::path> removed;
    for (std::int64_t k = 0; k < parts.count(); ++k) {
        platform::ReplacementsSeen seen;
        try {
            for (;;) {
                seen.leftAlone.clear();
                std::optional<OutputFile> found = OutputFile::openPendingReplacement(
                    parts.path(k), [](const OutputFile&) { return true; }, seen, &listed);
                if (!found)
                    break;
                const std::filesystem::path name = found->pendingReplacement();
                found->removeUnfinishedReplacement();
                std::error_code error;
                if (std::filesystem::symlink_status(name, error).type() != std::filesystem::file_type::not_found)
                    break;
                removed.push_back(name);
            }
        } catch (const platform::OutputError&) {
            // The file itself is held by another run or cannot be opened: its open says so.
            continue;
        }
        // The old file that a finished run's last step left is as much a leftover of it.
        removed.insert(removed.end(), seen.oldFilesRemoved.begin(), seen.oldFilesRemoved.end());
        for (const platform::ForeignReplacement& found : seen.leftAlone)
            frontEnd.reportLeftAlone(found);
    }
    if (!removed.empty())
        frontEnd.reportLeftoversRemoved(removed);
}

} // namespace

// Until every check has passed and the space of every part is set aside, no
// file that exists changes. An existing file is never written: its
// replacement is, beside it.
PreparedOutput prepareOutput(const OutputTarget& target, const OutputParts& parts, const OutputShape& shape,
                             const RunOptions& options, RunFrontEnd& frontEnd)
{
    if (target.standardOutput)
        return prepareStandardOutput(target, shape, options);
    // Every part of a set shares the name before its first dot, which alone makes a device.
    const std::filesystem::path& name = parts.path(0);
    if (platform::namesADevice(name) && !(options.nullDeviceAllowed && !parts.split() && platform::isNullDeviceName(name)))
        throw platform::OutputError(platform::OutputError::Kind::AccessDenied, name,
                                    platform::OutputError::Finding::DeviceName);
    if (!target.resume)
        removeOwnLeftovers(parts, frontEnd);
    HeldFiles files(parts.count(), name);
    try {
        ProofProgress proof{frontEnd};
        const ResumeStart start = !target.resume ? ResumeStart{0, OutputFile::Mode::Replace}
            : parts.split() ? partToResume(parts, shape, files, proof, options.lineMaking)
                            : fileToResume(name, shape, files, proof, options.lineMaking);
        const std::int64_t startPart = start.startPart;
        OutputFile& file = files.holds(startPart)
            ? files[startPart]
            : files.hold(startPart, OutputFile::open(parts.path(startPart), start.mode));
        const OutputShape startShape = parts.shape(startPart);
        ResumePoint point{startShape.first, 0};
        if (start.point) {
            point = *start.point;
        } else if (start.mode == OutputFile::Mode::Resume && file.isRegularFile()
                   && file.inPlaceMark() == inPlaceMarkOf(startShape)) {
            // What follows the lines a stopped run in place wrote is the old file's, not a cut line.
            point = pointAfterWrittenInPlace(file, startShape, proof.from(proof.before), options.lineMaking);
            file.removeMarkWhenFinished();
        } else if (start.mode == OutputFile::Mode::Resume) {
            try {
                point = findResumePoint(file, startShape, proof.from(proof.before), options.lineMaking);
            } catch (const ResumeRefused&) {
                // The old file is no beginning either: what was wrong with the replacement is the news.
                if (start.damagedReplacement)
                    throw ResumeRefused(*start.damagedReplacement);
                throw;
            }
        }
        refuseAnOverwriteWithoutSpace(file, options);
        std::vector<OutputFile> strays = holdStrayParts(target, parts, shape);
        holdPartsIfTheRunFits(files, parts, startPart, point, options, target.resume ? &proof : nullptr);
        // Asked once the run is known to fit, before any space is set aside.
        for (std::int64_t k = 0; k < parts.count(); ++k) {
            if (files.holds(k) && files[k].writtenInPlace() != platform::InPlaceReason::None
                && !frontEnd.confirmWritingInPlace(files[k].path(), files[k].writtenInPlace()))
                throw WritingInPlaceDeclined{};
        }
        if (file.isRegularFile()) {
            // A resumed file loses what follows its last whole line; a new one holds nothing.
            file.beginAt(point.offset);
            setSpaceAside(files, parts, startPart, point, options.reserveSpace, frontEnd);
        }
        for (std::int64_t k = 0; k < parts.count(); ++k) {
            if (files.holds(k) && files[k].writtenInPlace() != platform::InPlaceReason::None) {
                frontEnd.reportWrittenInPlace(files[k].path(), files[k].writtenInPlace());
                files[k].markAsWrittenInPlace(inPlaceMarkOf(parts.shape(k)));
            }
            if (files.holds(k) && files[k].otherNamesOfReplaced() > 0)
                frontEnd.reportOtherNamesKept(files[k].path(), files[k].otherNamesOfReplaced());
        }
        return {std::move(files), std::move(strays), startPart, point.nextIndex};
    } catch (...) {
        files.discardAll();
        throw;
    }
}

} // namespace run
