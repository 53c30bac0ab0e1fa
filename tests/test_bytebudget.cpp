#include "ByteBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ByteBudget, TakesWhatFitsBesideWhatIsHeldAndAnySizeAlone)
{
    TByteBudget budget(100);
    // Alone, more than the whole capacity: the largest work is never refused for good.
    EXPECT_TRUE(budget.TryAcquire(150));
    EXPECT_FALSE(budget.TryAcquire(1));
    budget.Release(150);
    EXPECT_TRUE(budget.TryAcquire(60));
    EXPECT_TRUE(budget.TryAcquire(40));
    EXPECT_FALSE(budget.TryAcquire(1));
    budget.Release(40);
    EXPECT_FALSE(budget.TryAcquire(41));
    EXPECT_TRUE(budget.TryAcquire(40));
    budget.Release(40);
    budget.Release(60);
    EXPECT_EQ(budget.InUse(), 0);
}

// A waiter is woken by the release that makes room, and only then takes its bytes;
// a hold gives its bytes back when it ends.
TEST(ByteBudget, AWaiterTakesItsBytesWhenAHolderGivesThemBack)
{
    TByteBudget budget(100);
    std::atomic<bool> taken{false};
    std::thread waiter;
    {
        const TByteBudgetHold first(budget, 70);
        waiter = std::thread([&] {
            const TByteBudgetHold second(budget, 70);
            taken = true;
        });
        while (budget.Waiting() == 0)
            std::this_thread::yield();
        EXPECT_FALSE(taken);
        EXPECT_EQ(budget.InUse(), 70);
    }
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(budget.InUse(), 0);
    EXPECT_EQ(budget.Waiting(), 0);
}
