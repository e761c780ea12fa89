#include "outputcheck.h"

#include "combination/lineproducer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace run {

using combination::LineProducer;
using combination::OutputShape;
using platform::OutputFile;

namespace {

// Both buffers stay in the second-level cache, where comparing them is quickest.
constexpr std::size_t kBlockSize = std::size_t{1} << 17;

} // namespace

Agreement compareWithOutput(platform::FileReader& file, const OutputShape& shape, const ComparisonProgress& progress)
{
    const std::uint64_t size = shape.size();
    const std::size_t capacity = kBlockSize + combination::kMaxLineLength + LineProducer::kOverhang;
    const std::unique_ptr<char[]> expected(new char[capacity]);
    const std::unique_ptr<char[]> actual(new char[capacity]);
    LineProducer producer(shape.length, shape.first, shape.end, shape.format);
    std::uint64_t offset = 0;

    while (!producer.finished()) {
        const std::size_t produced = producer.fill(expected.get(), capacity);
        const std::size_t got = file.readAt(offset, actual.get(), produced);
        // memcmp is vectorised; the first differing byte is looked for only once there is one.
        if (std::memcmp(expected.get(), actual.get(), got) != 0) {
            const auto same = std::size_t(std::mismatch(expected.get(), expected.get() + got, actual.get()).first
                                          - expected.get());
            return {offset + same, true};
        }
        offset += got;
        if (progress)
            progress(offset, size);
        if (got < produced)
            break;
    }
    return {offset, false};
}

CheckResult checkOutput(const std::filesystem::path& path, const OutputShape& shape)
{
    return checkOutput(OutputFile::open(path, OutputFile::Mode::Read), shape);
}

CheckResult checkOutput(const OutputFile& opened, const OutputShape& shape)
{
    const std::uint64_t size = shape.size();
    platform::FileReader file(opened);
    const Agreement agreement = compareWithOutput(file, shape);
    if (agreement.differs)
        return {CheckResult::Finding::LineDiffers, shape.lineAt(agreement.same), agreement.same, size};
    if (agreement.same < size) {
        const std::int64_t missing = shape.lineAt(agreement.same);
        const bool cut = shape.offsetOf(missing) < agreement.same;
        return {cut ? CheckResult::Finding::LineCut : CheckResult::Finding::LineMissing, missing, agreement.same, size};
    }
    char extra = 0;
    if (file.readAt(size, &extra, 1) == 1)
        return {CheckResult::Finding::TextAfterLastLine, 0, size, size};
    return {CheckResult::Finding::Exact, 0, size, size};
}

} // namespace run
