#include "ReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <utility>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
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

// The readers wanted from the start, up to the cores and the readers allowed: about
// as many as keep one consumer busy with files read from the cache. More are wanted
// as the run finds them behind. Against 4, on 15 cores (interleaved, 400 rounds
// each): 1 000 files 0.97 to 0.99 of the run, with the format named or remembered;
// 20 000 files 0.97 to 1.00; 300 files, whose readers the backlog holds back, 1.00.
constexpr int FirstWave = 6;
// A reader starts another only while at least this many items wait unclaimed for
// each reader started.
constexpr std::uint64_t StartBacklog = 32;
// A source foretold to be short has a narrower window than its readers' number
// asks for: each item it holds is touched for the first time as the source first
// fills it, and a page first touched costs some 3 µs on a virtual machine, about a
// file's read (1 000 files on 15 cores: a window of 1 024 items first touched 111
// pages on the run's own thread; the whole run took 0.27 ms less with 256). The
// window holds an eighth of the items foretold, at least this many; a long list
// keeps the wide window, which a cold disk needs (100 000 files cold, 32 readers:
// 0.19 of the minimal loop with 1 024 items, 0.24 with 256).
constexpr std::uint64_t NarrowestWindow = 256;
constexpr std::uint64_t ForetoldPerWindowItem = 8;
// Items to read that a forecast of the source's length is made from: fewer would
// judge a long list from its first lines alone.
constexpr std::uint64_t ForecastSample = 32;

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

// A reader's stack. Readers run the tag readers: measured with painted stacks, a
// reader uses some 5 KiB for version 1 tags, 7 KiB for version 2 tags of megabytes
// (compressed and UTF-16 frames), 11 KiB when a charset's converter is first loaded
// on it. The default of 8 MiB costs a mapping that large and, at the thread's end, a
// system call that gives back what the thread touched of it. Sanitized builds keep
// the default: their frames are far larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PENDREL_SANITIZED_STACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PENDREL_SANITIZED_STACK 1
#endif
#endif
#ifdef PENDREL_SANITIZED_STACK
constexpr std::size_t ReaderStackBytes = 0;
#else
constexpr std::size_t ReaderStackBytes = 128 * 1024;
#endif

// The readers' stacks, for the whole process: one mapping, made when readers first
// start, each stack above a guard page that its first starter makes, and kept. A
// read-ahead that ends gives them to the next one, not back to the system:
// unmapping them would interrupt every core the readers ran on to forget the
// pages (1 000 files, 15 cores: 0.09 ms of the run's end), and glibc's own stacks
// cost a mapping as each reader starts and, as it ends, a call that gives back what
// it touched, with the same interruptions. One read-ahead has them at a time;
// another meanwhile starts its readers on glibc's.
constexpr int PooledStacks = 64;

struct TStackPool {
    std::atomic<bool> Taken{false};
    // The rest is its taker's, and its readers' starters' for their own stacks.
    char* Base = nullptr;
    std::size_t PageBytes = 0;
    bool Guarded[PooledStacks] = {};
};

TStackPool& StackPool() noexcept
{
    static TStackPool pool;
    return pool;
}

