#pragma once
// A bounded read-ahead: a few reader threads do the slow part of the next items
// (opening and reading listed files) while one consumer takes the items strictly in
// their order. Nothing the consumer sees depends on the readers' timing:
//
//   - items come out in the order the source gave them, each exactly once;
//   - an item the source passed (TFill::Pass), and one no reader had claimed when
//     its turn came, comes out unread;
//   - an item a reader declined (its work returned false) or failed on (its work
//     threw) comes out unread, and the consumer reads it itself at its turn, so a
//     file that must not be read early, or an error, happens where a serial run has
//     it;
//   - the source runs on the consumer's thread only; what it throws is raised by
//     Next at the position where the item would have been; an end of the source is
//     asked again when its turn comes, so a source that grew meanwhile goes on as a
//     serial reader would;
//   - memory is bounded by the window (items in flight), never by the source.
//
// The consumer reads ahead too while it waits for the reader that has its turn's
// item: it works on the next unclaimed item as a reader would, on its own thread.
//
// Each reader has its own descriptor table (unshare(CLONE_FILES)): opens and
// closes on many threads otherwise queue on the process's table lock. A reader's
// descriptors therefore mean nothing to the consumer: work must close what it opens.
// The table starts as a copy of the process's, so a folder descriptor opened before
// the read-ahead is made can be used by the readers (and stays open in their copies
// until the read-ahead ends).
//
// With no readers (asked for, because a thread could not be started, or while too
// few items to read have come for readers to be worth it) the items come out
// unread: the serial path. No reader outlives the object.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

// Starts one reader thread; by default a reader runs on a small stack of its own
// (ReadAhead.cpp), so work must not need much more than the tag readers do. A test
// passes one that fails to see the serial fallback.
using TReaderStart = std::function<std::thread(std::function<void()>)>;

// What the source made of the next input.
enum class TFill {
    End,  // there is none (for now: the end is asked again at its turn)
    Read, // an item for the readers
    Pass, // an item with nothing to read ahead: it comes out unread, no reader touches it
};

// The sequencing without the items: slots, the readers and their hand-over.
//
// The hand-over makes no system call per item in a steady run. Items are numbered;
// the consumer publishes them (FPublished) up to the window ahead of its turn, a
// reader claims the next one by moving FClaimed on, which fails when nothing
// published is left, and marks it done in the slot's stamp. The consumer takes its
// turn's item itself when no reader has claimed it yet, so it never waits for an
// item nobody works on, and while a reader has it, it claims and reads later items
// until the reader is done or none is left unclaimed. On few cores the readers take
// turns on them, and one taken off its core holds its item for a time slice: waiting
// for it, the consumer's core stood idle while the others filled the window, and
// then the run went on with the readers asleep (100 000 files on 4 cores: idle a
// tenth of the time, most of it the consumer's core). Only then, with nothing left to
// claim, either side spins for about one item's read time before it sleeps on a
// futex, and whoever could wake it makes the wake's system call only
// when the other side has said that it sleeps; sleeping readers are woken for a
// batch of items, not for each: one by the consumer, the others by the reader it
// woke.
class TReadAheadBase {
public:
    TReadAheadBase(const TReadAheadBase&) = delete;
    TReadAheadBase& operator=(const TReadAheadBase&) = delete;

