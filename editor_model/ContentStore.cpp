#include "editor_model/ContentStore.h"

#include <xxhash.h>

#include <cstring>

namespace transfer_function_editor
{
namespace
{
// Byte equality: an id must always give back exactly the table interned under it, NaN
// payloads and signed zeros included.
bool sameSamples(const ContentStore::Table& a, const ContentStore::Table& b) noexcept
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}
} // namespace

std::uint64_t ContentStore::computeContentId(const Table& samples) noexcept
{
    if (samples.empty())
        return 0;
    // The samples' in-memory bytes: little-endian IEEE-754 doubles on every platform we build for.
    static_assert(sizeof(double) == 8);
    return static_cast<std::uint64_t>(XXH3_64bits(samples.data(), samples.size() * sizeof(double)));
}

std::uint64_t ContentStore::intern(const Table& samples)
{
    std::lock_guard<std::mutex> lock(mutex);

    if (samples.empty())
        return 0;

    std::uint64_t id = hash(samples);
    for (;;)
    {
        // 0 means "no table" to every reader, so a table never lives under it.
        if (id == 0)
        {
            ++id;
            continue;
        }
        const auto found = tables.find(id);
        if (found == tables.end())
        {
            tables.emplace(id, std::make_shared<const Table>(samples));
            useCounts[id] = 1;
            return id;
        }
        if (sameSamples(*found->second, samples))
        {
            ++useCounts[id];
            return id;
        }
        ++id; // a different table owns this hash: probe the next id
    }
}

ContentStore::TablePtr ContentStore::lookup(std::uint64_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = tables.find(id);
    return found != tables.end() ? found->second : nullptr;
}

std::int32_t ContentStore::getUseCount(std::uint64_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = useCounts.find(id);
    return found != useCounts.end() ? found->second : 0;
}

std::size_t ContentStore::getNumTables() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return tables.size();
}
} // namespace transfer_function_editor
