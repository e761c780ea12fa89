#include "generationrun.h"

#include "lineproducer.h"
#include "lines.h"
#include "outputerror.h"
#include "outputfile.h"
#include "resume.h"

#include <cstring>
#include <memory>

namespace combination {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// An open output with the index of its first missing line.
struct PreparedOutput {
    OutputFile file;
    std::int64_t first = 0;
};

// Opens the target and proves the run can finish there before anything in
// it changes; only then is the file cut (or emptied) and its space reserved.
PreparedOutput prepareOutput(const OutputTarget& target, const OutputShape& shape, const RunOptions& options)
{
    if (target.standardOutput)
        return {OutputFile::standardOutput(), shape.first};
    OutputFile file = OutputFile::open(target.path, target.resume ? OutputFile::Mode::Resume : OutputFile::Mode::Replace);
    ResumePoint point{shape.first, 0};
    const std::uint64_t finalSize = shape.size();
    try {
        if (target.resume)
            point = findResumePoint(file, shape);
        checkSpaceFor(file, finalSize, point.offset, options.volume);
    } catch (...) {
        file.discard();
        throw;
    }
    if (file.isRegularFile()) {
        file.truncate(point.offset);
        if (options.reserveSpace)
            file.reserve(point.offset, finalSize - point.offset);
    }
    return {std::move(file), point.nextIndex};
}

struct WrittenLines {
    std::int64_t end = 0;
    int stopSignal = 0;
};

// Produces the lines into a buffer a little larger than a block and writes
// whole blocks; what spills over a block boundary moves to the front. A stop
// request writes out the whole lines produced so far and ends there.
WrittenLines writeLines(OutputFile& file, const OutputShape& shape, std::int64_t from, RunFrontEnd& frontEnd,
                        const std::atomic<int>* stopRequest)
{
    const std::int64_t count = shape.count();
    const std::int64_t stride = progressStride(count);
    const std::size_t capacity = kBlockSize + LineProducer::kMaxLineLength + LineProducer::kOverhang;
    const std::unique_ptr<char[]> buffer(new char[capacity]);
    LineProducer producer(shape.length, from, shape.end, shape.format);
    std::size_t used = 0;
    // Positions in the output's own count, from 0 at its first line.
    std::int64_t nextReport = from - shape.first;

    while (!producer.finished()) {
        used += producer.fill(buffer.get() + used, capacity - used);
        for (; nextReport < producer.next() - shape.first; nextReport = (nextReport / stride + 1) * stride)
            frontEnd.reportProgress(nextReport, count);
        if (used >= kBlockSize) {
            file.write(buffer.get(), kBlockSize);
            used -= kBlockSize;
            std::memmove(buffer.get(), buffer.get() + kBlockSize, used);
        }
        if (stopRequest && !producer.finished()) {
            if (const int signal = stopRequest->load(std::memory_order_relaxed); signal != 0) {
                file.write(buffer.get(), used);
                return {producer.next(), signal};
            }
        }
    }
    file.write(buffer.get(), used);
    return {shape.end, 0};
}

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

RunResult runGeneration(RunFrontEnd& frontEnd, const RunOptions& options)
{
    RunResult result;
    const std::optional<OutputTarget> target = frontEnd.askOutputTarget();
    if (!target)
        return result;
    result.target = *target;

    StartControlGuard startControl(frontEnd);
    // The length is taken once: a change during the run affects the next run only.
    result.length = frontEnd.readLength();
    const OutputShape shape = shapeOf(*target, result.length);
    result.count = shape.count();
    WrittenLines written;
    {
        PreparedOutput output = prepareOutput(*target, shape, options);
        if (output.first == shape.end) {
            output.file.close();
            result.status = RunResult::Status::AlreadyComplete;
            result.lines = result.count;
            startControl.enable();
            frontEnd.showInformation("Soubor už je úplný, není co doplnit.");
            return result;
        }
        written = writeLines(output.file, shape, output.first, frontEnd, options.stopRequest);
        output.file.close();
    }
    result.lines = written.end - shape.first;
    if (written.stopSignal != 0) {
        result.status = RunResult::Status::Interrupted;
        result.stopSignal = written.stopSignal;
        return result;
    }
    result.status = RunResult::Status::Completed;
    frontEnd.reportProgress(result.count, result.count);
    startControl.enable();
    frontEnd.showInformation("Dogenerováno!");
    return result;
}

} // namespace combination
