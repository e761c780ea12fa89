#include "generationrun.h"

#include "outputpreparation.h"
#include "strayparts.h"
#include "outputwriting.h"

#include "combination/splitplan.h"
#include "platform/devicename.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/replacementname.h"

namespace run {

using combination::OutputShape;
using platform::OutputFile;

namespace {

class StartControlGuard {
public:
    explicit StartControlGuard(RunFrontEnd& frontEnd)
        : m_frontEnd(frontEnd)
    {
        m_frontEnd.setStartEnabled(false);
    }
    ~StartControlGuard()
    {
        if (!m_released)
            m_frontEnd.setStartEnabled(true);
    }
    void enable()
    {
        m_released = true;
        m_frontEnd.setStartEnabled(true);
    }

private:
    RunFrontEnd& m_frontEnd;
    bool m_released = false;
};

} // namespace

IncompleteOutput::IncompleteOutput(const platform::OutputError& error, RunResult result, bool mayEndInsideALine)
    : platform::OutputError(error)
    , m_result(std::move(result))
    , m_mayEndInsideALine(mayEndInsideALine)
{
}

std::int64_t progressStride(std::int64_t count)
{
    return count >= 2000 ? 1000 : 100;
}

OutputShape shapeOf(const OutputTarget& target, int length)
{
    OutputShape shape = OutputShape::whole(length, target.format);
    shape.first = target.first;
    if (target.last)
        shape.end = *target.last + 1;
    return shape;
}

std::optional<std::filesystem::path> missingResumeFile(const OutputTarget& target, int length)
{
    if (!target.resume || target.standardOutput)
        return std::nullopt;
    const OutputParts parts(target, shapeOf(target, length));
    const std::filesystem::path first = parts.path(0);
    std::error_code error;
    if (std::filesystem::exists(first, error) || error || platform::OutputFile::hasReplacementBeside(first))
        return std::nullopt;
    // A crash can keep the names of a set's later parts and lose the first one's.
    for (std::int64_t k = 1; k < parts.count(); ++k) {
        if (std::filesystem::exists(parts.path(k), error) || error)
            return std::nullopt;
    }
    return first;
}

RunResult runGeneration(RunFrontEnd& frontEnd, const RunOptions& options)
{
    RunResult result;
    std::optional<OutputTarget> target = frontEnd.askOutputTarget();
    if (!target)
        return result;
    // Part names, stray parts, messages and the resume command all take the name the system writes.
    if (!target->standardOutput)
        target->path = platform::nameAsWritten(target->path);
    // A name of a standard stream that is a file (/dev/stdout, /proc/self/fd/1)
    // is that stream, written where the shell left it.
    // A file that standard error writes to, under a name of its own, would
    // get the program's messages among its lines; a split set is named after
    // a file, never a stream.
    if (!target->standardOutput) {
        const std::optional<int> stream = platform::OutputFile::standardStreamReachedBy(target->path);
        if (stream == 2 && !platform::namesAStreamOrDevice(target->path))
            throw platform::OutputError(platform::OutputError::Kind::AccessDenied, target->path,
                                        platform::OutputError::Finding::StandardErrorIsTheFile);
        // A file that standard input reads is what the caller gave as its input: it is not written.
        if (!stream && platform::OutputFile::standardInputReads(target->path))
            throw platform::OutputError(platform::OutputError::Kind::AccessDenied, target->path,
                                        platform::OutputError::Finding::StandardInputIsTheFile);
        // (A Windows device name is refused as one where the output is prepared.)
        if (target->splitSize && !platform::namesADevice(target->path)
            && (stream || platform::namesAStreamOrDevice(target->path)))
            throw platform::OutputError(platform::OutputError::Kind::AccessDenied, target->path,
                                        platform::OutputError::Finding::SplitIntoAStream);
        if (stream && !target->resume && !target->splitSize) {
            target->standardOutput = true;
            target->standardStream = *stream;
        }
    }
    result.target = *target;

    StartControlGuard startControl(frontEnd);
    // The length is taken once: a change during the run affects the next run only.
    result.length = frontEnd.readLength();
    const OutputShape shape = shapeOf(*target, result.length);
    result.count = shape.count();
    const OutputParts parts(*target, shape);
    std::optional<PreparedOutput> prepared;
    try {
        prepared.emplace(prepareOutput(*target, parts, shape, options, frontEnd));
    } catch (const WritingInPlaceDeclined&) {
        return result;
    }
    PreparedOutput& output = *prepared;
    result.lastFile = parts.path(output.startPart);
    if (output.first == shape.end) {
        // A complete replacement that a stop kept from its place takes it now.
        OutputFile& file = output.files[output.startPart];
        file.finish();
        file.confirmWhole(parts.shape(output.startPart).size());
        file.putInPlace([&] { return frontEnd.tryReplacingAgain(file.path()); });
        output.files.closeAll();
        removeStrayParts(output.strays);
        result.status = RunResult::Status::AlreadyComplete;
        result.lines = result.count;
        startControl.enable();
        frontEnd.reportCompletion(Completion::AlreadyComplete);
        return result;
    }
    ProgressCounter progress{frontEnd, shape, progressStride(shape.count()), output.first - shape.first};
    PartsWritten written;
    try {
        written = writeAllParts(output, parts, target->standardOutput, progress, options);
    } catch (const CutAfterFailure& cut) {
        result.status = RunResult::Status::Failed;
        result.lines = cut.end() - shape.first;
        result.lastFile = parts.path(cut.part());
        result.unfinished = cut.unfinished();
        throw IncompleteOutput(cut.error(), result, cut.cutFailed());
    }
    result.lines = written.lines.end - shape.first;
    result.lastFile = parts.path(written.lastPart);
    result.unfinished = written.unfinished;
    if (written.lines.stopSignal != 0) {
        result.status = RunResult::Status::Interrupted;
        result.stopSignal = written.lines.stopSignal;
        return result;
    }
    result.status = RunResult::Status::Completed;
    frontEnd.reportProgress(result.count, result.count);
    startControl.enable();
    frontEnd.reportCompletion(Completion::Written);
    return result;
}

} // namespace run
