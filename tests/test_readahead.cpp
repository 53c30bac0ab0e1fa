#include "ReadAhead.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace {

struct TItem {
    int Input = -1;
    int Output = -1;
    std::thread::id ReadOn;
    int Reader = -1;
};

// Waits for ready(), giving up after a time no run takes: a fault then fails the
// test instead of hanging it.
template <class TReady>
bool WaitFor(TReady ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

int EntryCount(const char* folder)
{
    int count = 0;
    DIR* dir = ::opendir(folder);
    while (::readdir(dir))
        ++count;
    ::closedir(dir);
    return count;
}

// A source of 0..count-1 that records how far it ran ahead of the consumer.
struct TCountingSource {
    int Count = 0;
    int Given = 0;
    int Taken = 0;
    int MostAhead = 0;

    TFill operator()(TItem& item)
    {
        if (Given == Count)
            return TFill::End;
        item.Input = Given++;
        item.Output = -1;
        MostAhead = std::max(MostAhead, Given - Taken);
        return TFill::Read;
    }
};

} // namespace

TEST(ReadAhead, ItemsComeInOrderOnceEachWithPassedDeclinedAndFailedOnesLeftToTheConsumer)
{
    struct Case {
        int readers;
        std::size_t window;
    };
    for (const Case c : {Case{0, 16}, Case{1, 1}, Case{3, 2}, Case{8, 64}, Case{4, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.readers << " readers, window " << c.window);
        TCountingSource source{5000};
        const std::thread::id consumer = std::this_thread::get_id();
        TReadAhead<TItem> ahead(
            c.readers, c.window,
            [&source](TItem& item) {
                const TFill fill = source(item);
                return fill == TFill::Read && item.Input % 5 == 0 ? TFill::Pass : fill;
            },
            [&c](TItem& item, int reader) {
                EXPECT_LE(reader, c.readers);
                EXPECT_NE(item.Input % 5, 0) << "a passed item was worked on";
                if (item.Input % 11 == 0)
                    throw std::runtime_error("unreadable ahead");
                if (item.Input % 7 == 0)
                    return false;
                item.Output = item.Input * 2;
                item.ReadOn = std::this_thread::get_id();
                item.Reader = reader;
                return true;
            });
        // No reader before the first item to read, then one, more as the run finds
        // them behind.
        EXPECT_EQ(ahead.Readers(), 0);
        bool read = false;
        int expected = 0;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read), ++expected) {
            ASSERT_EQ(item->Input, expected);
            if (expected == 0) {
                EXPECT_EQ(ahead.Readers(), 0) << "the first item is passed";
            } else if (expected == 1) {
                EXPECT_EQ(ahead.Readers() > 0, c.readers > 0);
            }
            const bool left = c.readers == 0 || expected % 11 == 0 || expected % 7 == 0 || expected % 5 == 0;
            // The consumer takes an item no reader has claimed yet, so a readable one
            // may come out unread too, never the other way round.
            if (left) {
                ASSERT_FALSE(read);
            }
            if (read) {
                EXPECT_EQ(item->Output, expected * 2);
                // The consumer, reading ahead while it waits, works as the number
                // after the readers'.
                EXPECT_EQ(item->ReadOn == consumer, item->Reader == c.readers) << item->Reader;
            } else {
                EXPECT_EQ(item->Output, -1) << "read but handed over as unread";
            }
            source.Taken = expected + 1;
        }
        EXPECT_EQ(expected, 5000);
        EXPECT_LE(ahead.Readers(), c.readers);
        EXPECT_LE(source.MostAhead, c.readers == 0 ? 1 : static_cast<int>(c.window));
        EXPECT_EQ(ahead.Next(read), nullptr);
    }
}

