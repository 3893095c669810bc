#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace transfer_function_editor
{
// Content-addressed store of lane curve tables: one immutable shared copy per distinct
// table under a 64-bit content id. Entries are never removed and use counts only grow, so
// an id handed out stays valid, and keeps naming the same table, for the store's life.
class ContentStore
{
public:
    using Table = std::vector<double>;
    using TablePtr = std::shared_ptr<const Table>;

    using HashFunction = std::uint64_t (*)(const Table&) noexcept;

    ContentStore() = default;
    // A store whose ids come from another hash of non-empty tables; tests use it to force
    // collisions.
    explicit ContentStore(HashFunction hashFunction) noexcept
        : hash(hashFunction != nullptr ? hashFunction : &ContentStore::computeContentId)
    {
    }
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

    // XXH3-64 (seed 0) of the samples' bytes; 0 for an empty table.
    static std::uint64_t computeContentId(const Table& samples) noexcept;

    // Makes sure the store holds these samples and returns their id (0 for an empty table).
    // When a different table already sits under the hash, the next free id (or the id
    // that already holds these samples) is used instead, so stored tables are never replaced.
    std::uint64_t intern(const Table& samples);

    // The table stored under an id, or null when the store holds none.
    TablePtr lookup(std::uint64_t id) const;

    // How many interns have returned this id (0 for an unknown id).
    std::int32_t getUseCount(std::uint64_t id) const;

    std::size_t getNumTables() const;

private:
    HashFunction hash = &ContentStore::computeContentId;
    mutable std::mutex mutex;
    std::unordered_map<std::uint64_t, TablePtr> tables;
    std::unordered_map<std::uint64_t, std::int32_t> useCounts;
};
} // namespace transfer_function_editor
