#include "generationrun.h"

#include "estimate.h"
#include "lineproducer.h"
#include "lines.h"
#include "outputerror.h"
#include "outputfile.h"

#include <cstring>
#include <memory>

namespace combination {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

OutputFile openTarget(const OutputTarget& target, int length, const RunOptions& options)
{
    if (target.standardOutput)
        return OutputFile::standardOutput();
    checkSpaceFor(target.path, exactFileSize(length), options.freeSpace);
    return OutputFile::create(target.path);
}

// Produces the lines into a buffer a little larger than a block and writes
// whole blocks; what spills over a block boundary moves to the front.
void writeAllLines(OutputFile& file, int length, std::int64_t count, RunFrontEnd& frontEnd)
{
    const std::int64_t stride = progressStride(count);
    const std::size_t capacity = kBlockSize + LineProducer::kMaxLineLength + LineProducer::kOverhang;
    const std::unique_ptr<char[]> buffer(new char[capacity]);
    LineProducer producer(length, 0, count);
    std::size_t used = 0;
    std::int64_t nextReport = 0;

    while (!producer.finished()) {
        used += producer.fill(buffer.get() + used, capacity - used);
        for (; nextReport < producer.next(); nextReport += stride)
            frontEnd.reportProgress(nextReport, count);
        if (used >= kBlockSize) {
            file.write(buffer.get(), kBlockSize);
            used -= kBlockSize;
            std::memmove(buffer.get(), buffer.get() + kBlockSize, used);
        }
    }
    file.write(buffer.get(), used);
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

bool runGeneration(RunFrontEnd& frontEnd, const RunOptions& options)
{
    const std::optional<OutputTarget> target = frontEnd.askOutputTarget();
    if (!target)
        return false;

    StartControlGuard startControl(frontEnd);
    // The length is taken once: a change during the run affects the next run only.
    const int length = frontEnd.readLength();
    const std::int64_t count = estimateOutput(length).count;
    {
        OutputFile file = openTarget(*target, length, options);
        writeAllLines(file, length, count, frontEnd);
        file.close();
    }
    frontEnd.reportProgress(count, count);
    startControl.enable();
    frontEnd.showInformation("Dogenerováno!");
    return true;
}

} // namespace combination
