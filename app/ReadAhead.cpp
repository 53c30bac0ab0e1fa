#include "ReadAhead.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t StopBit = std::uint64_t{1} << 63;

// A reader waits for the consumer: about one warm item's read time (open, fstat,
// pread and close of a cached file, a few microseconds). A shorter wait costs less
// spun than slept and woken; a longer one is an idle stretch, where the core is
// better given up, and the window keeps the consumer busy while the reader wakes.
constexpr auto ReaderSpin = std::chrono::microseconds(4);
// The consumer waits for a reader. It is the run's critical path, and waking it takes
// far longer than an item's read on a busy machine (tens of microseconds, measured by
// how often it slept: 100 000 files, 8 readers, spinning 4 us it slept 600 to 1 500
// times, spinning 50 us 35 to 110 times). It spins that long only with a core of its
// own, else a spinning consumer could keep the reader it waits for off its core.
constexpr auto LongConsumerSpin = std::chrono::microseconds(50);

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t DoneStamp(std::uint64_t sequence) noexcept
{
    return static_cast<std::uint32_t>(2 * (sequence + 1));
}

// Whether a slot's stamp tells that the item of done's sequence, or a later one of
// the slot, is done with. Every item is stamped, so a slot's stamp is never more
// than a window behind: wrapping is harmless.
bool DoneFromOn(std::uint32_t stamp, std::uint32_t done) noexcept
{
    return static_cast<std::int32_t>((stamp & ~1u) - done) >= 0;
}

void CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Spins until ready() holds or the budget is spent; whether it holds.
template <class TReady>
bool SpinUntil(std::chrono::nanoseconds budget, TReady ready) noexcept
{
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;) {
        for (int i = 0; i < 8; ++i) {
            if (ready())
                return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

// Sleeps while word holds value (returns at once when it no longer does); may
// return early for no reason, so callers check again.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word, int count) noexcept
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Closes every descriptor of the calling thread's own table. A thread's table
// outlives the moment a join returns (the kernel drops it later in the thread's
// exit), and the copies in it would keep the run's files, and their locks, alive
// after the run.
void CloseOwnTable() noexcept
{
    if (::close_range(0, ~0u, 0) == 0)
        return;
    struct rlimit limit {};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t fd = 0; fd < last && fd < (rlim_t{1} << 20); ++fd)
        ::close(static_cast<int>(fd));
}

} // namespace

TReadAheadBase::TReadAheadBase(std::size_t window)
    : FWindow(std::max<std::size_t>(window, 1)), FWakeBatch(std::max<std::size_t>(FWindow / 8, 1)),
      FPublishBatch(std::max<std::size_t>(FWindow / 8, 1))
{
}

TReadAheadBase::~TReadAheadBase()
{
    Stop();
}

void TReadAheadBase::Start(int readers, const TReaderStart& start)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    FCores = cores;
    FMaxReaders = std::max(readers, 0);
    FStart = start;
    FThreads.reserve(static_cast<std::size_t>(FMaxReaders));
}

void TReadAheadBase::AddReader() noexcept
{
    try {
        const int reader = Readers();
        auto body = [this, reader] {
            ReaderMain(reader);
        };
        FThreads.push_back(FStart ? FStart(body) : std::thread(body));
    } catch (...) {
        // A thread that cannot be started (no memory, a process limit) leaves the run
        // as it would be without readers: those started end, each after the item it
        // has, and the rest comes out unread.
        Stop();
        FMaxReaders = 0;
    }
}

void TReadAheadBase::Stop() noexcept
{
    if (FThreads.empty())
        return;
    FPublished.fetch_or(StopBit, std::memory_order_seq_cst);
    FWake.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(FWake, INT_MAX);
    for (std::thread& thread : FThreads) {
        if (thread.joinable())
            thread.join();
    }
    FThreads.clear();
}