TEST(ReadAhead, SourceErrorComesAtItsPositionAndAnEndIsAskedAgainAtItsTurn)
{
    for (const int readers : {0, 4}) {
        SCOPED_TRACE(readers);
        int given = 0;
        TReadAhead<TItem> failing(
            readers, 32,
            [&given](TItem& item) {
                if (given == 50)
                    throw std::runtime_error("playlist unreadable");
                item.Input = given++;
                return TFill::Read;
            },
            [](TItem&, int) {
                return true;
            });
        bool read = false;
        int taken = 0;
        try {
            while (failing.Next(read))
                ++taken;
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "playlist unreadable");
        }
        EXPECT_EQ(taken, 50);

        // The source has 3 items until the consumer, at the second, adds 2 more: a
        // serial reader would find them, so the read-ahead must too.
        int limit = 3;
        int next = 0;
        TReadAhead<TItem> growing(
            readers, 32,
            [&](TItem& item) {
                if (next == limit)
                    return TFill::End;
                item.Input = next++;
                return TFill::Read;
            },
            [](TItem&, int) {
                return true;
            });
        std::vector<int> seen;
        while (TItem* item = growing.Next(read)) {
            seen.push_back(item->Input);
            if (item->Input == 1)
                limit = 5;
        }
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST(ReadAhead, FailedThreadStartFallsBackToSerialAndNoReaderOutlivesIt)
{
    std::atomic<int> running{0};
    // Starts readers that count themselves while they run; start number failing fails.
    // Readers start readers, so the count is shared with them.
    const auto starter = [&running](std::atomic<int>& starts, int failing) -> TReaderStart {
        return [&running, &starts, failing](std::function<void()> body) {
            if (++starts == failing)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread([&running, body = std::move(body)] {
                ++running;
                body();
                --running;
            });
        };
    };
    {
        std::atomic<int> starts{0};
        TCountingSource source{100};
        TReadAhead<TItem> ahead(
            8, 16,
            [&source](TItem& item) {
                return source(item);
            },
            [](TItem&, int) {
                return true;
            },
            starter(starts, 1));
        EXPECT_EQ(ahead.Readers(), 0);
        bool read = true;
        int expected = 0;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read), ++expected) {
            EXPECT_EQ(item->Input, expected);
            EXPECT_FALSE(read);
            source.Taken = expected + 1;
        }
        EXPECT_EQ(expected, 100);
        EXPECT_LE(source.MostAhead, 1);
        EXPECT_EQ(starts, 1);
    }
    {
        // The first reader starts more at once; the second start, made on that
        // reader's thread, fails, and from where the run sees it on the items come
        // out unread.
        std::atomic<int> starts{0};
        TCountingSource source{300};
        TReadAhead<TItem> ahead(
            8, 16,
            [&source](TItem& item) {
                return source(item);
            },
            [](TItem& item, int) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                item.Output = item.Input;
                return true;
            },
            starter(starts, 2));
        EXPECT_EQ(ahead.Readers(), 0);
        bool read = false;
        int expected = 0;
        bool serial = false;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read), ++expected) {
            ASSERT_EQ(item->Input, expected);
            serial = serial || ahead.Readers() == 0;
            if (serial) {
                EXPECT_FALSE(read) << expected;
            }
            // An unread item is read at its turn, as slowly.
            if (!read)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            source.Taken = expected + 1;
        }
        EXPECT_EQ(expected, 300);
        EXPECT_EQ(ahead.Readers(), starts >= 2 ? 0 : 1);
    }
    EXPECT_EQ(running.load(), 0);
    {
        // Stopped early, with readers waiting for items and the window full.
        std::atomic<int> starts{0};
        TCountingSource source{1000};
        TReadAhead<TItem> ahead(
            6, 8,
            [&source](TItem& item) {
                return source(item);
            },
            [](TItem&, int) {
                return true;
            },
            starter(starts, 0));
        bool read = false;
        ASSERT_NE(ahead.Next(read), nullptr);
        EXPECT_GE(ahead.Readers(), 1);
    }
    EXPECT_EQ(running.load(), 0);
    struct Lines {
        int passed;
        int toRead;
    };
    for (const Lines c : {Lines{0, 0}, Lines{50, 0}, Lines{50, 400}}) {
        // Nothing to read (an empty playlist, or one of directives only) starts no
        // thread at all; the first item to read starts one, however far into the run
        // (beyond a window of items here) it comes.
        SCOPED_TRACE(testing::Message() << c.passed << " passed, then " << c.toRead << " to read");
        std::atomic<int> starts{0};
        int given = 0;
        TReadAhead<TItem> ahead(
            8, 16,
            [&](TItem& item) {
                if (given == c.passed + c.toRead)
                    return TFill::End;
                item.Input = given++;
                item.Output = -1;
                return item.Input < c.passed ? TFill::Pass : TFill::Read;
            },
            [&c](TItem& item, int) {
                EXPECT_GE(item.Input, c.passed) << "a passed item was worked on";
                item.Output = item.Input;
                return true;
            },
            starter(starts, 0));
        bool read = true;
        int taken = 0;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read), ++taken) {
            ASSERT_EQ(item->Input, taken);
            if (taken < c.passed) {
                EXPECT_FALSE(read);
                EXPECT_EQ(ahead.Readers(), 0);
            }
            EXPECT_EQ(item->Output, read ? taken : -1);
        }
        EXPECT_EQ(taken, c.passed + c.toRead);
        EXPECT_EQ(starts > 0, c.toRead > 0);
    }
}

