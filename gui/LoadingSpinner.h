#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Gui
{
// A turning three-quarter arc with an optional caption, laid over the results while online
// rows load. It shows only when loading lasts longer than 250 ms, so quick answers cause no
// flicker, then turns 0.22 rad every 40 ms. Ignores the mouse; starts hidden.
class LoadingSpinner : public juce::Component, private juce::Timer
{
public:
    static constexpr int kShowDelayMs = 250;
    static constexpr int kTickMs = 40;
    static constexpr float kStep = 0.22f;

    // Runs a call once after a delay on the message thread; the framework's delayed call
    // unless a test supplies its own clock.
    using DelayedCall = std::function<void(int milliseconds, std::function<void()> call)>;

    explicit LoadingSpinner(DelayedCall delayedCall = {});
    ~LoadingSpinner() override;

    void setText(const juce::String& caption);
    void setActive(bool loading);

    bool isActive() const noexcept { return active; }
    bool isShowPending() const noexcept { return pendingShow; }
    float getAngle() const noexcept { return angle; }
    bool isTurning() const noexcept { return isTimerRunning(); }
    // One animation step, as the 40 ms timer makes it.
    void tick() { timerCallback(); }

    void paint(juce::Graphics& g) override;

private:
    void schedulePendingShow();
    void timerCallback() override;

    juce::String text;
    float angle = 0.0f;
    bool active = false;
    bool pendingShow = false;
    struct OneShot final : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            if (auto toRun = call)
                toRun();
        }
        std::function<void()> call;
    };
    OneShot showDelay;
    DelayedCall delayedCall;

    JUCE_DECLARE_WEAK_REFERENCEABLE(LoadingSpinner)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoadingSpinner)
};
} // namespace Gui
