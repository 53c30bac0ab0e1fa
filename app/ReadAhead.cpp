#include "ReadAhead.h"

#include <algorithm>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t StopBit = std::uint64_t{1} << 63;

std::uint32_t DoneStamp(std::uint64_t sequence) noexcept
{
    return static_cast<std::uint32_t>(2 * (sequence + 1));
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
    : FWindow(std::max<std::size_t>(window, 1)), FStamps(new TStamp[FWindow])
{
}

TReadAheadBase::~TReadAheadBase()
{
    Stop();
}

void TReadAheadBase::Start(int readers, const TReaderStart& start)
{
    try {
        for (int i = 0; i < readers; ++i) {
            auto body = [this, i] {
                ReaderMain(i);
            };
            FThreads.push_back(start ? start(body) : std::thread(body));
        }
    } catch (...) {
        // A thread that cannot be started (no memory, a process limit) leaves the run
        // as it would be without readers; nothing has been published yet.
        Stop();
    }
}

void TReadAheadBase::Stop() noexcept
{
    if (FThreads.empty())
        return;
    FPublished.fetch_or(StopBit, std::memory_order_release);
    FEpoch.fetch_add(1, std::memory_order_release);
    FEpoch.notify_all();
    for (std::thread& thread : FThreads) {
        if (thread.joinable())
            thread.join();
    }
    FThreads.clear();
}

void TReadAheadBase::ReaderMain(int reader) noexcept
{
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
    for (;;) {
        const std::uint64_t sequence = FClaimed.fetch_add(1, std::memory_order_relaxed);
        for (;;) {
            const std::uint32_t epoch = FEpoch.load(std::memory_order_acquire);
            const std::uint64_t published = FPublished.load(std::memory_order_acquire);
            if (published & StopBit)
                return;
            if (published > sequence)
                break;
            FEpoch.wait(epoch, std::memory_order_acquire);
        }
        const std::size_t slot = sequence % FWindow;
        bool read = false;
        try {
            read = Work(slot, reader);
        } catch (...) {
            // The consumer reads it again at its turn and meets the error there.
        }
        TStamp& stamp = FStamps[slot];
        // Sequentially consistent with the consumer's FAwaited store and stamp load:
        // either it sees the stamp, or this sees that it waits.
        stamp.Value.store(DoneStamp(sequence) + (read ? 1 : 0), std::memory_order_seq_cst);
        if (FAwaited.load(std::memory_order_seq_cst) == sequence + 1)
            stamp.Value.notify_one();
    }
}

void TReadAheadBase::WakeReaders() noexcept
{
    const std::uint64_t published = FPublished.load(std::memory_order_relaxed) & ~StopBit;
    if (published == FNotified)
        return;
    FNotified = published;
    FEpoch.fetch_add(1, std::memory_order_release);
    FEpoch.notify_all();
}

void TReadAheadBase::TopUp()
{
    // Without readers nothing is taken before its turn, not even the source's line.
    const std::uint64_t limit = FTurn + (FThreads.empty() ? 1 : FWindow);
    std::uint64_t published = FPublished.load(std::memory_order_relaxed) & ~StopBit;
    while (!FSourceEnded && published < limit) {
        bool more = false;
        try {
            more = Fill(published % FWindow);
        } catch (...) {
            FSourceError = std::current_exception();
        }
        if (!more) {
            FSourceEnded = true;
            FEndSeenAt = FTurn;
            break;
        }
        ++published;
        FPublished.store(published, std::memory_order_release);
    }
    // Waking costs a system call when readers sleep; in a steady run one comes free
    // every item, so wake them in batches, and always before the consumer waits.
    if (!FThreads.empty() && published - FNotified >= std::max<std::size_t>(FWindow / 8, 1))
        WakeReaders();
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
    slot = FTurn % FWindow;
    read = false;
    if (!FThreads.empty()) {
        WakeReaders();
        const std::uint32_t done = DoneStamp(FTurn);
        std::atomic<std::uint32_t>& stamp = FStamps[slot].Value;
        std::uint32_t value = stamp.load(std::memory_order_acquire);
        if ((value & ~1u) != done) {
            FAwaited.store(FTurn + 1, std::memory_order_seq_cst);
            for (;;) {
                value = stamp.load(std::memory_order_seq_cst);
                if ((value & ~1u) == done)
                    break;
                stamp.wait(value, std::memory_order_acquire);
            }
            FAwaited.store(0, std::memory_order_relaxed);
        }
        read = (value & 1u) != 0;
    }
    ++FTurn;
    return true;
}