// Whether the caller has the pool's stacks until it gives them back.
bool TakeStacks() noexcept
{
    TStackPool& pool = StackPool();
    if (ReaderStackBytes == 0 || pool.Taken.exchange(true, std::memory_order_acquire))
        return false;
    if (!pool.Base) {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0 && ReaderStackBytes % static_cast<std::size_t>(page) == 0) {
            const std::size_t bytes = PooledStacks * (ReaderStackBytes + static_cast<std::size_t>(page));
            void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
            if (base != MAP_FAILED) {
                pool.Base = static_cast<char*>(base);
                pool.PageBytes = static_cast<std::size_t>(page);
            }
        }
    }
    if (!pool.Base) {
        pool.Taken.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

// Once every reader on the stacks has ended.
void GiveBackStacks() noexcept
{
    StackPool().Taken.store(false, std::memory_order_release);
}

// The stack of reader number reader, its guard page made; nullptr for one of
// glibc's.
void* PooledStack(int reader) noexcept
{
    TStackPool& pool = StackPool();
    if (reader < 0 || reader >= PooledStacks)
        return nullptr;
    char* const guard = pool.Base + static_cast<std::size_t>(reader) * (ReaderStackBytes + pool.PageBytes);
    if (!pool.Guarded[reader])
        pool.Guarded[reader] = ::mprotect(guard, pool.PageBytes, PROT_NONE) == 0;
    return pool.Guarded[reader] ? guard + pool.PageBytes : nullptr;
}

void* RunThreadBody(void* argument) noexcept
{
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

// Starts body on a thread of ReaderStackBytes' stack (at stack when that is given,
// else one of glibc's), placed on one of the cores of away when that is given;
// whether it runs.
bool StartSmallThread(pthread_t& thread, std::function<void()> body, const cpu_set_t* away, void* stack)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    const bool sized =
        ReaderStackBytes > 0 && (stack ? ::pthread_attr_setstack(&attributes, stack, ReaderStackBytes)
                                       : ::pthread_attr_setstacksize(&attributes, ReaderStackBytes)) == 0;
    const bool placed = away && ::pthread_attr_setaffinity_np(&attributes, sizeof *away, away) == 0;
    int error = ::pthread_create(&thread, sized || placed ? &attributes : nullptr, RunThreadBody, owned.get());
    // A process whose static thread-local storage leaves too little of the small
    // stack (libraries loaded with much of it), or whose cores have changed, starts
    // its readers on the defaults.
    if (error == EINVAL && (sized || placed))
        error = ::pthread_create(&thread, nullptr, RunThreadBody, owned.get());
    ::pthread_attr_destroy(&attributes);
    if (error != 0)
        return false;
    owned.release();
    return true;
}

// Below this the heap reuses a freed block by itself, and never unmaps it.
constexpr std::size_t KeptWindowBytes = 64 * 1024;

// One block at most: the process runs one list at a time, and a second read-ahead
// meanwhile has its own from the heap.
struct TKeptWindow {
    std::mutex Lock;
    void* Block = nullptr;
    std::size_t Bytes = 0;
};

TKeptWindow& KeptWindow() noexcept
{
    static TKeptWindow kept;
    return kept;
}

} // namespace

void* TakeWindowStorage(std::size_t bytes)
{
    if (bytes >= KeptWindowBytes) {
        TKeptWindow& kept = KeptWindow();
        const std::lock_guard lock(kept.Lock);
        if (kept.Block && kept.Bytes >= bytes)
            return std::exchange(kept.Block, nullptr);
    }
    return ::operator new(bytes);
}

void KeepWindowStorage(void* block, std::size_t bytes) noexcept
{
    if (block && bytes >= KeptWindowBytes) {
        TKeptWindow& kept = KeptWindow();
        const std::lock_guard lock(kept.Lock);
        // The larger of the two stays: a long list's window serves a short one too.
        if (!kept.Block || kept.Bytes < bytes) {
            std::swap(kept.Block, block);
            std::swap(kept.Bytes, bytes);
        }
    }
    ::operator delete(block);
}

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
    FCpus = cpus;
    // One core: nowhere else to put a reader.
    FStartAway = cores > 1 && !start;
    FMaxReaders = std::max(readers, 0);
    FHelper = FMaxReaders;
    FStart = start;
    FBusyCores.store(0, std::memory_order_relaxed);
    NoteBusyCore();
}

void TReadAheadBase::NoteBusyCore() noexcept
{
    const int core = ::sched_getcpu();
    if (core >= 0 && core < 64)
        FBusyCores.fetch_or(std::uint64_t{1} << core, std::memory_order_relaxed);
}

cpu_set_t TReadAheadBase::AwayCores() const noexcept
{
    cpu_set_t idle = FCpus;
    const int here = ::sched_getcpu();
    if (here >= 0 && here < CPU_SETSIZE)
        CPU_CLR(here, &idle);
    const std::uint64_t busy = FBusyCores.load(std::memory_order_relaxed);
    for (int core = 0; core < 64 && core < CPU_SETSIZE; ++core) {
        if ((busy >> core) & 1u)
            CPU_CLR(core, &idle);
    }
    return idle;
}

