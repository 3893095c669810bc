#pragma once

#include <functional>
#include <utility>

namespace tfe
{
template <typename Signature>
class ScopedCallback;

// Installs a callback into a callback member of another object and puts the member's
// earlier function object back when the holder is destroyed or overwritten. The holder
// must not outlive the object that owns the slot.
template <typename R, typename... Args>
class ScopedCallback<R(Args...)>
{
public:
    using Function = std::function<R(Args...)>;

    ScopedCallback() = default;

    ScopedCallback(Function& targetSlot, Function callback) : slot(&targetSlot), previous(std::move(targetSlot))
    {
        *slot = std::move(callback);
    }

    ScopedCallback(ScopedCallback&& other) noexcept
        : slot(std::exchange(other.slot, nullptr)), previous(std::move(other.previous))
    {
        other.previous = nullptr;
    }

    ScopedCallback& operator=(ScopedCallback&& other) noexcept
    {
        if (this != &other)
        {
            restore();
            slot = std::exchange(other.slot, nullptr);
            previous = std::move(other.previous);
            other.previous = nullptr;
        }
        return *this;
    }

    ScopedCallback(const ScopedCallback&) = delete;
    ScopedCallback& operator=(const ScopedCallback&) = delete;

    ~ScopedCallback() { restore(); }

    bool isActive() const noexcept { return slot != nullptr; }

private:
    void restore() noexcept
    {
        if (slot != nullptr)
        {
            *slot = std::move(previous);
            previous = nullptr;
            slot = nullptr;
        }
    }

    Function* slot = nullptr;
    Function previous;
};
} // namespace tfe
