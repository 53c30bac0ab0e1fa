#pragma once
// A count of bytes that the work on numbered items takes and gives back, an item
// waiting while others hold too many: it bounds what work of very uneven sizes holds
// in memory at once, where a bound on the number of threads or items alone would not
// (one item's share may be a thousand times another's).
//
// The items are those of one ordered run, which takes them one by one in their
// numbers' order and gives back an item's bytes once it is done with it. So that a
// run never waits for bytes that only its own progress would give back, the item the
// run takes next (its turn, SetTurn) takes what it asks at once, beyond the capacity
// if it must; the others are served in their numbers' order, the lowest first.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

class TByteBudget {
public:
    explicit TByteBudget(std::int64_t capacity) : FCapacity(capacity) {}
    TByteBudget(const TByteBudget&) = delete;
    TByteBudget& operator=(const TByteBudget&) = delete;

    // Takes size bytes for the item numbered sequence, waiting until it is the turn's
    // item, or until they fit beside what is held and no lower item waits. A budget
    // that holds nothing gives any size, so that work larger than the whole capacity
    // still gets done, alone.
    void Acquire(std::int64_t size, std::uint64_t sequence);
    // Takes size bytes when Acquire would take them at once; false, taking nothing,
    // when it would wait.
    bool TryAcquire(std::int64_t size, std::uint64_t sequence);
    // Gives back bytes that Acquire took, waking those who wait.
    void Release(std::int64_t size) noexcept;
    // The item the run takes next: it and any lower item take what they ask at once.
    // Cheap when nobody waits: the run calls it for every item. A run that ends early
    // sets the highest turn, so that no item waits for bytes that none will give back.
    void SetTurn(std::uint64_t sequence) noexcept;

    std::int64_t InUse() const;
    // The most held at once so far.
    std::int64_t Peak() const;
    // Items waiting in Acquire.
    int Waiting() const;

private:
    // An item that waits, on a variable of its own: each change wakes only those it
    // lets through, not every reader.
    struct TWaiter {
        std::uint64_t Sequence;
        std::int64_t Size;
        std::condition_variable Ready;
    };

    bool Fits(std::int64_t size) const { return FInUse == 0 || size <= FCapacity - FInUse; }
    bool LowestWaiting(std::uint64_t sequence) const;
    bool Takes(std::int64_t size, std::uint64_t sequence) const
    {
        return sequence <= FTurn.load() || (LowestWaiting(sequence) && Fits(size));
    }
    void Take(std::int64_t size);
    // Wakes the waiters that may take now. FLock held.
    void WakeNext();

    const std::int64_t FCapacity;
    mutable std::mutex FLock;
    std::int64_t FInUse = 0;
    std::int64_t FPeak = 0;
    // The items that wait (a few: one per thread at most).
    std::vector<TWaiter*> FWaiters;
    // Written outside the lock by SetTurn; FWaiting tells it whether to wake anyone.
    std::atomic<std::uint64_t> FTurn{0};
    std::atomic<int> FWaiting{0};
};

// Raised by a claim that may not wait where it would.
class EByteBudgetBusy : public std::exception {
public:
    const char* what() const noexcept override { return "the budget is taken"; }
};

// An item's bytes of a budget: as many as Hold last asked, given back when it ends.
// Without a budget it holds nothing and never waits.
class TByteBudgetClaim {
public:
    TByteBudgetClaim() = default;
    TByteBudgetClaim(TByteBudget* budget, std::uint64_t sequence) : FBudget(budget), FSequence(sequence) {}
    ~TByteBudgetClaim() { HoldAtMost(0); }
    TByteBudgetClaim(TByteBudgetClaim&& other) noexcept;
    TByteBudgetClaim& operator=(TByteBudgetClaim&& other) noexcept;

    // Holds size bytes from now on: gives back what is above it, or takes what is
    // missing (Acquire: it may wait; without leave to wait, EByteBudgetBusy instead).
    // Giving back never waits and never throws.
    void Hold(std::int64_t size);
    // Whether Hold may wait (it may unless told): the thread that gives the budget
    // back as it takes the items must never wait for it.
    void SetMayWait(bool mayWait) noexcept { FMayWait = mayWait; }
    // Holds no more than size bytes (and no fewer than it holds now, if that is less).
    void HoldAtMost(std::int64_t size) noexcept;
    std::int64_t Held() const noexcept { return FHeld; }
    std::uint64_t Sequence() const noexcept { return FSequence; }

private:
    TByteBudget* FBudget = nullptr;
    std::uint64_t FSequence = 0;
    std::int64_t FHeld = 0;
    bool FMayWait = true;
};