void TReadAheadBase::ReaderMain(int reader) noexcept
{
    // Named so that a profile or a process list tells the readers from the run.
    ::pthread_setname_np(::pthread_self(), "reader");
    // Failing leaves the shared table: slower, still right.
    const bool ownTable = ::unshare(CLONE_FILES) == 0;
    struct TTableCloser {
        bool Own;
        ~TTableCloser()
        {
            if (Own)
                CloseOwnTable();
        }
    } closer{ownTable};
    FRunning.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t claimed = 0;
    std::uint64_t published = 0;
    // Whether there is an item to claim, or the end. FClaimed only grows, so while
    // the last value seen is not behind what is published there is nothing to claim:
    // a spinning reader then watches the consumer's counter alone and leaves the one
    // that the working readers move to them.
    const auto ready = [&] {
        published = FPublished.load(std::memory_order_acquire);
        if ((published & StopBit) != 0)
            return true;
        if (claimed >= published)
            return false;
        claimed = FClaimed.load(std::memory_order_relaxed);
        return claimed < published;
    };
    // Woken from a sleep: wake the other sleepers if there is more to do. The
    // consumer wakes one reader only, so that the cost of waking the others (a
    // system call that grows with their number) falls on a reader, and they start
    // two wake-ups after the consumer's call, not one after another.
    bool woken = false;
    for (;;) {
        if (!ready() && !SpinUntil(ReaderSpin, ready)) {
            // Counted before the last look, so that the consumer, publishing after
            // it, sees a sleeper; the word moves with every wake, so a wake between
            // the look and the sleep is not lost.
            const std::uint32_t word = FWake.load(std::memory_order_seq_cst);
            FSleepers.fetch_add(1, std::memory_order_seq_cst);
            claimed = FClaimed.load(std::memory_order_seq_cst);
            published = FPublished.load(std::memory_order_seq_cst);
            if ((published & StopBit) == 0 && claimed >= published) {
                FutexWait(FWake, word);
                woken = true;
            }
            FSleepers.fetch_sub(1, std::memory_order_seq_cst);
            continue;
        }
        if (published & StopBit)
            return;
        // Before claiming: a reader holding an item in a system call holds up the
        // consumer.
        if (woken) {
            woken = false;
            if (claimed + 1 < published && FSleepers.load(std::memory_order_relaxed) > 0) {
                FWake.fetch_add(1, std::memory_order_seq_cst);
                FutexWake(FWake, INT_MAX);
            }
        }
        // Fails when another reader, or the consumer at its turn, took it first.
        if (!FClaimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_relaxed))
            continue;
        const std::size_t slot = claimed % FWindow;
        const std::uint32_t done = DoneStamp(claimed);
        std::atomic<std::uint32_t>& stamp = FStamps[slot].Value;
        // A passed item was stamped done when it was published; the consumer may even
        // have moved past it and a later item of the slot be stamped by now.
        if (DoneFromOn(stamp.load(std::memory_order_acquire), done))
            continue;
        bool read = false;
        try {
            read = Work(slot, reader);
        } catch (...) {
            // The consumer reads it again at its turn and meets the error there.
        }
        // Sequentially consistent with the consumer's FAwaited store and stamp load:
        // either it sees the stamp, or this sees that it waits.
        stamp.store(done + (read ? 1 : 0), std::memory_order_seq_cst);
        if (FAwaited.load(std::memory_order_seq_cst) == claimed + 1)
            FutexWake(stamp, 1);
    }
}

void TReadAheadBase::WakeReaders(bool force) noexcept
{
    // Sequentially consistent with a reader's count and its last look before it
    // sleeps: either this sees the sleeper, or the sleeper sees what was published.
    if (FSleepers.load(std::memory_order_seq_cst) == 0)
        return;
    const std::uint64_t claimed = FClaimed.load(std::memory_order_relaxed);
    const std::uint64_t waiting = (FPublished.load(std::memory_order_relaxed) & ~StopBit) - claimed;
    if (waiting == 0 || (!force && waiting < FWakeBatch))
        return;
    // Nothing claimed since the last wake: the reader woken then has not run yet (a
    // wake takes a while on a busy machine), and waking again would only cost the
    // consumer another system call.
    if (!force && claimed == FClaimedAtWake)
        return;
    FClaimedAtWake = claimed;
    // One reader; it wakes the others when there is more for them.
    FWake.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(FWake, 1);
}

void TReadAheadBase::OpenWindow(std::uint64_t sequence)
{
    Widen(sequence % FWindow);
    // What the readers expect of the items before: claimed, and each slot stamped
    // with the last of them it held, so that every stamp is within a window of the
    // turn.
    FStamps.reset(new TStamp[FWindow]);
    FPassed.reset(new bool[FWindow]());
    for (std::size_t slot = 0; slot < FWindow && slot < sequence; ++slot)
        FStamps[slot].Value.store(DoneStamp(sequence - 1 - (sequence - 1 - slot) % FWindow), std::memory_order_relaxed);
    FClaimed.store(sequence, std::memory_order_relaxed);
    FSlots = FWindow;
}

