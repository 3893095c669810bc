/*
 * Handles the spinner's show delay, its rotation and its drawing. Turning it on through setActive
 * only requests a delayed call; that call makes the component visible and starts the animation
 * timer, whose ticks advance the angle that paint reads. Turning it off clears pendingShow, so a
 * call that still arrives finds nothing to do. Two timers are at work unless the creator supplies
 * its own delayed call: the inherited one animates and showDelay waits.
 */
#include "gui/LoadingSpinner.h"

#include "gui/BrowserStyles.h"
#include "ui_core/DesignTokens.h"

namespace Gui
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kSweep = 4.712389f;
} // namespace

LoadingSpinner::LoadingSpinner(DelayedCall delayedCallToUse) : delayedCall(std::move(delayedCallToUse))
{
    if (! delayedCall)
        // A timer of its own, not the framework's callAfterDelay: a pending call dies with
        // the spinner instead of outliving it until it fires (or leaking at exit).
        delayedCall = [this](int milliseconds, std::function<void()> call) {
            showDelay.call = std::move(call);
            showDelay.startTimer(milliseconds);
        };
    setInterceptsMouseClicks(false, false);
    setVisible(false);
}

LoadingSpinner::~LoadingSpinner()
{
    stopTimer();
    showDelay.stopTimer();
}

void LoadingSpinner::setText(const juce::String& caption)
{
    text = caption;
    if (isShowing())
        repaint();
}

void LoadingSpinner::setActive(bool loading)
{
    if (loading == active)
        return;
    active = loading;
    if (active)
    {
        if (! isVisible() && ! pendingShow)
            schedulePendingShow();
        return;
    }
    pendingShow = false;
    stopTimer();
    setVisible(false);
}

void LoadingSpinner::schedulePendingShow()
{
    pendingShow = true;
    // A supplied clock may hold this call longer than the spinner lives, so it captures a weak
    // reference and tests that before touching a member.
    delayedCall(kShowDelayMs, [weak = juce::WeakReference<LoadingSpinner>(this)] {
        auto* spinner = weak.get();
        if (spinner == nullptr || ! spinner->pendingShow)
            return;
        spinner->pendingShow = false;
        if (! spinner->active)
            return;
        spinner->setVisible(true);
        spinner->toFront(false);
        if (! spinner->isTimerRunning())
            spinner->startTimer(kTickMs);
    });
}

void LoadingSpinner::timerCallback()
{
    angle += kStep;
    // Starting from 0, the 29th step reaches 6.38 and wraps to about 0.10. Subtracting a full
    // turn, rather than resetting to 0, keeps the motion even.
    if (angle > kTwoPi)
        angle -= kTwoPi;
    repaint();
}

void LoadingSpinner::paint(juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const float r = juce::jmin(w, h) * 0.25f;
    if (r < 2.0f)
        return;
    const bool caption = text.isNotEmpty();
    const float radius = r < 18.0f ? r : 18.0f;
    // Arc and caption are centred as one block. At 200 by 100 with a caption, the radius is capped
    // at 18 and the block is 64 high: cy is 36 and the caption runs from 64 to 82, leaving 18
    // above and below.
    const float block = 2.0f * radius + (caption ? 28.0f : 0.0f);
    const float cx = w / 2.0f;
    const float cy = h / 2.0f - block / 2.0f + radius;

    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, angle, angle + kSweep, true);
    g.setColour(DesignTokens::Semantic::color().iconActive);
    g.strokePath(arc, juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (caption)
    {
        g.setColour(DesignTokens::Semantic::color().textSecondary);
        g.setFont(BrowserStyle::bodySmallFont());
        g.drawText(text, juce::Rectangle<int>(0, juce::roundToInt(cy + radius + 10.0f), juce::roundToInt(w), 18),
                   juce::Justification::centred, true);
    }
}
} // namespace Gui