TEST(ReadAhead, NoReaderStartsUntilTheWindowHoldsTheItemsToReadAskedFor)
{
    struct Case {
        int toRead;
        std::uint64_t asked;
        std::size_t window;
        std::uint64_t forecast; // 0: none
        bool starts;
        int givenAtStart;      // the source's items when the first reader starts; 0: any
        std::size_t ahead = 0; // how far the source runs ahead at most; 0: the window
    };
    // A directive before every item; a full window starts the readers however few
    // items it holds to read; a forecast of enough starts them at its sample of 32
    // items to read, one of too few leaves the number to decide. A forecast of a
    // source too short for the window narrows it to an eighth of it, 256 at least;
    // one that the source outgrew before the readers started leaves it wide.
    for (const Case c :
         {Case{10, 16, 64, 0, false, 0}, Case{16, 16, 64, 0, true, 32}, Case{40, 100, 32, 0, true, 0},
          Case{100, 150, 512, 150, true, 64}, Case{100, 150, 512, 149, false, 0}, Case{160, 150, 512, 10, true, 300},
          Case{1500, 256, 1024, 1000, true, 64, 256}, Case{1500, 256, 1024, 4000, true, 64, 500},
          Case{1500, 256, 1024, 9000, true, 64, 1024}, Case{1500, 100, 1024, 50, true, 200, 1024}}) {
        SCOPED_TRACE(testing::Message() << c.toRead << " to read, " << c.asked << " asked, window " << c.window
                                        << ", forecast " << c.forecast);
        std::atomic<int> starts{0};
        int givenAtStart = 0;
        int given = 0;
        int taken = 0;
        int mostAhead = 0;
        TReadAhead<TItem> ahead(
            4, c.window,
            [&](TItem& item) {
                if (given == 2 * c.toRead)
                    return TFill::End;
                item.Input = given++;
                item.Output = -1;
                mostAhead = std::max(mostAhead, given - taken);
                return item.Input % 2 == 0 ? TFill::Pass : TFill::Read;
            },
            [](TItem& item, int) {
                item.Output = item.Input;
                return true;
            },
            [&](std::function<void()> body) {
                if (starts++ == 0)
                    givenAtStart = given;
                return std::thread(std::move(body));
            });
        ahead.SetReadsForReaders(c.asked);
        if (c.forecast > 0)
            ahead.SetReadsForecast([&c](std::uint64_t reads) {
                EXPECT_EQ(reads, 32u);
                return c.forecast;
            });
        bool read = false;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read)) {
            ASSERT_EQ(item->Input, taken);
            EXPECT_EQ(item->Output, read ? taken : -1);
            ++taken;
        }
        EXPECT_EQ(taken, 2 * c.toRead);
        EXPECT_EQ(starts > 0, c.starts);
        if (c.givenAtStart > 0) {
            EXPECT_EQ(givenAtStart, c.givenAtStart);
        }
        EXPECT_LE(mostAhead, static_cast<int>(c.ahead > 0 ? c.ahead : c.window));
        if (c.ahead > 0) {
            EXPECT_GT(mostAhead, static_cast<int>(c.ahead) / 2);
        }
    }
}

TEST(ReadAhead, FillingAheadStartsTheReadersBeforeTheFirstItemAndTheSerialPathTakesNothingEarly)
{
    for (const int readers : {0, 4}) {
        SCOPED_TRACE(testing::Message() << readers << " readers");
        TCountingSource source{100};
        std::atomic<int> starts{0};
        std::atomic<int> worked{0};
        TReadAhead<TItem> ahead(
            readers, 64, std::ref(source),
            [&](TItem& item, int) {
                item.Output = item.Input;
                ++worked;
                return true;
            },
            [&](std::function<void()> body) {
                ++starts;
                return std::thread(std::move(body));
            });
        ahead.FillAhead();
        if (readers == 0) {
            EXPECT_EQ(source.Given, 0);
        } else {
            // The window is full and the readers work on it while the consumer is away.
            EXPECT_EQ(source.Given, 64);
            EXPECT_GT(starts.load(), 0);
            EXPECT_TRUE(WaitFor([&] {
                return worked.load() > 0;
            }));
        }
        bool read = false;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read)) {
            ASSERT_EQ(item->Input, source.Taken);
            EXPECT_EQ(item->Output, read ? source.Taken : -1);
            ++source.Taken;
        }
        EXPECT_EQ(source.Taken, 100);
    }
}

