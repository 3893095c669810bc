/*
 * Lays out, paints and hit-tests the row of active tags. rebuildPills takes a snapshot of the
 * query's tags with their bounds, and both paint and mouseDown work from that snapshot, so it has
 * to be called again whenever the tags change. A click changes the query through the controller
 * and then reports through onChanged.
 */
#include "gui/PresetBrowserActiveTagPills.h"

#include "gui/BrowserStyles.h"
#include "services/preset_library/PresetBrowserController.h"
#include "ui_core/DesignTokens.h"

#include <cmath>

namespace Gui
{
namespace
{
constexpr int kPillHeight = 22;
const juce::String kClearAll { "Clear all" };
} // namespace

PresetBrowserActiveTagPills::PresetBrowserActiveTagPills(Service::PresetBrowserController& controllerToUse)
    : controller(&controllerToUse)
{
}

void PresetBrowserActiveTagPills::rebuildPills()
{
    pills.clear();
    clearAllBounds = {};
    const auto& tags = controller->query.tags;
    if (tags.isEmpty())
    {
        setVisible(false);
        return;
    }
    setVisible(true);

    const auto font = BrowserStyle::bodySmallFont();
    int x = 0;
    for (const auto& tag : tags)
    {
        const int w = (int) std::ceil(font.getStringWidthFloat(tag));
        // The 24 extra pixels hold a 6-pixel inset on the left and 18 on the right for the cross;
        // the step of w + 28 leaves 4 between pills. A tag 40 wide gets a pill 64 wide, and the
        // next one starts 68 further on.
        pills.push_back({ tag, { x, 0, w + 24, kPillHeight } });
        x += w + 28;
    }
    clearAllBounds = { x + 4, 0, (int) std::ceil(font.getStringWidthFloat(kClearAll)) + 8, kPillHeight };
    repaint();
}

void PresetBrowserActiveTagPills::paint(juce::Graphics& g)
{
    const auto& c = DesignTokens::Semantic::color();
    g.setFont(BrowserStyle::bodySmallFont());
    for (const auto& pill : pills)
    {
        const auto b = pill.bounds;
        g.setColour(c.textSecondary.withAlpha((juce::uint8) 0x26));
        g.fillRoundedRectangle(b.toFloat(), 10.0f);
        g.setColour(c.textPrimary);
        g.drawText(pill.tag, b.getX() + 6, b.getY(), juce::jmax(0, b.getWidth() - 24), b.getHeight(),
                   juce::Justification::centredLeft, true);

        g.setColour(c.textSecondary);
        const float right = (float) b.getRight(), top = (float) b.getY(), bottom = (float) b.getBottom();
        // The two strokes of the cross, 6 by 6 pixels in a 22-pixel pill. It is only a sign:
        // mouseDown accepts a click anywhere on the pill.
        g.drawLine(right - 11.0f, top + 8.0f, right - 5.0f, bottom - 8.0f, 1.0f);
        g.drawLine(right - 11.0f, bottom - 8.0f, right - 5.0f, top + 8.0f, 1.0f);
    }
    if (! clearAllBounds.isEmpty())
    {
        g.setColour(c.textSecondary);
        g.drawText(kClearAll, clearAllBounds, juce::Justification::centredLeft, true);
    }
}

void PresetBrowserActiveTagPills::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (clearAllBounds.contains(point))
    {
        controller->clearFilters();
    }
    else
    {
        const auto hit = std::find_if(pills.begin(), pills.end(),
                                      [point](const Pill& pill) { return pill.bounds.contains(point); });
        // A click between or beyond the pills ends here, so onChanged is not called for it.
        if (hit == pills.end())
            return;
        // A copy: the toggle rebuilds the pills through the owner.
        const auto tag = hit->tag;
        controller->toggleTag(tag);
    }
    if (onChanged)
        onChanged();
}
} // namespace Gui