void TReadAheadBase::TopUp()
{
    // Without readers nothing is taken before its turn, not even the source's line.
    bool serial = FThreads.empty();
    std::uint64_t limit = FTurn + (serial ? 1 : FWindow);
    const std::uint64_t before = FPublished.load(std::memory_order_relaxed) & ~StopBit;
    // Publishing a few at a time spares the readers' cache line a write per item.
    if (!serial && before != FTurn && limit - before < FPublishBatch)
        return;
    std::uint64_t published = before;
    while (!FSourceEnded && published < limit) {
        TFill fill = TFill::End;
        try {
            fill = Fill(published % FSlots);
        } catch (...) {
            FSourceError = std::current_exception();
        }
        if (fill == TFill::End) {
            FSourceEnded = true;
            FEndSeenAt = FTurn;
            break;
        }
        // The first item with something to read starts the first reader: a playlist
        // that names no file (an empty one, say) is not kept waiting for a thread,
        // nor for a window of items.
        if (serial && fill == TFill::Read && FMaxReaders > 0 && !FStamps) {
            OpenWindow(published);
            AddReader();
            serial = FThreads.empty();
            limit = FTurn + (serial ? 1 : FWindow);
        }
        if (!serial) {
            const std::size_t slot = published % FWindow;
            FPassed[slot] = fill == TFill::Pass;
            if (FPassed[slot])
                FStamps[slot].Value.store(DoneStamp(published), std::memory_order_relaxed);
        }
        ++published;
        FPublished.store(published, serial ? std::memory_order_relaxed : std::memory_order_seq_cst);
    }
    // Sleeping readers are woken for a batch: one wake's system call per item would
    // cost more than the reads it hands over.
    if (!serial && published != before)
        WakeReaders(false);
}

bool TReadAheadBase::Advance(std::size_t& slot, bool& read)
{
    TopUp();
    if (FTurn == (FPublished.load(std::memory_order_relaxed) & ~StopBit)) {
        // An end met ahead of its turn is asked again now, as a serial reader would
        // meet it only here.
        if (!FSourceError && FEndSeenAt != FTurn) {
            FSourceEnded = false;
            TopUp();
        }
        if (FTurn == (FPublished.load(std::memory_order_relaxed) & ~StopBit)) {
            if (FSourceError) {
                std::exception_ptr error = FSourceError;
                FSourceError = nullptr;
                std::rethrow_exception(error);
            }
            return false;
        }
    }
    slot = FTurn % FSlots;
    read = false;
    if (!FThreads.empty()) {
        const std::uint32_t done = DoneStamp(FTurn);
        std::uint32_t value = FStamps[slot].Value.load(std::memory_order_acquire);
        // Readers are started as the run finds them behind, one at a time once the
        // last one runs: a short playlist is not kept waiting for threads it has no
        // use for.
        if ((value & ~1u) != done && Readers() < FMaxReaders && FRunning.load(std::memory_order_relaxed) == Readers()) {
            AddReader();
            if (FThreads.empty()) {
                ++FTurn;
                return true;
            }
        }
        // A read item stamped done was claimed: FClaimed is beyond it, no need to
        // look (a passed one is stamped from the start and may still be unclaimed).
        if ((value & ~1u) != done || FPassed[slot]) {
            std::uint64_t claimed = FTurn;
            // FClaimed is never behind the turn: beyond it, someone has the item.
            if (FClaimed.load(std::memory_order_relaxed) == FTurn &&
                FClaimed.compare_exchange_strong(claimed, FTurn + 1, std::memory_order_relaxed)) {
                // Nobody works on it: it is the consumer's, unread. Stamped all the
                // same, so that every slot's stamp stays within a window of the turn.
                // Readers asleep are behind, so they are woken for the rest.
                FStamps[slot].Value.store(done, std::memory_order_relaxed);
                value = done;
                if (!FPassed[slot])
                    WakeReaders(true);
            } else if ((value & ~1u) != done) {
                value = AwaitStamp(slot, done);
            }
        }
        read = (value & 1u) != 0;
    }
    ++FTurn;
    return true;
}

std::uint32_t TReadAheadBase::AwaitStamp(std::size_t slot, std::uint32_t done) noexcept
{
    std::atomic<std::uint32_t>& stamp = FStamps[slot].Value;
    std::uint32_t value = 0;
    // Readers started so far, not allowed: most of those allowed may never start.
    if (SpinUntil(Readers() < FCores ? LongConsumerSpin : ReaderSpin, [&] {
            value = stamp.load(std::memory_order_acquire);
            return (value & ~1u) == done;
        }))
        return value;
    // Readers asleep while the consumer sleeps would leave published items idle.
    WakeReaders(true);
    FAwaited.store(FTurn + 1, std::memory_order_seq_cst);
    for (;;) {
        value = stamp.load(std::memory_order_seq_cst);
        if ((value & ~1u) == done)
            break;
        FutexWait(stamp, value);
    }
    FAwaited.store(0, std::memory_order_relaxed);
    return value;
}