bool TReadAheadBase::StartReader(int reader) noexcept
{
    TReaderSlot& slot = FReaderSlots[static_cast<std::size_t>(reader)];
    bool started = false;
    try {
        auto body = [this, reader] {
            ReaderMain(reader);
        };
        if (FStart) {
            slot.Thread = FStart(body);
            started = true;
        } else {
            // A new thread may be queued on its starter's core, where it waits for
            // the starter's time slice to end (milliseconds) while the starter, busy
            // with the run, never sleeps: a virtual machine's kernel may pack threads
            // onto busy cores so that idle ones can halt (measured here: a thread
            // started from a busy one ran 1 to 3 ms later, on its core). So each
            // reader starts off its starter's core and off those the run's threads
            // were seen on, and keeps to them: woken from a sleep, it is not queued
            // behind the consumer. Only the first, the consumer's, takes back the
            // run's cores once it runs. The set costs the starter an affinity call
            // (1 000 files, 15 cores: the whole run 0.96 to 0.99 of the run with the
            // first reader alone started away). Where no such core is left (few
            // cores, many readers), a reader starts where the scheduler puts it:
            // kept to the rest, readers could only crowd some cores (2 cores, 20 000
            // files, 4 jobs: 1.07 of the serial run, against 0.62).
            const cpu_set_t away = AwayCores();
            started = StartSmallThread(slot.Native, body, FStartAway && CPU_COUNT(&away) > 0 ? &away : nullptr,
                                       FPooledStacks ? PooledStack(reader) : nullptr);
        }
    } catch (...) {
        // A thread that cannot be started (no memory, a process limit): the
        // consumer ends the readers and reads the rest as a run without them.
    }
    if (!started)
        FStartFailed.store(true, std::memory_order_relaxed);
    slot.State.store(started ? ReaderRunning : ReaderFailed, std::memory_order_release);
    return started;
}

void TReadAheadBase::StartWanted(std::uint64_t unclaimed) noexcept
{
    int started = FStarted.load(std::memory_order_relaxed);
    // Once Stop has begun, the closed bit puts FStarted beyond any number wanted.
    // A thread's start, and its end that the run waits for, cost about as much as
    // reading a few dozen files: with fewer than that waiting for each reader, the
    // run could end before the new one has read any, and wait for it to end.
    if (started >= FWanted.load(std::memory_order_relaxed) ||
        unclaimed < std::min(StartBacklog, FWindow / 2) * static_cast<std::uint64_t>(started))
        return;
    if (FStarted.compare_exchange_strong(started, started + 1, std::memory_order_acq_rel))
        StartReader(started);
}

void TReadAheadBase::WantMoreReaders() noexcept
{
    if (FStartFailed.load(std::memory_order_relaxed)) {
        FallBackToSerial();
        return;
    }
    // A wave at a time: as many more as run already, once those wanted all run, so
    // that a run short of readers has them in a few thread starts' time, and one
    // that the readers keep up with stops asking.
    if (FWantedReaders >= FMaxReaders || FRunning.load(std::memory_order_relaxed) < FWantedReaders)
        return;
    FWantedReaders = std::min(FMaxReaders, 2 * FWantedReaders);
    FWanted.store(FWantedReaders, std::memory_order_relaxed);
}

void TReadAheadBase::FallBackToSerial() noexcept
{
    // Those started end, each after the item it has, and the rest comes out unread.
    Stop();
    FMaxReaders = 0;
    FParallel = false;
}

void TReadAheadBase::Stop() noexcept
{
    if (!FReaderSlots)
        return;
    FPublished.fetch_or(StopBit, std::memory_order_seq_cst);
    FWake.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(FWake, INT_MAX);
    // No reader takes a place from here on; one that took it is still starting its
    // thread, briefly.
    const int started = FStarted.fetch_or(ClosedBit, std::memory_order_acq_rel) & ~ClosedBit;
    for (int reader = 0; reader < started; ++reader) {
        TReaderSlot& slot = FReaderSlots[static_cast<std::size_t>(reader)];
        int state = ReaderPending;
        while ((state = slot.State.load(std::memory_order_acquire)) == ReaderPending)
            std::this_thread::yield();
        if (state != ReaderRunning)
            continue;
        if (slot.Thread.joinable())
            slot.Thread.join();
        else
            ::pthread_join(slot.Native, nullptr);
    }
    FReaderSlots.reset();
    if (FPooledStacks) {
        GiveBackStacks();
        FPooledStacks = false;
    }
    FStarted.store(0, std::memory_order_relaxed);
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
    NoteBusyCore();
    if (FStartAway && reader == 0)
        ::sched_setaffinity(0, sizeof FCpus, &FCpus);
    FRunning.fetch_add(1, std::memory_order_relaxed);
    std::uint64_t claimed = FClaimed.load(std::memory_order_relaxed);
    std::uint64_t published = FPublished.load(std::memory_order_relaxed) & ~StopBit;
    // The next readers are started by those running, off the consumer's path: one
    // each, as they start and between items, so that a wave spreads as a tree.
    StartWanted(published - std::min(claimed, published));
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
        if (!ready() && (FReadersEnd.load(std::memory_order_acquire) || !SpinUntil(ReaderSpin, ready))) {
            // Every item is claimed and the source has ended: the reader ends now,
            // while the consumer takes its last items, not when it is stopped. Items
            // of a source that grows after its end come out unread.
            if (FReadersEnd.load(std::memory_order_acquire) && !ready())
                return;
            // Counted before the last look, so that the consumer, publishing after
            // it, sees a sleeper; the word moves with every wake, so a wake between
            // the look and the sleep is not lost.
            const std::uint32_t word = FWake.load(std::memory_order_seq_cst);
            FSleepers.fetch_add(1, std::memory_order_seq_cst);
            claimed = FClaimed.load(std::memory_order_seq_cst);
            published = FPublished.load(std::memory_order_seq_cst);
            if ((published & StopBit) == 0 && claimed >= published && !FReadersEnd.load(std::memory_order_seq_cst)) {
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
        // Fails when another reader, or the consumer, took it first.
        if (!FClaimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_relaxed))
            continue;
        WorkClaimed(claimed, reader);
        StartWanted(published - claimed - 1);
    }
}

