#include "outputblocks.h"

#include "platform/cores.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

namespace run {

using combination::BlockCut;
using combination::BlockMaker;
using combination::LineSlot;
using combination::OutputShape;

namespace {

constexpr int kSlotsPerThread = 2;
constexpr int kMostThreads = 2;
// Blocks made and not yet let go: one a slot.
constexpr int kInFlight = kSlotsPerThread * kMostThreads;
// A block takes some microseconds to make: a thread waiting for one spins
// about as long before it sleeps.
constexpr int kSpins = 512;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The threads' meeting point: a wait spins first and then sleeps; a change
// wakes only a thread that sleeps.
class Handoff {
public:
    template <typename Ready>
    void waitUntil(Ready ready)
    {
        for (int spin = 0; spin < kSpins; ++spin) {
            if (ready())
                return;
            relax();
        }
        std::unique_lock lock(m_mutex);
        m_sleepers.fetch_add(1);
        m_changed.wait(lock, ready);
        m_sleepers.fetch_sub(1);
    }

    // After a change made with sequentially consistent stores: a sleeper
    // counted after them sees the change before it sleeps.
    void wake()
    {
        if (m_sleepers.load() != 0)
            wakeAll();
    }

    void wakeAll()
    {
        const std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

private:
    std::atomic<int> m_sleepers{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

struct Slot {
    explicit Slot(std::size_t capacity)
        : lines(capacity)
    {
    }
    LineSlot lines;
    // Set by the reader when it lets the block go, cleared by the thread that owns the slot.
    std::atomic<bool> free{true};
};

// A block made, waiting for the reader: its bytes and the slot that holds them.
struct Published {
    std::atomic<std::int64_t> block{-1};
    std::span<char> bytes;
    int slot = 0;
};

} // namespace

LineMaking lineMakingForThisProcess()
{
    return platform::usableCores() > 1 ? LineMaking::SecondThread : LineMaking::ThisThread;
}

// Block k is claimed by whichever thread comes first with a slot of its own
// free, and is published in entry k % kInFlight: a thread claims only with a
// free slot, so no more than kInFlight blocks are claimed and not let go, and
// the reader lets them go in order.
struct OutputBlocks::Shared {
    Shared(const OutputShape& output, const BlockCut& blocks, int threads)
        : shape(output)
        , cut(blocks)
        , count(cut.count())
        , readersMaker(output)
    {
        const std::size_t capacity = cut.slotCapacity(output);
        const int slotCount = threads == 1 ? 1 : threads * kSlotsPerThread;
        for (int k = 0; k < slotCount; ++k)
            slots.push_back(std::make_unique<Slot>(capacity));
    }

    int freeSlotOf(int thread) const
    {
        const int first = thread * kSlotsPerThread;
        for (int k = first; k < std::min(first + kSlotsPerThread, int(slots.size())); ++k) {
            if (slots[std::size_t(k)]->free.load())
                return k;
        }
        return -1;
    }
    bool mayClaim(int thread) const { return claimed.load() < count && freeSlotOf(thread) >= 0; }

    // Claims the next block into a free slot of `thread` and makes it; false
    // when every block is claimed already.
    bool makeNext(int thread, BlockMaker& maker)
    {
        const int index = freeSlotOf(thread);
        const std::int64_t block = claimed.fetch_add(1);
        if (block >= count)
            return false;
        Slot& slot = *slots[std::size_t(index)];
        slot.free.store(false);
        Published& entry = published[block % kInFlight];
        entry.bytes = maker.make(slot.lines, cut.firstOf(block), cut.endOf(block));
        entry.slot = index;
        entry.block.store(block);
        handoff.wake();
        return true;
    }

    void work()
    {
        constexpr int kWorker = 1;
        BlockMaker maker(shape);
        for (;;) {
            handoff.waitUntil([&] { return stopping.load() || mayClaim(kWorker) || claimed.load() >= count; });
            if (stopping.load() || !makeNext(kWorker, maker))
                return;
        }
    }

    const OutputShape shape;
    const BlockCut cut;
    const std::int64_t count;
    std::vector<std::unique_ptr<Slot>> slots;
    Published published[kInFlight];
    std::atomic<std::int64_t> claimed{0};
    std::atomic<bool> stopping{false};
    Handoff handoff;

    // The reader's own, for the blocks it makes itself.
    BlockMaker readersMaker;
    std::int64_t wanted = 0;
    int taken = -1;
};

OutputBlocks::OutputBlocks(const OutputShape& shape, std::int64_t from, LineMaking making)
    : m_endLine(from)
{
    const BlockCut cut = BlockCut::of(shape, from);
    const bool second = making == LineMaking::SecondThread && cut.count() > 1;
    m_shared = std::make_unique<Shared>(shape, cut, second ? kMostThreads : 1);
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
        m_shared->stopping.store(true);
        m_shared->handoff.wakeAll();
        m_worker.join();
    }
}

std::span<char> OutputBlocks::next()
{
    constexpr int kReader = 0;
    Shared& shared = *m_shared;
    if (shared.taken >= 0) {
        shared.slots[std::size_t(shared.taken)]->free.store(true);
        shared.taken = -1;
        ++shared.wanted;
        shared.handoff.wake();
    }
    const std::int64_t block = shared.wanted;
    if (block >= shared.count)
        return {};
    Published& entry = shared.published[block % kInFlight];
    while (entry.block.load() != block) {
        if (shared.mayClaim(kReader))
            shared.makeNext(kReader, shared.readersMaker);
        else
            shared.handoff.waitUntil([&] { return entry.block.load() == block || shared.mayClaim(kReader); });
    }
    shared.taken = entry.slot;
    m_endLine = shared.cut.endOf(block);
    return entry.bytes;
}

} // namespace run