TEST(ReadAhead, ReadersOpenInTablesOfTheirOwnAndSeeDescriptorsOpenedBefore)
{
    const TTempDir dir;
    for (int i = 0; i < 20; ++i)
        ::close(::open((dir / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const int descriptors = EntryCount("/proc/self/fd");
    {
        TCountingSource source{20};
        std::atomic<bool> worked[20] = {};
        const std::thread::id consumer = std::this_thread::get_id();
        // Each reader leaves its files open: only its own table keeps them (the
        // consumer's is the process's). A window this small wakes a sleeping reader
        // for every item.
        TReadAhead<TItem> ahead(
            4, 4,
            [&source](TItem& item) {
                return source(item);
            },
            [folder, &worked, consumer](TItem& item, int) {
                item.Output = ::openat(folder, std::to_string(item.Input).c_str(), O_RDONLY | O_CLOEXEC);
                if (std::this_thread::get_id() == consumer)
                    ::close(item.Output);
                worked[item.Input] = true;
                return true;
            });
        bool read = false;
        while (TItem* item = ahead.Next(read)) {
            // The first item may be the consumer's before any reader looks; each
            // later one a reader has read by the time the consumer asks for it.
            EXPECT_TRUE(read || item->Input == 0) << item->Input;
            if (read) {
                EXPECT_GE(item->Output, 0) << item->Input;
            }
            ++source.Taken;
            while (source.Taken < 20 && !worked[source.Taken])
                std::this_thread::yield();
        }
        EXPECT_EQ(EntryCount("/proc/self/fd"), descriptors);
    }
    EXPECT_EQ(EntryCount("/proc/self/fd"), descriptors);
    ::close(folder);
}

TEST(ReadAhead, NoCopyOfALockedDescriptorOutlivesTheReaders)
{
    const TTempDir dir;
    const std::string name = dir / "locked";
    for (int round = 0; round < 20; ++round) {
        const int held = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        {
            TCountingSource source{50};
            TReadAhead<TItem> ahead(
                4, 8,
                [&source](TItem& item) {
                    return source(item);
                },
                [](TItem&, int) {
                    return true;
                });
            bool read = false;
            while (ahead.Next(read))
                ++source.Taken;
            ::close(held);
        }
        // The readers' copies of the descriptor are gone with them, and the lock too.
        const int again = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "round " << round;
        ::close(again);
    }
}

TEST(ReadAhead, TheConsumerReadsLaterItemsWhileAReaderHoldsItsTurnUnlessToldNot)
{
    const std::thread::id consumer = std::this_thread::get_id();
    {
        // The only reader holds its first item until the consumer has read three
        // others: without the consumer's reading ahead the run would stand still.
        std::atomic<bool> first{true};
        std::atomic<bool> holding{false};
        std::atomic<int> byConsumer{0};
        std::atomic<bool> letGo{false};
        TCountingSource source{50};
        TReadAhead<TItem> ahead(
            1, 8,
            [&source](TItem& item) {
                return source(item);
            },
            [&](TItem& item, int reader) {
                if (std::this_thread::get_id() == consumer) {
                    EXPECT_EQ(reader, 1);
                    ++byConsumer;
                } else if (first.exchange(false)) {
                    holding = true;
                    letGo = WaitFor([&] {
                        return byConsumer >= 3;
                    });
                }
                item.Output = item.Input * 2;
                item.ReadOn = std::this_thread::get_id();
                return true;
            });
        bool read = false;
        int expected = 0;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read), ++expected) {
            ASSERT_EQ(item->Input, expected);
            EXPECT_EQ(item->Output, read ? expected * 2 : -1);
            source.Taken = expected + 1;
            // The reader has an item (the first or one close behind) before the run
            // goes on.
            if (expected == 0) {
                ASSERT_TRUE(WaitFor([&] {
                    return holding.load();
                }));
            }
        }
        EXPECT_EQ(expected, 50);
        EXPECT_GE(byConsumer.load(), 3);
        EXPECT_TRUE(letGo);
    }
    {
        // Told not to, the consumer works on no item, however slow the readers are.
        std::atomic<int> byConsumer{0};
        TCountingSource source{200};
        TReadAhead<TItem> ahead(
            2, 16,
            [&source](TItem& item) {
                return source(item);
            },
            [&](TItem& item, int) {
                if (std::this_thread::get_id() == consumer)
                    ++byConsumer;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                item.Output = item.Input;
                return true;
            });
        ahead.SetConsumerReadsAhead(false);
        bool read = false;
        int expected = 0;
        for (TItem* item = ahead.Next(read); item; item = ahead.Next(read), ++expected) {
            ASSERT_EQ(item->Input, expected);
            source.Taken = expected + 1;
        }
        EXPECT_EQ(expected, 200);
        EXPECT_EQ(byConsumer.load(), 0);
    }
}

TEST(ReadAhead, AWindowsLargeStorageServesTheNextOneThatFitsInIt)
{
    // Larger than any window of the other tests, which may have left one kept.
    constexpr std::size_t Large = std::size_t{64} << 20;
    void* const large = TakeWindowStorage(Large);
    KeepWindowStorage(large, Large);
    void* const again = TakeWindowStorage(Large / 2);
    EXPECT_EQ(again, large);
    KeepWindowStorage(again, Large / 2);
    // Kept as half its size now: a window that needs more never gets it.
    void* const larger = TakeWindowStorage(Large);
    EXPECT_NE(larger, large);
    KeepWindowStorage(larger, Large);
    EXPECT_EQ(TakeWindowStorage(Large), larger);
    KeepWindowStorage(larger, Large);
}
