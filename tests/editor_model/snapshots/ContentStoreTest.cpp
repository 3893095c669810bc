/*
 * Checks a store that keeps each distinct table once and hands out an id derived from its bytes.
 * Interning returns the id and counts a use, and lookup turns the id back into the table. The
 * store accepts a replacement hash function, which lets the tests force collisions and reach the
 * ends of the id range.
 */
#include "editor_model/ContentStore.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cmath>
#include <thread>

using transfer_function_editor::ContentStore;

namespace
{
// Runs linearly from -scale to scale, both ends included. A length of 1 would divide zero by zero.
std::vector<double> ramp(double scale, size_t n = 16384)
{
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = scale * (2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0);
    return t;
}

// Sends each table to the same starting id, so only the comparison of contents and the probing can
// keep tables apart.
std::uint64_t constantHash(const ContentStore::Table&) noexcept
{
    return 42;
}

std::uint64_t zeroHash(const ContentStore::Table&) noexcept
{
    return 0;
}

// Starts at the largest possible id, so a single probing step overflows.
std::uint64_t maxHash(const ContentStore::Table&) noexcept
{
    return ~std::uint64_t { 0 };
}
} // namespace

TEST(ContentStore, IdIsXxh3OfTheRawBytesAndZeroForAnEmptyTable)
{
    const auto table = ramp(1.0);
    EXPECT_EQ(ContentStore::computeContentId(table), XXH3_64bits(table.data(), table.size() * sizeof(double)));
    // Zero stands for the empty table, which is never stored. For this reason no other table may
    // receive it.
    EXPECT_EQ(ContentStore::computeContentId({}), 0u);

    ContentStore store;
    EXPECT_EQ(store.intern({}), 0u);
    EXPECT_EQ(store.getNumTables(), 0u);
}

TEST(ContentStore, InterningTheSameTableTwiceSharesOneCopy)
{
    ContentStore store;
    const auto table = ramp(0.5);
    const auto a = store.intern(table);
    const auto b = store.intern(table);
    EXPECT_EQ(a, b);
    EXPECT_EQ(store.getUseCount(a), 2);
    EXPECT_EQ(store.getNumTables(), 1u);
    const auto stored = store.lookup(a);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, table);
    // An id that was never handed out gives a null table and a use count of 0, without an error.
    EXPECT_EQ(store.lookup(a + 1), nullptr);
    EXPECT_EQ(store.getUseCount(a + 1), 0);
}

TEST(ContentStore, DifferentTablesGetDifferentIds)
{
    ContentStore store;
    auto a = ramp(0.5);
    auto b = a;
    b[9000] = std::nextafter(b[9000], 2.0); // one bit apart
    EXPECT_NE(store.intern(a), store.intern(b));
    EXPECT_EQ(store.getNumTables(), 2u);
    // Shorter tables are stored as they are.
    const auto shortId = store.intern(ramp(0.5, 100));
    EXPECT_EQ(store.lookup(shortId)->size(), 100u);
}

TEST(ContentStore, CollisionNeverReplacesAStoredTable)
{
    ContentStore store(&constantHash);
    const auto first = ramp(1.0);
    const auto second = ramp(-1.0);
    const auto third = ramp(0.25);

    const auto idFirst = store.intern(first);
    const auto idSecond = store.intern(second);
    // The third table finds 42 and 43 taken by different contents and moves on to 44.
    const auto idThird = store.intern(third);
    EXPECT_EQ(idFirst, 42u);
    EXPECT_EQ(idSecond, 43u);
    EXPECT_EQ(idThird, 44u);

    // Each id still gives back the table interned under it.
    EXPECT_EQ(*store.lookup(idFirst), first);
    EXPECT_EQ(*store.lookup(idSecond), second);
    EXPECT_EQ(*store.lookup(idThird), third);

    // Interning a colliding table again finds its probed entry.
    EXPECT_EQ(store.intern(second), idSecond);
    EXPECT_EQ(store.getUseCount(idSecond), 2);
    EXPECT_EQ(store.getUseCount(idFirst), 1);
    EXPECT_EQ(store.getNumTables(), 3u);
}

TEST(ContentStore, ProbingSkipsTheEmptyTableId)
{
    ContentStore zero(&zeroHash);
    // The hash asks for id 0, which is reserved, so even the first table has to move on to 1.
    EXPECT_EQ(zero.intern(ramp(1.0)), 1u);

    ContentStore wrap(&maxHash);
    EXPECT_EQ(wrap.intern(ramp(1.0)), ~std::uint64_t { 0 });
    // The first table holds the largest id. Adding one gives 0, which is skipped, and the search
    // ends at 1.
    EXPECT_EQ(wrap.intern(ramp(2.0)), 1u); // wraps past 0
}

TEST(ContentStore, TablesWithNotANumberStillShareOneCopy)
{
    ContentStore store;
    auto table = ramp(1.0);
    // NaN is not equal to itself, so comparing the doubles with == would treat the same table as a
    // collision and store it again. The match has to work on the raw bytes.
    table[5] = std::nan("");
    const auto id = store.intern(table);
    EXPECT_EQ(store.intern(table), id);
    EXPECT_EQ(store.getNumTables(), 1u);
}

TEST(ContentStore, LookedUpTablesStayValidAfterMoreInterns)
{
    ContentStore store;
    const auto id = store.intern(ramp(1.0));
    const auto held = store.lookup(id);
    for (int i = 0; i < 20; ++i)
        store.intern(ramp(0.01 * i));
    EXPECT_EQ(*held, ramp(1.0));
    // The same pointer comes back, so adding tables neither copies nor relocates one that is
    // already stored.
    EXPECT_EQ(store.lookup(id), held);
}

TEST(ContentStore, ConcurrentInternsAgreeOnIds)
{
    ContentStore store;
    std::vector<std::vector<double>> tables;
    for (int i = 0; i < 8; ++i)
        tables.push_back(ramp(0.1 * (i + 1), 1024));
    // Sized before the threads start, and each thread appends only to its own list, so the lists
    // need no lock.
    std::vector<std::vector<std::uint64_t>> ids(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (const auto& table : tables)
                    ids[static_cast<size_t>(t)].push_back(store.intern(table));
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(ids[static_cast<size_t>(t)], ids[0]);
    EXPECT_EQ(store.getNumTables(), tables.size());
    // Four threads intern the table 50 times each, which makes 200 uses. A lost update in the
    // counter would show here.
    EXPECT_EQ(store.getUseCount(ids[0][0]), 200);
}
