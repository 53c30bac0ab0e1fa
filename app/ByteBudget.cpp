#include "ByteBudget.h"

bool TByteBudget::TryAcquire(std::int64_t size)
{
    const std::lock_guard<std::mutex> lock(FLock);
    if (!Fits(size))
        return false;
    FInUse += size;
    return true;
}

void TByteBudget::Acquire(std::int64_t size)
{
    std::unique_lock<std::mutex> lock(FLock);
    ++FWaiting;
    FFreed.wait(lock, [&] {
        return Fits(size);
    });
    --FWaiting;
    FInUse += size;
}

void TByteBudget::Release(std::int64_t size) noexcept
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FInUse -= size;
    }
    // Every waiter: each wants its own size, and the freed bytes may fit several.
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
