#include "ByteBudget.h"

#include <algorithm>
#include <utility>

bool TByteBudget::LowestWaiting(std::uint64_t sequence) const
{
    return std::all_of(FWaiters.begin(), FWaiters.end(), [sequence](std::uint64_t other) {
        return other >= sequence;
    });
}

void TByteBudget::Acquire(std::int64_t size, std::uint64_t sequence)
{
    if (size <= 0)
        return;
    std::unique_lock<std::mutex> lock(FLock);
    FWaiters.push_back(sequence);
    // Counted before the turn is looked at: SetTurn stores the turn before it looks
    // at the count, so either it sees this waiter or this waiter sees its turn.
    FWaiting.fetch_add(1);
    FFreed.wait(lock, [&] {
        return sequence <= FTurn.load() || (LowestWaiting(sequence) && Fits(size));
    });
    FWaiting.fetch_sub(1);
    FWaiters.erase(std::find(FWaiters.begin(), FWaiters.end(), sequence));
    FInUse += size;
    FPeak = std::max(FPeak, FInUse);
    const bool others = !FWaiters.empty();
    lock.unlock();
    // The next in line may fit beside this one.
    if (others)
        FFreed.notify_all();
}

bool TByteBudget::TryAcquire(std::int64_t size, std::uint64_t sequence)
{
    if (size <= 0)
        return true;
    const std::lock_guard<std::mutex> lock(FLock);
    if (!Takes(size, sequence))
        return false;
    Take(size);
    return true;
}

void TByteBudget::Take(std::int64_t size)
{
    FInUse += size;
    FPeak = std::max(FPeak, FInUse);
}

void TByteBudget::Release(std::int64_t size) noexcept
{
    if (size <= 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FInUse -= size;
    }
    // Every waiter: only the lowest may take, and it cannot be told apart.
    FFreed.notify_all();
}

void TByteBudget::SetTurn(std::uint64_t sequence) noexcept
{
    FTurn.store(sequence);
    if (FWaiting.load() == 0)
        return;
    // Taking the lock orders the wake after a waiter's look at the turn.
    {
        const std::lock_guard<std::mutex> lock(FLock);
    }
    FFreed.notify_all();
}

std::int64_t TByteBudget::InUse() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FInUse;
}

std::int64_t TByteBudget::Peak() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FPeak;
}

int TByteBudget::Waiting() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return static_cast<int>(FWaiters.size());
}

TByteBudgetClaim::TByteBudgetClaim(TByteBudgetClaim&& other) noexcept
    : FBudget(other.FBudget), FSequence(other.FSequence), FHeld(std::exchange(other.FHeld, 0)), FMayWait(other.FMayWait)
{
}

TByteBudgetClaim& TByteBudgetClaim::operator=(TByteBudgetClaim&& other) noexcept
{
    if (this != &other) {
        HoldAtMost(0);
        FBudget = other.FBudget;
        FSequence = other.FSequence;
        FHeld = std::exchange(other.FHeld, 0);
        FMayWait = other.FMayWait;
    }
    return *this;
}

void TByteBudgetClaim::Hold(std::int64_t size)
{
    if (!FBudget || size <= FHeld) {
        HoldAtMost(size);
        return;
    }
    if (FMayWait)
        FBudget->Acquire(size - FHeld, FSequence);
    else if (!FBudget->TryAcquire(size - FHeld, FSequence))
        throw EByteBudgetBusy();
    FHeld = size;
}

void TByteBudgetClaim::HoldAtMost(std::int64_t size) noexcept
{
    if (!FBudget || size >= FHeld)
        return;
    FBudget->Release(FHeld - std::max<std::int64_t>(size, 0));
    FHeld = std::max<std::int64_t>(size, 0);
}