void TReadAheadBase::WorkClaimed(std::uint64_t sequence, int reader) noexcept
{
    const std::size_t slot = sequence % FWindow;
    const std::uint32_t done = DoneStamp(sequence);
    std::atomic<std::uint32_t>& stamp = FStamps[slot].Value;
    // A passed item was stamped done when it was published; the consumer may even
    // have moved past it and a later item of the slot be stamped by now.
    if (DoneFromOn(stamp.load(std::memory_order_acquire), done))
        return;
    bool read = false;
    try {
        read = Work(slot, reader);
    } catch (...) {
        // The consumer reads it again at its turn and meets the error there.
    }
    // Sequentially consistent with the consumer's FAwaited store and stamp load:
    // either it sees the stamp, or this sees that it waits.
    stamp.store(done + (read ? 1 : 0), std::memory_order_seq_cst);
    if (FAwaited.load(std::memory_order_seq_cst) == sequence + 1)
        FutexWake(stamp, 1);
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

void TReadAheadBase::StartFirstReader(std::uint64_t unclaimed) noexcept
{
    try {
        FReaderSlots.reset(new TReaderSlot[static_cast<std::size_t>(FMaxReaders)]);
    } catch (...) {
        FMaxReaders = 0;
        return;
    }
    FPooledStacks = !FStart && TakeStacks();
    FStarted.store(1, std::memory_order_relaxed);
    FWantedReaders = std::min({FMaxReaders, FCores, FirstWave});
    FWanted.store(FWantedReaders, std::memory_order_relaxed);
    FParallel = StartReader(0);
    if (!FParallel) {
        FallBackToSerial();
        return;
    }
    // And a second one: every reader starts one more as it begins, so the first wave
    // runs one thread start sooner, and a thread start here takes 0.1 ms or more
    // before the new reader runs (1 000 files, 15 cores: the whole run 0.98 to 0.99
    // of the run with one). Unless the first has started it already, or the items
    // waiting are fewer than a reader would start another for (StartWanted).
    int started = 1;
    if (FWantedReaders > 1 && unclaimed >= std::min(StartBacklog, FWindow / 2) &&
        FStarted.compare_exchange_strong(started, 2, std::memory_order_acq_rel))
        StartReader(1);
}

void TReadAheadBase::EndReaders() noexcept
{
    if (FReadersEnd.load(std::memory_order_relaxed))
        return;
    FReadersEnd.store(true, std::memory_order_seq_cst);
    // Sleeping readers would otherwise be woken only by the end of the run.
    if (FSleepers.load(std::memory_order_seq_cst) > 0) {
        FWake.fetch_add(1, std::memory_order_seq_cst);
        FutexWake(FWake, INT_MAX);
    }
}

void TReadAheadBase::OpenWindow(std::uint64_t sequence)
{
    FPassed.reset(new bool[FWindow]());
    Widen(sequence % FWindow);
    FSlots = FWindow;
    FProbing = true;
}

void TReadAheadBase::StartReaders(std::uint64_t filled)
{
    FProbing = false;
    // Only when the forecast started them: one that fell short of the number asked
    // for has been proved wrong by now. Every item filled so far is in the slot of
    // its number, in either window.
    const std::uint64_t narrow = std::max(NarrowestWindow, FForetoldReads / ForetoldPerWindowItem);
    if (FForetoldReads >= FReadsForReaders && narrow < FWindow && filled <= narrow) {
        FWindow = static_cast<std::size_t>(narrow);
        FSlots = FWindow;
        FWakeBatch = std::max<std::size_t>(FWindow / 8, 1);
        FPublishBatch = FWakeBatch;
    }
    // What the readers expect of the items before the turn: claimed, and each slot
    // stamped with the last of them it held, so that every stamp is within a window
    // of the turn. Those filled since are published and unclaimed, a passed one
    // stamped done.
    const std::uint64_t turn = FTurn;
    FStamps.reset(new TStamp[FWindow]);
    for (std::size_t slot = 0; slot < FWindow && slot < turn; ++slot)
        FStamps[slot].Value.store(DoneStamp(turn - 1 - (turn - 1 - slot) % FWindow), std::memory_order_relaxed);
    for (std::uint64_t sequence = turn; sequence < filled; ++sequence) {
        if (FPassed[sequence % FWindow])
            FStamps[sequence % FWindow].Value.store(DoneStamp(sequence), std::memory_order_relaxed);
    }
    FClaimed.store(turn, std::memory_order_relaxed);
    StartFirstReader(filled - turn);
}

bool TReadAheadBase::Foretold()
{
    // Asked once, at the sample's last item to read: a forecast that falls short is
    // not asked again, and the window goes on filling to the number itself.
    if (!FForecast || FProbeReads != ForecastSample || ForecastSample >= FReadsForReaders)
        return false;
    try {
        FForetoldReads = FForecast(FProbeReads);
    } catch (...) {
        FForetoldReads = 0;
    }
    return FForetoldReads >= FReadsForReaders;
}

void TReadAheadBase::TopUp()
{
    // Without readers nothing is taken before its turn, not even the source's line,
    // but while the window is open to see whether there is enough to read for them.
    bool serial = !FParallel;
    std::uint64_t limit = FTurn + (serial && !FProbing ? 1 : FWindow);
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
            if (!serial)
                EndReaders();
            break;
        }
        // The first item with something to read opens the window: a playlist that
        // names no file (an empty one, say) is not kept waiting for a window of items.
        if (serial && fill == TFill::Read && FMaxReaders > 0 && !FPassed) {
            OpenWindow(published);
            limit = FTurn + FWindow;
        }
        if (FProbing) {
            // The window fills without readers until there is enough for them to
            // read: a short playlist is read serially, as fast as without readers,
            // with no thread to start and end.
            FPassed[published % FWindow] = fill == TFill::Pass;
            FProbeReads += fill == TFill::Read ? 1 : 0;
            if (FProbeReads >= FReadsForReaders || published + 1 == limit || (fill == TFill::Read && Foretold())) {
                StartReaders(published + 1);
                serial = !FParallel;
                limit = FTurn + (serial ? 1 : FWindow);
            }
        } else if (!serial) {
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

void TReadAheadBase::FillAhead()
{
    if (FMaxReaders > 0)
        TopUp();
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
            // A start that failed late is not left unanswered: Readers() tells the
            // serial path, as it would had the run gone on.
            if (FParallel && FStartFailed.load(std::memory_order_relaxed))
                FallBackToSerial();
            return false;
        }
    }
    slot = FTurn % FSlots;
    read = false;
    if (FParallel) {
        const std::uint32_t done = DoneStamp(FTurn);
        std::uint32_t value = FStamps[slot].Value.load(std::memory_order_acquire);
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
                if (!FPassed[slot]) {
                    WakeReaders(true);
                    // The readers are too few, or not running yet; more are wanted,
                    // and started by those running: a short playlist is not kept
                    // waiting for threads it has no use for, nor for their starts.
                    // An item claimed and not yet done calls for none: another
                    // reader would not make that one come sooner.
                    if (FWantedReaders < FMaxReaders)
                        WantMoreReaders();
                }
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
    // The reader that has the turn's item may be off its core (on a few cores the
    // readers take turns on them): waiting would leave the consumer's core idle, or
    // to readers that fill the window and sleep while the run stands still. Reading
    // the next unclaimed item instead costs the turn one item's read at most.
    while (FHelps) {
        value = stamp.load(std::memory_order_acquire);
        if ((value & ~1u) == done)
            return value;
        std::uint64_t claimed = FClaimed.load(std::memory_order_relaxed);
        if (claimed >= (FPublished.load(std::memory_order_relaxed) & ~StopBit))
            break;
        if (!FClaimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_relaxed))
            continue;
        WorkClaimed(claimed, FHelper);
        // The readers left it unclaimed, as one the consumer takes at its turn: more
        // are wanted. A failed start is answered at a turn, not while one waits.
        if (FWantedReaders < FMaxReaders && !FStartFailed.load(std::memory_order_relaxed))
            WantMoreReaders();
    }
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
