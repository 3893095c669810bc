/*
 * Puts a component in a real desktop window and hands synthetic mouse and key events straight to
 * that window's peer. The mouse helpers turn a component's point into window coordinates and end
 * in TestWindow::mouse, which remembers the buttons in `held`, so a later move carries them on as
 * a drag. Focus goes through TestWindow::focus, whose last target takes the keyboard back when the
 * window itself gains it. The free functions stamp event times, look up components and compare
 * pixels.
 */
#include "Screen.h"

#include "MessagePump.h"
#include "XDisplay.h"

#include <cstdlib>

namespace grs_test
{
namespace
{
// Unset, empty and "false" mean no; other values mean yes, even "0".
bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != 0 && juce::String(ci) != "false";
}

// Message thread only, as the events are.
juce::int64 mouseTimePassed = 0;

class WindowContent : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void focusGained(FocusChangeType) override
    {
        if (onFocusGained)
            onFocusGained();
    }
    std::function<void()> onFocusGained;
};
} // namespace

// The display is probed once per process. FAIL returns from SetUp, so in CI a missing display is
// an error instead of a quiet skip.
void ScreenTest::SetUp()
{
    static const bool available = xDisplayAvailable();
    if (available)
        return;
    if (inCi())
        FAIL() << "No X display (DISPLAY=" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
               << "): scripts/test.sh starts Xvfb for these tests";
    GTEST_SKIP() << "No X display: run through scripts/test.sh, which starts Xvfb";
}

TestWindow::TestWindow(int width, int height) : window(std::make_unique<WindowContent>())
{
    // The pointer of a fresh Xvfb rests in the middle of the screen: stay clear of it.
    window->setBounds(8, 8, width, height);
    window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window->setVisible(true);
    // Focused once, the process counts as the foreground application (popup menus close
    // at once in a background one).
    window->setWantsKeyboardFocus(true);
    // Needs the window on the desktop and visible; the hand-back handler is installed only after
    // this first focus.
    focus(*window);
    static_cast<WindowContent&>(*window).onFocusGained = [this] {
        // Back to what the test focused, after the call that moved the focus here returns.
        if (focusedByTest != nullptr && focusedByTest != window.get())
            juce::MessageManager::callAsync([safe = focusedByTest] {
                // The check includes children, so focus already inside the target is not pulled up
                // to it.
                if (safe != nullptr && safe->isShowing() && ! safe->hasKeyboardFocus(true))
                    safe->grabKeyboardFocus();
            });
    };
}

TestWindow::~TestWindow()
{
    // The handler captures this, and the steps below can still move focus, so it goes first.
    static_cast<WindowContent&>(*window).onFocusGained = nullptr;
    // A button left down would stay down in the framework's shared mouse state for the next
    // window.
    if (held.isAnyMouseButtonDown())
        mouse({ (float) window->getWidth() - 1.0f, (float) window->getHeight() - 1.0f }, {});
    window->removeFromDesktop();
    window = nullptr;
    pumpMessages(5);
}

juce::ComponentPeer& TestWindow::peer()
{
    return *window->getPeer();
}

void TestWindow::add(juce::Component& component, juce::Rectangle<int> bounds)
{
    window->addAndMakeVisible(component);
    component.setBounds(bounds);
}

// `buttons` is the complete new state, not a change: with shift and left down, passing {} leaves
// shift alone.
void TestWindow::mouse(juce::Point<float> positionInWindow, juce::ModifierKeys buttons)
{
    held = buttons;
    peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, positionInWindow,
                            juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(buttons.getRawFlags()),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            mouseEventTime());
}

void TestWindow::moveTo(juce::Component& component)
{
    moveTo(component, component.getLocalBounds().toFloat().getCentre());
}

void TestWindow::moveTo(juce::Component& component, juce::Point<float> local)
{
    mouse(window->getLocalPoint(&component, local), held);
}

void TestWindow::press(juce::Component& component, juce::ModifierKeys button)
{
    const auto at = window->getLocalPoint(&component, component.getLocalBounds().toFloat().getCentre());
    // Arrives with no buttons first, which also ends an earlier press, so the next event is a
    // fresh press here.
    mouse(at, {});
    mouse(at, button);
}

void TestWindow::pressAt(juce::Component& component, juce::Point<float> local, juce::ModifierKeys button)
{
    const auto at = window->getLocalPoint(&component, local);
    mouse(at, {});
    mouse(at, button);
}

void TestWindow::release(juce::Component& component)
{
    mouse(window->getLocalPoint(&component, component.getLocalBounds().toFloat().getCentre()), {});
}

void TestWindow::releaseAt(juce::Component& component, juce::Point<float> local)
{
    mouse(window->getLocalPoint(&component, local), {});
}

// The release point is worked out after the press has been handled, so the component must survive
// its own mouseDown; the overload below converts the point once, beforehand.
void TestWindow::click(juce::Component& component, juce::ModifierKeys button)
{
    press(component, button);
    release(component);
}

void TestWindow::click(juce::Component& component, juce::Point<float> local, juce::ModifierKeys button)
{
    const auto at = window->getLocalPoint(&component, local);
    mouse(at, {});
    mouse(at, button);
    mouse(at, {});
}

void TestWindow::moveAway()
{
    // The last pixel inside the window: (399, 299) for 400 by 300.
    mouse({ (float) window->getWidth() - 1.0f, (float) window->getHeight() - 1.0f }, held);
}

bool TestWindow::key(const juce::KeyPress& key)
{
    return peer().handleKeyPress(key);
}

bool TestWindow::focus(juce::Component& component)
{
    // Recorded before the grab, so that a focus event during the wait already hands back to this
    // component.
    focusedByTest = &component;
    component.grabKeyboardFocus();
    return pumpUntil(
        [&] {
        // Asks again on each poll, as the window system may grant focus late; false after two
        // seconds.
        if (! component.hasKeyboardFocus(true))
            component.grabKeyboardFocus();
        return component.hasKeyboardFocus(true);
        },
        2000);
}

juce::int64 mouseEventTime()
{
    return juce::Time::currentTimeMillis() + mouseTimePassed;
}

// Moves later event stamps ahead without sleeping, for instance to keep two clicks from joining
// into a double click. Calls add up (300 twice gives 600 ms) and last beyond the test.
void letMouseTimePass(int milliseconds)
{
    mouseTimePassed += milliseconds;
}

// Searches a child's whole subtree before its next sibling and never tests the root itself.
juce::Component* findByName(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findByName(*child, name))
            return found;
    }
    return nullptr;
}

juce::Image snapshot(juce::Component& component, float scale)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

// The tolerance is inclusive and per channel, alpha too: with 2, 100 matches 102 but not 103.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // Pixels outside the image read as transparent and could match a transparent colour.
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near(image.getPixelAt(x, y), colour, tolerance))
                ++count;
    return count;
}

juce::Colour over(juce::Colour background, juce::Colour foreground)
{
    return background.overlaidWith(foreground);
}
} // namespace grs_test