    // Readers started so far (0: serial).
    int Readers() const noexcept { return FStarted.load(std::memory_order_acquire) & ~ClosedBit; }
    // Whether the consumer reads later items while it waits for a reader (it does
    // unless told not to): a work that may wait for the consumer's own progress (for
    // memory that only the items it takes give back) must not run on the consumer.
    void SetConsumerReadsAhead(bool reads) noexcept { FHelps = reads; }
    // How many items to read the window must hold (or be full) before the first
    // reader starts; 1, the default, starts it with the first. Until then the items
    // are filled ahead and come out unread: a source with fewer is read serially,
    // with no thread to start and end. Set before the first Next.
    void SetReadsForReaders(std::uint64_t reads) noexcept { FReadsForReaders = std::max<std::uint64_t>(reads, 1); }
    // How many items to read the whole source will have, judged from the first of
    // them (its argument: how many have come so far). With it the first reader
    // starts as soon as a few items to read foretell SetReadsForReaders' number, not
    // only once that many have come: the window fills faster than a thread starts,
    // and a long source would be read serially meanwhile. Set before the first Next.
    using TReadsForecast = std::function<std::uint64_t(std::uint64_t reads)>;
    void SetReadsForecast(TReadsForecast forecast) { FForecast = std::move(forecast); }
    // Consumer: fills the window as the first Next would, starting the readers it
    // calls for, and takes no item. What the consumer does before its first Next then
    // runs beside the readers instead of before them. Nothing on the serial path,
    // which takes nothing before its turn. Set up the source's forecast first.
    void FillAhead();

protected:
    explicit TReadAheadBase(std::size_t window);
    ~TReadAheadBase();

    // Allows up to readers threads. The first two start once the window holds the
    // items to read that SetReadsForReaders asks for (a source that names nothing to
    // read starts none); the others are started by the readers themselves, as the
    // consumer finds them behind, so that no more starts are on the consumer's path.
    // A failed start ends the readers, leaving the serial path.
    void Start(int readers, const TReaderStart& start);
    // Ends and joins every reader. Derived classes call it first in their destructor,
    // while the items still exist.
    void Stop() noexcept;

    // Consumer: the slot of the next item and whether a reader read it; false at the
    // end. Raises what the source raised at that position.
    bool Advance(std::size_t& slot, bool& read);

    std::size_t Window() const noexcept { return FWindow; }

private:
    // Fills the slot with the next item of the source. Consumer only.
    virtual TFill Fill(std::size_t slot) = 0;
    // The serial path uses one slot, 0; the window, opened at the first item to
    // read, Window() of them, the item in slot 0 going to slot at. Consumer only,
    // before any reader starts.
    virtual void Widen(std::size_t at) = 0;
    // Reads the slot's item on reader number reader; false (or a throw) leaves it to
    // the consumer.
    virtual bool Work(std::size_t slot, int reader) = 0;

    void ReaderMain(int reader) noexcept;
    // The cores a new reader may start on: off its starter's and off those the run's
    // threads were seen on; none when no core is left (StartReader says why).
    cpu_set_t AwayCores() const noexcept;
    // Notes the core the calling thread runs on as busy with the run.
    void NoteBusyCore() noexcept;
    // Starts reader number reader, whose place the caller has taken in FStarted;
    // whether it runs. A failure is told to the consumer through FStartFailed.
    bool StartReader(int reader) noexcept;
    // A reader, between items: starts one more reader when the consumer wants more
    // than have started and enough items wait unclaimed.
    void StartWanted(std::uint64_t unclaimed) noexcept;
    // Consumer: starts the first readers itself, with unclaimed items waiting; on
    // failure, the serial path.
    void StartFirstReader(std::uint64_t unclaimed) noexcept;
    // Consumer: asks the readers for more of them, the first start failing included.
    void WantMoreReaders() noexcept;
    // Consumer, at the source's end: readers with nothing left to claim end, and
    // those asleep are woken to.
    void EndReaders() noexcept;
    // Consumer: ends the readers after a failed start, leaving the serial path.
    void FallBackToSerial() noexcept;
    // Opens the window at the first item to read, that of sequence: the items are
    // filled ahead of the turn from there on, to see whether readers are worth it.
    void OpenWindow(std::uint64_t sequence);
    // Makes the readers' stamps for the items filled so far (filled of them, the
    // turn's on) and starts the first reader.
    void StartReaders(std::uint64_t filled);
    // While probing: whether the forecast, asked at its sample, tells enough to read.
    bool Foretold();
    // Fills slots up to the window ahead of the turn.
    void TopUp();
    // Wakes sleeping readers when there is enough for them to do, or when force is
    // set and there is anything at all.
    void WakeReaders(bool force) noexcept;
    // Waits until the reader that claimed the turn's item is done with it, reading
    // later items meanwhile.
    std::uint32_t AwaitStamp(std::size_t slot, std::uint32_t done) noexcept;
    // Works on the item of sequence, claimed by the caller, as reader number reader,
    // and stamps it done.
    void WorkClaimed(std::uint64_t sequence, int reader) noexcept;

