#include "ByteBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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

// First come, first served: bytes that would fit beside what is held wait all the
// same behind an earlier waiter, so that tags taken in order end near that order.
TEST(ByteBudget, WaitersAreServedInTheOrderTheyCame)
{
    TByteBudget budget(100);
    std::mutex lock;
    std::vector<int> order;
    std::atomic<bool> smallTaken{false};
    budget.Acquire(50);
    std::thread big([&] {
        const TByteBudgetHold hold(budget, 60);
        const std::lock_guard<std::mutex> guard(lock);
        order.push_back(1);
    });
    while (budget.Waiting() < 1)
        std::this_thread::yield();
    std::thread small([&] {
        const TByteBudgetHold hold(budget, 41);
        smallTaken = true;
        const std::lock_guard<std::mutex> guard(lock);
        order.push_back(2);
    });
    while (budget.Waiting() < 2 && !smallTaken)
        std::this_thread::yield();
    EXPECT_FALSE(smallTaken);
    EXPECT_FALSE(budget.TryAcquire(1));
    EXPECT_EQ(budget.InUse(), 50);
    budget.Release(50);
    big.join();
    small.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(budget.InUse(), 0);
}
