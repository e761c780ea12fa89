#include "outputcheck.h"

#include "combination/lineblocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace run {

using combination::BlockCut;
using combination::BlockMaker;
using combination::LineSlot;
using combination::OutputShape;
using platform::OutputFile;

namespace {

// What is read at a time: both pieces compared stay in the second-level cache,
// where comparing them is quickest.
constexpr std::size_t kPieceSize = std::size_t{1} << 17;
constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

// Where the first of the bytes compared departs from the output.
struct Departure {
    std::uint64_t at = kNowhere;
    bool differs = false;
};

// Where `got` bytes read at `offset` first differ from those expected there, when they do.
std::optional<std::uint64_t> firstDifference(const char* expected, const char* actual, std::size_t got,
                                             std::uint64_t offset)
{
    // memcmp is vectorised; the first differing byte is looked for only once there is one.
    if (std::memcmp(expected, actual, got) == 0)
        return std::nullopt;
    return offset + std::uint64_t(std::mismatch(expected, expected + got, actual).first - expected);
}

// Compares the file at `offset` with the bytes expected there, piece by
// piece; returns the departure (or kNowhere).
Departure compareBlock(platform::FileReader& file, std::span<const char> expected, std::uint64_t offset, char* actual)
{
    for (std::size_t at = 0; at < expected.size(); at += kPieceSize) {
        const std::size_t wanted = std::min(kPieceSize, expected.size() - at);
        const std::size_t got = file.readAt(offset + at, actual, wanted);
        if (const std::optional<std::uint64_t> difference = firstDifference(expected.data() + at, actual, got, offset + at))
            return {*difference, true};
        if (got < wanted)
            return {offset + at + got, false};
    }
    return {};
}

// One of two lanes of a comparison of a file that can be read anywhere:
// lane k takes the blocks k, k + 2, … and makes, reads and compares each on
// its own thread, so nothing crosses between the processors but the result.
struct Lane {
    int index = 0;
    // Every block of this lane before this offset agrees with the output.
    std::atomic<std::uint64_t> proven{0};
    Departure departure;
    std::exception_ptr error;
};

// The earliest departure any lane has found; a lane stops before a block past it.
struct Lanes {
    Lanes(const OutputShape& output, platform::FileReader& reader)
        : shape(output)
        , file(reader)
    {
        lanes[1].index = 1;
    }

    const OutputShape& shape;
    platform::FileReader& file;
    std::atomic<std::uint64_t> earliest{kNowhere};
    Lane lanes[2];

    void found(std::uint64_t at)
    {
        std::uint64_t before = earliest.load();
        while (at < before && !earliest.compare_exchange_weak(before, at)) {
        }
    }

    void run(Lane& lane, const std::function<void()>& afterBlock) noexcept
    {
        try {
            const BlockCut cut = BlockCut::of(shape, shape.first);
            LineSlot slot(cut.slotCapacity(shape));
            BlockMaker maker(shape);
            const std::unique_ptr<char[]> actual(new char[kPieceSize]);
            for (std::int64_t block = lane.index; block < cut.count(); block += 2) {
                const std::uint64_t start = shape.offsetOf(cut.firstOf(block));
                if (start >= earliest.load())
                    break;
                lane.departure = compareBlock(file, maker.make(slot, cut.firstOf(block), cut.endOf(block)), start,
                                              actual.get());
                if (lane.departure.at != kNowhere) {
                    found(lane.departure.at);
                    break;
                }
                // The other lane's block comes next.
                lane.proven = shape.offsetOf(cut.endOf(block + 1));
                if (afterBlock)
                    afterBlock();
            }
        } catch (...) {
            lane.error = std::current_exception();
            found(0);
        }
        lane.proven = kNowhere;
    }

    // Bytes from the start that every lane has proven.
    std::uint64_t proven() const
    {
        return std::min({lanes[0].proven.load(), lanes[1].proven.load(), earliest.load(), shape.size()});
    }
};

// The comparison of a file that can be read anywhere, on two threads. Progress
// is reported from the calling thread, as the other comparison does.
std::optional<Agreement> compareOnTwoThreads(platform::FileReader& file, const OutputShape& shape,
                                             const ComparisonProgress& progress)
{
    Lanes lanes(shape, file);
    std::thread second;
    try {
        second = std::thread([&lanes] { lanes.run(lanes.lanes[1], {}); });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    lanes.run(lanes.lanes[0], [&] {
        if (progress)
            progress(lanes.proven(), shape.size());
    });
    second.join();
    for (const Lane& lane : lanes.lanes) {
        if (lane.error)
            std::rethrow_exception(lane.error);
    }
    const Lane& first = lanes.lanes[0].departure.at <= lanes.lanes[1].departure.at ? lanes.lanes[0] : lanes.lanes[1];
    const Agreement agreement = first.departure.at == kNowhere ? Agreement{shape.size(), false}
                                                               : Agreement{first.departure.at, first.departure.differs};
    if (progress)
        progress(agreement.same, shape.size());
    return agreement;
}

} // namespace

Agreement compareWithOutput(platform::FileReader& file, const OutputShape& shape, const ComparisonProgress& progress,
                            LineMaking making)
{
    if (making == LineMaking::SecondThread && file.readsAnywhere() && BlockCut::of(shape, shape.first).count() > 1) {
        if (const std::optional<Agreement> agreement = compareOnTwoThreads(file, shape, progress))
            return *agreement;
    }
    // A pipe is read in order; its lines may still be made ahead on a second thread.
    const std::uint64_t size = shape.size();
    const std::unique_ptr<char[]> actual(new char[kPieceSize]);
    OutputBlocks blocks(shape, shape.first, making);
    std::uint64_t offset = 0;
    for (std::span<const char> block = blocks.next(); !block.empty(); block = blocks.next()) {
        if (const Departure departure = compareBlock(file, block, offset, actual.get()); departure.at != kNowhere)
            return {departure.at, departure.differs};
        offset += block.size();
        if (progress)
            progress(offset, size);
    }
    return {offset, false};
}

CheckResult checkOutput(const std::filesystem::path& path, const OutputShape& shape, LineMaking making)
{
    platform::FileReader file = platform::FileReader::open(path);
    return checkOutput(file, shape, making);
}

CheckResult checkOutput(platform::FileReader& file, const OutputShape& shape, LineMaking making)
{
    const std::uint64_t size = shape.size();
    const Agreement agreement = compareWithOutput(file, shape, {}, making);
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
