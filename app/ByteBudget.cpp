/*
 * Shares out a byte count under one lock: a request is tested against the turn, the lower waiters
 * and the room left, then either booked or parked on its own variable. Giving bytes back or moving
 * the turn runs the test again for those parked. A claim sits on top and books only the difference
 * between what it holds and what it is asked to hold.
 */
#include "ByteBudget.h"

#include <algorithm>
#include <utility>

bool TByteBudget::LowestWaiting(std::uint64_t sequence) const
{
    // A waiter finds itself in this list when it tests again, so an equal number must pass; an
    // empty list passes too.
    return std::all_of(FWaiters.begin(), FWaiters.end(), [sequence](const TWaiter* other) {
        return other->Sequence >= sequence;
    });
}

void TByteBudget::Acquire(std::int64_t size, std::uint64_t sequence)
{
    if (size <= 0)
        return;
    std::unique_lock<std::mutex> lock(FLock);
    // With capacity 100 and 80 in use, 30 bytes wait since only 20 are left, unless the turn has
    // reached this item: then FInUse becomes 110.
    if (Takes(size, sequence)) {
        Take(size);
        return;
    }
    TWaiter self{sequence, size, {}};
    FWaiters.push_back(&self);
    // Counted before the turn is looked at again: SetTurn stores the turn before it
    // looks at the count, so either it sees this waiter or this waiter sees its turn.
    FWaiting.fetch_add(1);
    self.Ready.wait(lock, [&] {
        return Takes(size, sequence);
    });
    FWaiting.fetch_sub(1);
    // The pointer is to a local of this call, and left in the list it would also hold back higher
    // items in WakeNext.
    FWaiters.erase(std::find(FWaiters.begin(), FWaiters.end(), &self));
    Take(size);
    // The next in line may fit beside this one.
    WakeNext();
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

void TByteBudget::WakeNext()
{
    // Woken under the lock: a waiter that finds it may take, woken or not, leaves and
    // its variable with it.
    for (TWaiter* waiter : FWaiters) {
        if (Takes(waiter->Size, waiter->Sequence))
            waiter->Ready.notify_one();
    }
}

void TByteBudget::Release(std::int64_t size) noexcept
{
    if (size <= 0)
        return;
    const std::lock_guard<std::mutex> lock(FLock);
    FInUse -= size;
    WakeNext();
}

void TByteBudget::SetTurn(std::uint64_t sequence) noexcept
{
    FTurn.store(sequence);
    if (FWaiting.load() == 0)
        return;
    const std::lock_guard<std::mutex> lock(FLock);
    WakeNext();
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
        // Goes back to the old budget, so it must precede the change of FBudget.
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
    // Reached only once the bytes are booked: a refused claim keeps its former size. Going from 30
    // to 100 books 70.
    FHeld = size;
}

void TByteBudgetClaim::HoldAtMost(std::int64_t size) noexcept
{
    if (!FBudget || size >= FHeld)
        return;
    // A negative size counts as 0, so the budget never gets back more than was held.
    FBudget->Release(FHeld - std::max<std::int64_t>(size, 0));
    FHeld = std::max<std::int64_t>(size, 0);
}
