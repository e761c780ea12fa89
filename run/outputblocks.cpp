#include "outputblocks.h"

#include "combination/lineproducer.h"
#include "platform/cores.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

namespace run {

using combination::LineProducer;
using combination::OutputShape;

namespace {

// Room for a block, the cut line before it and the whole line its end cuts.
constexpr std::size_t kSlotCapacity = OutputBlocks::kSize + 2 * combination::kMaxLineLength + LineProducer::kOverhang;

// Makes any block of an output from the line its first byte lies in.
class BlockMaker {
public:
    explicit BlockMaker(const OutputShape& shape)
        : m_shape(shape)
        , m_producer(shape.length, shape.first, shape.end, shape.format)
    {
    }

    // Makes the bytes [start, start + size) in `buffer`; returns where they begin there.
    const char* make(std::uint64_t start, std::size_t size, char* buffer)
    {
        const std::int64_t line = m_shape.lineAt(start);
        const auto skip = std::size_t(start - m_shape.offsetOf(line));
        m_producer.restartAt(line);
        // Every fill has room for one line at least: the capacity keeps a
        // longest line and the overhang beyond any block's end.
        for (std::size_t used = 0; used < skip + size && !m_producer.finished();)
            used += m_producer.fill(buffer + used, kSlotCapacity - used);
        return buffer + skip;
    }

private:
    const OutputShape& m_shape;
    LineProducer m_producer;
};

} // namespace

LineMaking lineMakingForThisProcess()
{
    return platform::usableCores() > 1 ? LineMaking::SecondThread : LineMaking::ThisThread;
}

// Block k lives in slot k % slots. A block is claimed by whichever thread
// comes first, in order, and only once the block `slots` before it has been
// let go; so no thread ever makes a block into a slot still in use.
struct OutputBlocks::Shared {
    Shared(const OutputShape& output, std::uint64_t start, std::size_t slotCount)
        : shape(output)
        , from(start)
        , size(output.size() - start)
        , count(std::int64_t((size + kSize - 1) / kSize))
        , slots(slotCount)
        , buffers(new char[slots * kSlotCapacity])
        , data(slots, nullptr)
        , ready(slots, -1)
    {
    }

    std::size_t sizeOf(std::int64_t block) const
    {
        return std::size_t(std::min<std::uint64_t>(kSize, size - std::uint64_t(block) * kSize));
    }
    bool mayClaim() const { return claimed < count && claimed < released + std::int64_t(slots); }

    // Claims the next block with the lock held and makes it without.
    void makeNext(BlockMaker& maker, std::unique_lock<std::mutex>& lock)
    {
        const std::int64_t block = claimed++;
        const std::size_t slot = std::size_t(block) % slots;
        lock.unlock();
        const char* begin = maker.make(from + std::uint64_t(block) * kSize, sizeOf(block), &buffers[slot * kSlotCapacity]);
        lock.lock();
        data[slot] = begin;
        ready[slot] = block;
        changed.notify_all();
    }

    void work()
    {
        BlockMaker maker(shape);
        std::unique_lock lock(mutex);
        while (!stopping && claimed < count) {
            if (mayClaim())
                makeNext(maker, lock);
            else
                changed.wait(lock);
        }
    }

    const OutputShape shape;
    const std::uint64_t from;
    const std::uint64_t size;
    const std::int64_t count;
    const std::size_t slots;
    const std::unique_ptr<char[]> buffers;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<const char*> data;
    // The block each slot holds once it is made; -1 before.
    std::vector<std::int64_t> ready;
    std::int64_t claimed = 0;
    // The blocks before this one are let go; this one is the reader's while taken.
    std::int64_t released = 0;
    bool taken = false;
    bool stopping = false;
    // The reader's own, for the blocks it makes itself.
    BlockMaker readersMaker{shape};
};

OutputBlocks::OutputBlocks(const OutputShape& shape, std::uint64_t from, LineMaking making)
    : m_end(from)
{
    constexpr std::size_t kSlotsBesideASecondThread = 3;
    const bool second = making == LineMaking::SecondThread && shape.size() - from > kSize;
    m_shared = std::make_unique<Shared>(shape, from, second ? kSlotsBesideASecondThread : 1);
    if (!second)
        return;
    try {
        m_worker = std::thread([shared = m_shared.get()] { shared->work(); });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): every block is made here.
    }
}

OutputBlocks::~OutputBlocks()
{
    if (m_worker.joinable()) {
        {
            const std::lock_guard lock(m_shared->mutex);
            m_shared->stopping = true;
        }
        m_shared->changed.notify_all();
        m_worker.join();
    }
}

std::span<const char> OutputBlocks::next()
{
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    if (shared.taken) {
        shared.taken = false;
        ++shared.released;
        shared.changed.notify_all();
    }
    const std::int64_t block = shared.released;
    if (block >= shared.count)
        return {};
    const std::size_t slot = std::size_t(block) % shared.slots;
    while (shared.ready[slot] != block) {
        if (shared.mayClaim())
            shared.makeNext(shared.readersMaker, lock);
        else
            shared.changed.wait(lock);
    }
    shared.taken = true;
    const std::size_t size = shared.sizeOf(block);
    m_end = shared.from + std::uint64_t(block) * kSize + size;
    return {shared.data[slot], size};
}

} // namespace run
