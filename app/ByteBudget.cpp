#include "ByteBudget.h"

bool TByteBudget::TryAcquire(std::int64_t size)
{
    const std::lock_guard<std::mutex> lock(FLock);
    if (FWaiting > 0 || !Fits(size))
        return false;
    FInUse += size;
    return true;
}

void TByteBudget::Acquire(std::int64_t size)
{
    std::unique_lock<std::mutex> lock(FLock);
    const std::uint64_t ticket = FNextTicket++;
    ++FWaiting;
    FFreed.wait(lock, [&] {
        return ticket == FServed && Fits(size);
    });
    --FWaiting;
    ++FServed;
    FInUse += size;
    const bool others = FWaiting > 0;
    lock.unlock();
    // The next in line may fit beside this one.
    if (others)
        FFreed.notify_all();
}

void TByteBudget::Release(std::int64_t size) noexcept
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FInUse -= size;
    }
    // Every waiter: only the first in line may take, and it cannot be told apart.
    FFreed.notify_all();
}

std::int64_t TByteBudget::InUse() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FInUse;
}

int TByteBudget::Waiting() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FWaiting;
}