    struct TStamp {
        // Low 32 bits of 2 * (sequence + 1) once a reader is done with the item, + 1
        // when it read it; a passed item is stamped done when it is published.
        alignas(64) std::atomic<std::uint32_t> Value{0};
    };

    // Narrowed to a foretold source's length, before any reader starts (StartReaders).
    std::size_t FWindow;
    // Sleeping readers are woken for this many items at least; the consumer
    // publishes this many at a time.
    std::uint64_t FWakeBatch;
    std::uint64_t FPublishBatch;
    // Slots in use: one on the serial path until the first reader starts, then the
    // window. The stamps and passed marks exist from then on.
    std::size_t FSlots = 1;
    std::unique_ptr<TStamp[]> FStamps;
    // Items filled so far; the top bit tells the readers to end.
    alignas(64) std::atomic<std::uint64_t> FPublished{0};
    // Items claimed so far, by the readers or by the consumer at its turn; never
    // beyond FPublished, never behind the consumer's turn once it has taken it.
    alignas(64) std::atomic<std::uint64_t> FClaimed{0};
    // The futex sleeping readers wait on (moves at every wake), and how many sleep or
    // are about to.
    alignas(64) std::atomic<std::uint32_t> FWake{0};
    std::atomic<std::uint32_t> FSleepers{0};
    // The item the consumer sleeps on, plus one (0: none): a reader wakes it only for
    // that item.
    alignas(64) std::atomic<std::uint64_t> FAwaited{0};
    // Consumer only from here on.
    alignas(64) std::uint64_t FTurn = 0; // the next item the consumer takes
    bool FSourceEnded = false;
    bool FProbing = false;         // the window is open and no reader has started
    std::uint64_t FProbeReads = 0; // the items to read filled while probing
    std::uint64_t FReadsForReaders = 1;
    TReadsForecast FForecast;
    std::uint64_t FForetoldReads = 0;                 // what the forecast said, once asked
    std::uint64_t FEndSeenAt = 0;                     // the turn at which the source's end was met
    std::uint64_t FClaimedAtWake = ~std::uint64_t{0}; // FClaimed when readers were last woken
    int FCores = 1;                                   // the cores the run may use
    cpu_set_t FCpus{};                                // and which they are
    bool FStartAway = false;                          // readers are started off busy cores
    std::exception_ptr FSourceError;
    std::unique_ptr<bool[]> FPassed; // per slot: its item was passed
    int FMaxReaders = 0;
    bool FParallel = false; // the first reader started and the readers not ended
    int FWantedReaders = 0; // the consumer's copy of FWanted
    // The number the consumer works as when it reads ahead: after every reader's.
    int FHelper = 0;
    bool FHelps = true;
    TReaderStart FStart;

    // A reader's thread; its state tells the consumer's Stop when the starter is done.
    enum : int { ReaderPending = 0, ReaderRunning = 1, ReaderFailed = 2 };
    struct TReaderSlot {
        std::atomic<int> State{ReaderPending};
        std::thread Thread; // started through FStart
        pthread_t Native{}; // started by default, on a small stack
    };
    std::unique_ptr<TReaderSlot[]> FReaderSlots;
    // The readers start on the process's pool of stacks (ReadAhead.cpp), not glibc's.
    bool FPooledStacks = false;
    // In FStarted once Stop has begun: no reader takes another place.
    static constexpr int ClosedBit = 1 << 30;
    // The start path, written a few times a run and read by the readers between items.
    // Places taken in FReaderSlots, by the consumer for the first reader and by
    // readers for the others; never beyond FWanted.
    alignas(64) std::atomic<int> FStarted{0};
    // The readers the consumer wants; it raises the number as it finds them behind.
    std::atomic<int> FWanted{0};
    // Readers that have started running.
    std::atomic<int> FRunning{0};
    // A reader could not start another: the consumer falls back to the serial path.
    std::atomic<bool> FStartFailed{false};
    // The source has met its end: a reader that finds nothing to claim ends.
    std::atomic<bool> FReadersEnd{false};
    // The cores (below 64) the consumer and the readers were seen on as they started.
    std::atomic<std::uint64_t> FBusyCores{0};
};

