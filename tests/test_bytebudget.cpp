#include "ByteBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void AwaitWaiters(const TByteBudget& budget, int count)
{
    while (budget.Waiting() < count)
        std::this_thread::yield();
}

} // namespace

// A waiter is woken by the release that makes room, and only then takes its bytes;
// alone, an item takes more than the whole capacity, so the largest work is never
// refused for good; a claim gives back what it holds when it ends.
TEST(ByteBudget, AWaiterTakesItsBytesWhenAHolderGivesThemBack)
{
    TByteBudget budget(100);
    std::atomic<bool> taken{false};
    std::thread waiter;
    {
        TByteBudgetClaim first(&budget, 1);
        first.Hold(150);
        waiter = std::thread([&] {
            TByteBudgetClaim second(&budget, 2);
            second.Hold(70);
            taken = true;
        });
        AwaitWaiters(budget, 1);
        EXPECT_FALSE(taken);
        first.Hold(40);
        EXPECT_EQ(budget.InUse(), 40);
        AwaitWaiters(budget, 1);
        EXPECT_FALSE(taken);
    }
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(budget.InUse(), 0);
    EXPECT_EQ(budget.Peak(), 150);
    EXPECT_EQ(budget.Waiting(), 0);
}

// Lowest number first: bytes that would fit beside what is held wait all the same
// behind a lower item that waits, so that items are done near the order the run
// takes them, whatever order their threads came in.
TEST(ByteBudget, WaitersAreServedLowestNumberFirst)
{
    TByteBudget budget(100);
    std::mutex lock;
    std::vector<int> order;
    TByteBudgetClaim holder(&budget, 0);
    holder.Hold(50);
    const auto waiter = [&](std::uint64_t sequence, std::int64_t size) {
        return std::thread([&, sequence, size] {
            TByteBudgetClaim claim(&budget, sequence);
            claim.Hold(size);
            const std::lock_guard<std::mutex> guard(lock);
            order.push_back(static_cast<int>(sequence));
        });
    };
    std::thread later = waiter(9, 60);
    AwaitWaiters(budget, 1);
    // Came after, served before.
    std::thread lower = waiter(5, 60);
    AwaitWaiters(budget, 2);
    // Fits beside what is held, yet waits behind the lower items.
    std::thread small = waiter(12, 41);
    AwaitWaiters(budget, 3);
    {
        const std::lock_guard<std::mutex> guard(lock);
        EXPECT_TRUE(order.empty());
    }
    EXPECT_EQ(budget.InUse(), 50);
    holder.Hold(0);
    for (std::thread* thread : {&later, &lower, &small})
        thread->join();
    EXPECT_EQ(order, (std::vector<int>{5, 9, 12}));
    EXPECT_EQ(budget.InUse(), 0);
}

// The run's turn never waits: the bytes that would make room are held by items the
// run takes after it. Its turn coming wakes an item that already waits; the highest
// turn lets every waiter through, as a run that ends early needs.
TEST(ByteBudget, TheTurnsItemTakesBeyondTheCapacity)
{
    TByteBudget budget(100);
    TByteBudgetClaim ahead(&budget, 7);
    ahead.Hold(90);
    TByteBudgetClaim turn(&budget, 3);
    budget.SetTurn(3);
    turn.Hold(60);
    EXPECT_EQ(budget.InUse(), 150);

    std::atomic<bool> taken{false};
    std::thread next([&] {
        TByteBudgetClaim claim(&budget, 4);
        claim.Hold(60);
        taken = true;
    });
    AwaitWaiters(budget, 1);
    EXPECT_FALSE(taken);
    budget.SetTurn(4);
    next.join();
    EXPECT_TRUE(taken);

    std::vector<std::thread> late;
    for (std::uint64_t sequence : {20, 30})
        late.emplace_back([&budget, sequence] {
            TByteBudgetClaim(&budget, sequence).Hold(500);
        });
    AwaitWaiters(budget, 2);
    budget.SetTurn(~std::uint64_t{0});
    for (std::thread& thread : late)
        thread.join();
    EXPECT_EQ(budget.InUse(), 150);
}

// A claim without a budget (a tag read outside a run) holds nothing and never waits;
// a moved claim takes its bytes along and gives them back once.
TEST(ByteBudget, ClaimsWithoutABudgetAndMovedClaims)
{
    TByteBudgetClaim none;
    none.Hold(1 << 30);
    EXPECT_EQ(none.Held(), 0);

    TByteBudget budget(100);
    TByteBudgetClaim first(&budget, 1);
    first.Hold(30);
    TByteBudgetClaim moved(std::move(first));
    EXPECT_EQ(moved.Held(), 30);
    TByteBudgetClaim other(&budget, 2);
    other.Hold(20);
    other = std::move(moved);
    EXPECT_EQ(budget.InUse(), 30);
    other.HoldAtMost(10);
    EXPECT_EQ(budget.InUse(), 10);
    other.HoldAtMost(50);
    EXPECT_EQ(budget.InUse(), 10);
}

// The thread that gives the budget back must not wait for it: where its claim would
// wait, it raises instead and takes nothing; the turn's item still takes at once.
TEST(ByteBudget, AClaimThatMayNotWaitRaisesWhereItWouldWait)
{
    TByteBudget budget(100);
    TByteBudgetClaim held(&budget, 5);
    held.Hold(80);
    TByteBudgetClaim ahead(&budget, 6);
    ahead.SetMayWait(false);
    ahead.Hold(20);
    EXPECT_THROW(ahead.Hold(21), EByteBudgetBusy);
    EXPECT_EQ(ahead.Held(), 20);
    EXPECT_EQ(budget.InUse(), 100);
    budget.SetTurn(6);
    ahead.Hold(500);
    EXPECT_EQ(budget.InUse(), 580);
}
