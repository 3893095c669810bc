/*
 * Polls for the text of a status line and scrolls it when it is too wide. A tick, from the panel's
 * own timer or from an owner through advance, ends in timerCallback, which fetches the text, moves
 * the scroll state on and asks for a repaint; paint only reads that state. The panels share a
 * pointer record fed by global mouse events, and a cache that keeps one pointer answer for the
 * length of a tick. This shared state has no lock, so it has to stay on the message thread.
 */
#include "ui_core/TooltipDisplayPanel.h"

#include <cmath>
#include <optional>

namespace ui_core
{
namespace
{
// Where the mouse events over the process's windows last had the pointer. Asking the window
// system is a round trip (two wake-ups and a reply), while every move over our windows comes
// as an event anyway: the panels take the pointer from the events and ask only until the first
// one arrives. Message thread only; follows while any panel exists.
class PointerTracker : private juce::MouseListener
{
public:
    static PointerTracker& get()
    {
        static PointerTracker tracker;
        return tracker;
    }

    // The panels are counted, so that the first one registers the listener and the last one
    // removes it; each attach needs its own detach.
    void attach()
    {
        if (users++ == 0)
            juce::Desktop::getInstance().addGlobalMouseListener(this);
    }

    void detach()
    {
        if (--users == 0)
        {
            juce::Desktop::getInstance().removeGlobalMouseListener(this);
            // Moves go unseen once the listener is gone, so the old position would be stale for
            // the next panel.
            last.reset();
        }
    }

    juce::Point<int> position()
    {
        if (! last.has_value())
            last = juce::Desktop::getInstance().getMousePosition();
        return *last;
    }

private:
    void follow(const juce::MouseEvent& e)
    {
        if (e.eventComponent != nullptr)
            last = e.eventComponent->localPointToGlobal(e.position).roundToInt();
    }