// Storage for a window's items that outlives its read-ahead: the next one in the
// process takes it up. Given back to the system at a run's end, a large block would
// interrupt every core the readers ran on to forget its pages (1 000 files on 15
// cores: 0.18 ms of the run's end), and the pages a window filled before are
// touched already. Small blocks come from the heap as ever.
void* TakeWindowStorage(std::size_t bytes);
void KeepWindowStorage(void* block, std::size_t bytes) noexcept;

template <class T>
struct TWindowAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;

    TWindowAllocator() noexcept = default;
    template <class U>
    TWindowAllocator(const TWindowAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(TakeWindowStorage(n * sizeof(T)));
    }
    void deallocate(T* items, std::size_t n) noexcept { KeepWindowStorage(items, n * sizeof(T)); }
    friend bool operator==(const TWindowAllocator&, const TWindowAllocator&) noexcept { return true; }
};

// Items of one type, reused slot by slot (a string in an item keeps its capacity).
template <class TItem>
class TReadAhead : public TReadAheadBase {
public:
    // source: fills an item with the next input (consumer thread). work: reads an item
    // (reader threads, and the consumer's while it waits, several at once); false to
    // leave it to the consumer's turn. Its second argument is the number of the thread,
    // for state that must not be shared between threads (a charset converter, say):
    // 0 to Readers() - 1 on the readers, the readers asked for on the consumer.
    using TSource = std::function<TFill(TItem&)>;
    using TWork = std::function<bool(TItem&, int)>;

    TReadAhead(int readers, std::size_t window, TSource source, TWork work, const TReaderStart& start = {})
        : TReadAheadBase(window), FItems(1), FBase(FItems.data()), FSource(std::move(source)), FWork(std::move(work))
    {
        Start(readers, start);
    }
    ~TReadAhead() { Stop(); }

    // The next item in order, or nullptr at the end; read tells whether a reader has
    // read it. The item stays the caller's until the next call.
    TItem* Next(bool& read)
    {
        std::size_t slot = 0;
        if (!Advance(slot, read))
            return nullptr;
        return &Item(slot);
    }

private:
    // The window's items are made as the source first fills their slots, in order
    // from the slot Widen put the first at: a short playlist makes a few items, not
    // a window of them. The storage is reserved at once, so an item never moves and
    // the readers reach the items through FBase while the consumer makes new ones.
    std::size_t Index(std::size_t slot) const noexcept
    {
        return slot >= FFirst ? slot - FFirst : slot + Window() - FFirst;
    }
    TItem& Item(std::size_t slot) noexcept { return FBase[Index(slot)]; }

    TFill Fill(std::size_t slot) override
    {
        const std::size_t index = Index(slot);
        if (index == FItems.size())
            FItems.emplace_back();
        return FSource(FBase[index]);
    }
    bool Work(std::size_t slot, int reader) override { return FWork(Item(slot), reader); }
    void Widen(std::size_t at) override
    {
        std::vector<TItem, TWindowAllocator<TItem>> items;
        items.reserve(Window());
        items.push_back(std::move(FItems[0]));
        FItems.swap(items);
        FBase = FItems.data();
        FFirst = at;
    }

    std::vector<TItem, TWindowAllocator<TItem>> FItems; // consumer only; the items are FBase[0 .. FItems.size())
    TItem* FBase;
    std::size_t FFirst = 0; // the slot of FItems[0]
    TSource FSource;
    TWork FWork;
};
