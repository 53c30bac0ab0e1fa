#pragma once
// A count of bytes that threads take from and give back, waiting while others hold
// too many: it bounds what work of very uneven sizes holds in memory at once, where
// a bound on the number of threads alone would not (one thread's share may be a
// thousand times another's).

#include <condition_variable>
#include <cstdint>
#include <mutex>

class TByteBudget {
public:
    explicit TByteBudget(std::int64_t capacity) : FCapacity(capacity) {}
    TByteBudget(const TByteBudget&) = delete;
    TByteBudget& operator=(const TByteBudget&) = delete;

    // Takes size bytes if they fit beside what is held and nobody waits. A budget that
    // holds nothing gives any size, so that work larger than the whole capacity still
    // gets done, alone.
    bool TryAcquire(std::int64_t size);
    // Takes size bytes, waiting until they fit and every thread that came to wait
    // before has taken its own: first come, first served, so that work begun in order
    // ends near that order.
    void Acquire(std::int64_t size);
    // Gives back bytes that Acquire or TryAcquire took, waking those who wait.
    void Release(std::int64_t size) noexcept;

    std::int64_t InUse() const;
    // Threads waiting in Acquire.
    int Waiting() const;

private:
    bool Fits(std::int64_t size) const { return FInUse == 0 || size <= FCapacity - FInUse; }

    const std::int64_t FCapacity;
    mutable std::mutex FLock;
    std::condition_variable FFreed;
    std::int64_t FInUse = 0;
    int FWaiting = 0;
    // Tickets of Acquire: the next one given out, and the one served next.
    std::uint64_t FNextTicket = 0;
    std::uint64_t FServed = 0;
};

// Holds size bytes of a budget (taken with Acquire) for as long as it lives.
class TByteBudgetHold {
public:
    TByteBudgetHold(TByteBudget& budget, std::int64_t size) : FBudget(budget), FSize(size) { budget.Acquire(size); }
    ~TByteBudgetHold() { FBudget.Release(FSize); }
    TByteBudgetHold(const TByteBudgetHold&) = delete;
    TByteBudgetHold& operator=(const TByteBudgetHold&) = delete;

private:
    TByteBudget& FBudget;
    const std::int64_t FSize;
};