    void mouseMove(const juce::MouseEvent& e) override { follow(e); }
    void mouseEnter(const juce::MouseEvent& e) override { follow(e); }
    void mouseExit(const juce::MouseEvent& e) override { follow(e); }
    void mouseDown(const juce::MouseEvent& e) override { follow(e); }
    void mouseDrag(const juce::MouseEvent& e) override { follow(e); }
    void mouseUp(const juce::MouseEvent& e) override { follow(e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { follow(e); }

    int users = 0;
    std::optional<juce::Point<int>> last;
};
} // namespace

bool isPointerOver(const juce::Component& component)
{
    if (juce::Desktop::getInstance().getMainMouseSource().isDragging())
        return component.isMouseOver(true);
    return component.isMouseOverOrDragging(true);
}

bool isShownInWindow(const juce::Component& component)
{
    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return component.getPeer() != nullptr;
}

TooltipDisplayPanel::TooltipDisplayPanel()
{
    // The panel lets the mouse through, so textUnderMouse finds what lies beneath it and not the
    // panel itself.
    setInterceptsMouseClicks(false, false);
    PointerTracker::get().attach();
    startTimer(kIdleInterval);
}

TooltipDisplayPanel::~TooltipDisplayPanel()
{
    stopTimer();
    PointerTracker::get().detach();
}

void TooltipDisplayPanel::leavePollingToOwner()
{
    ownerPolls = true;
    stopTimer();
    sinceLastPoll = 0;
}

// Polls when the time gathered plus half a step reaches the interval; both sides are doubled to
// stay in whole numbers. With steps of 16 ms and an interval of 33, the first call has 48 against
// 66 and waits, the second has 80 and polls at 32 ms.
void TooltipDisplayPanel::advance(int elapsedMs)
{
    sinceLastPoll += elapsedMs;
    if (2 * sinceLastPoll + elapsedMs < 2 * interval)
        return;
    sinceLastPoll = 0;
    timerCallback();
}

void TooltipDisplayPanel::pollEvery(int milliseconds)
{
    interval = milliseconds;
    if (! ownerPolls)
        startTimer(milliseconds);
}

namespace
{
// Asking where the pointer is goes to the window system and back: within one poll every
// source asks, so the first answer serves the rest of that poll.
int pollDepth = 0;
std::optional<juce::Point<int>> pollPointer;

struct ScopedPoll
{
    ScopedPoll() { ++pollDepth; }
    ~ScopedPoll()
    {
        // Polls may nest, so only the outermost one drops the answer; the next tick then reads the
        // pointer afresh.
        if (--pollDepth == 0)
            pollPointer.reset();
    }
    JUCE_DECLARE_NON_COPYABLE(ScopedPoll)
};
} // namespace

juce::Point<int> TooltipDisplayPanel::pointerOnScreen()
{
    if (pollDepth > 0 && pollPointer.has_value())
        return *pollPointer;
    auto& desktop = juce::Desktop::getInstance();
    const auto mouse = desktop.getMainMouseSource();
    const auto at = mouse.isDragging() ? (mouse.getScreenPosition() * desktop.getGlobalScaleFactor()).roundToInt()
                                       : PointerTracker::get().position();
    if (pollDepth > 0)
        pollPointer = at;
    return at;
}

float TooltipDisplayPanel::textOverflow()
{
    // The text is measured again only when it, the font or the width changed.
    const auto available = (float) (getWidth() - 2 * padding);
    if (text != measuredText || font != measuredFont || available != measuredAvailable)
    {
        measuredText = text;
        measuredFont = font;
        measuredAvailable = available;
        measuredOverflow = font.getStringWidthFloat(text) - available;
    }
    return measuredOverflow;
}

juce::String TooltipDisplayPanel::textUnderMouse() const
{
    if (root == nullptr)
        return {};
    const auto local = root->getLocalPoint(nullptr, pointerOnScreen());
    // Walks from the deepest component up to root. The nearest tooltip client decides, even with
    // an empty tooltip: its parents are not asked.
    for (auto* c = root->getComponentAt(local); c != nullptr; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*>(c))
            return client->getTooltip();
        if (c == root)
            break;
    }
    return {};
}

void TooltipDisplayPanel::timerCallback()
{
    const ScopedPoll poll;
    juce::String next;
    if (textProvider)
        next = textProvider();
    if (next.isEmpty())
        next = textUnderMouse();

    // New text starts unscrolled at the idle rate. Its width is first looked at on the next tick,
    // so a long text rests for one idle interval before its pause ticks begin.
    if (next != text)
    {
        text = next;
        scrolling = false;
        scrollOffset = 0.0f;
        pauseTicks = 0;
        pollEvery(kIdleInterval);
        repaint();
        return;
    }
    if (text.isEmpty())
        return;

    const auto overflow = textOverflow();
    if (overflow <= 0.0f)
    {
        // The same text can come to fit when the line grows or the font changes, so the scroll is
        // undone and the slower rate restored.
        if (scrolling)
        {
            scrolling = false;
            scrollOffset = 0.0f;
            pollEvery(kIdleInterval);
        }
        return;
    }

    if (! scrolling)
    {
        scrolling = true;
        scrollOffset = 0.0f;
        pauseTicks = kPauseTicks;
        pollEvery(kScrollInterval);
    }
    if (pauseTicks > 0)
    {
        // Both pauses count down here. At the start the offset is 0, below the overflow, so
        // scrolling simply goes on; at the end it equals the overflow, so the text jumps back and
        // pauses again.
        if (--pauseTicks == 0 && scrollOffset >= overflow)
        {
            scrollOffset = 0.0f;
            pauseTicks = kPauseTicks;
            repaint();
        }
        return;
    }
    // The last step lands exactly on the overflow: with 2.5 px too many the offsets are 1, 2 and
    // 2.5. The restart check above relies on this.
    if (scrollOffset + 1.0f >= overflow)
    {
        scrollOffset = overflow;
        pauseTicks = kPauseTicks;
    }
    else
    {
        scrollOffset += 1.0f;
    }
    repaint();
}

void TooltipDisplayPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto background = backgroundColour.withMultipliedAlpha(backgroundAlpha);
    if (cornerRadius > 0.0f)
    {
        g.setColour(background);
        g.fillRoundedRectangle(bounds, cornerRadius);
        if (borderWidth > 0.0f)
        {
            g.setColour(borderColour);
            g.drawRoundedRectangle(bounds.getX() + borderWidth / 2.0f, bounds.getY() + borderWidth / 2.0f,
                                   juce::jmax(0.0f, bounds.getWidth() - borderWidth),
                                   juce::jmax(0.0f, bounds.getHeight() - borderWidth), cornerRadius, borderWidth);
        }
    }
    else
    {
        g.fillAll(background);
    }

    if (text.isEmpty())
        return;
    g.setColour(textColour);
    g.setFont(font);
    const juce::Rectangle<float> area(bounds.getX() + (float) padding, bounds.getY(),
                                      juce::jmax(0.0f, bounds.getWidth() - 2.0f * (float) padding),
                                      juce::jmax(0.0f, bounds.getHeight()));
    const auto width = font.getStringWidthFloat(text);
    if (width <= area.getWidth())
    {
        // Vertically centred like the scrolling text, so the line does not jump between the two.
        g.drawText(text, area, juce::Justification::centred, false);
        return;
    }
    const juce::Graphics::ScopedSaveState saved(g);
    // Clips the moving text to the padded area; the saved state lifts the clip again on return.
    g.reduceClipRegion(area.toNearestInt());
    g.drawText(text,
               juce::Rectangle<float>(std::round(area.getX() - scrollOffset), area.getY(), std::round(width),
                                      area.getHeight()),
               juce::Justification::centredLeft, false);
}
} // namespace ui_core
