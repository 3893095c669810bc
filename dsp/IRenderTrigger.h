#pragma once

namespace dsp_core
{
// Wakes the table renderer. Safe to call from any thread, the audio thread included:
// it only touches atomics and at most posts a lock-free wake-up.
class IRenderTrigger
{
public:
    virtual ~IRenderTrigger() = default;
    virtual void requestRender() = 0;
};
} // namespace dsp_core
