#include "services/common/OutlivingThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Service
{
namespace
{
struct Count
{
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
};

// Never destroyed: a thread that ends after the unload wait gave up still finds it.
Count& count()
{
    static auto* shared = new Count();
    return *shared;
}

// Destroyed with the module's static data.
struct UnloadWait
{
    ~UnloadWait()
    {
        auto& c = count();
        std::unique_lock<std::mutex> guard(c.lock);
        c.changed.wait_for(guard, std::chrono::milliseconds(OutlivingThreads::kUnloadWaitMs),
                           [&c] { return c.running == 0; });
    }
};

UnloadWait unloadWait;
} // namespace

void OutlivingThreads::started()
{
    auto& c = count();
    const std::lock_guard<std::mutex> guard(c.lock);
    ++c.running;
}

void OutlivingThreads::ended()
{
    auto& c = count();
    {
        const std::lock_guard<std::mutex> guard(c.lock);
        --c.running;
    }
    c.changed.notify_all();
}

int OutlivingThreads::running()
{
    auto& c = count();
    const std::lock_guard<std::mutex> guard(c.lock);
    return c.running;
}
} // namespace Service
