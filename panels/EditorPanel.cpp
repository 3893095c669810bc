/*
 * Places the buttons and the two slot components by plain pixel arithmetic whenever resized()
 * runs, and paints a rounded card behind them. Height is dealt out from the top: the top row, a
 * gap, the second row, then the remainder for the bottom component. Width is dealt out along a row
 * in the same way, through a running remainder from which buttons and gaps are taken. No layout
 * result is kept, so a change to a list, a slot or a button's visibility takes effect at the next
 * resized().
 */
#include "panels/EditorPanel.h"

namespace ui_panels
{
namespace
{
bool isShown(const juce::Component* component)
{
    // This reads the component's own flag, so buttons still count while a parent is hidden.
    return component != nullptr && component->isVisible();
}

int countShown(const std::vector<juce::Component*>& components)
{
    int n = 0;
    for (const auto* c : components)
        if (isShown(c))
            ++n;
    return n;
}
} // namespace

EditorPanel::EditorPanel() = default;
EditorPanel::~EditorPanel() = default;

void EditorPanel::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY();
    const int innerX = x + paddingX;
    const int innerW = juce::jmax(0, bounds.getWidth() - 2 * paddingX);
    const int H = juce::jmax(0, bounds.getHeight());
    // Each part takes at most what is left, so no height goes negative. With the default numbers,
    // a height of 100 gives rows at 0 and 26 and leaves 46 for the bottom; a height of 25 leaves a
    // gap of 1 and nothing below it.
    const int topH = juce::jmin(topRowHeight, H);
    int rest = H - topH;
    const int g = juce::jmin(topRowGap, rest);
    rest -= g;
    const int secondY = y + topH + g;
    const int optH = juce::jmin(optionRowHeight, rest);

    // Trailing buttons at the right end of the top row.
    int modeW = innerW;
    if (const int n = countShown(trailingButtons); n > 0)
    {
        const int rowW = juce::jmin(n * buttonSize + (n - 1) * buttonGap, innerW);
        // For two default buttons in an inner width of 288, the row takes 50 and the section gap
        // 8, which leaves 230 for the mode buttons.
        modeW = innerW - rowW - juce::jmin(sectionGap, innerW - rowW);
        const int v = juce::jmin((topRowHeight - buttonSize) / 2, topH);
        int bx = innerX + innerW - rowW, r = rowW;
        for (auto* button : trailingButtons)
        {
            if (! isShown(button))
                continue;
            const int width = juce::jmin(buttonSize, r);
            r -= width;
            button->setBounds(bx, y + v, width, juce::jmin(buttonSize, topH - v));
            const int step = juce::jmin(buttonGap, r);
            bx += width + step;
            r -= step;
        }
    }

    // Mode buttons, centred in what is left of the top row; hidden ones keep their place.
    int k = 0;
    for (const auto* button : modeButtons)
        if (button != nullptr)
            ++k;
    if (k > 0)
    {
        const int rowW = k * modeButtonSize + (k - 1) * modeButtonGap;
        // A row wider than its space starts at the left edge instead of at a negative offset. Four
        // default buttons need 108, so in 230 they start at 61.
        const int offset = juce::jlimit(0, juce::jmax(0, modeW), (modeW - rowW) / 2);
        int bx = innerX + offset, r = modeW - offset;
        const int v = juce::jmin((topRowHeight - modeButtonSize) / 2, topH);
        for (auto* button : modeButtons)
        {
            if (button == nullptr)
                continue;
            const int width = juce::jmin(modeButtonSize, r);
            r -= width;
            button->setBounds(bx, y + v, width, juce::jmin(modeButtonSize, topH - v));
            const int step = juce::jmin(modeButtonGap, r);
            bx += width + step;
            r -= step;
        }
    }

    // The second row.
    if (const int m = countShown(optionButtons); m > 0)
    {
        if (rowComponent != nullptr)
        {
            const int rowW = juce::jmin(m * buttonSize + (m - 1) * buttonGap, innerW);
            positionOptionButtons({ innerX + innerW - rowW, secondY, rowW, optH });
            rowComponent->setBounds(innerX, secondY, innerW - rowW - juce::jmin(sectionGap, innerW - rowW),
                                    juce::jmin(optionRowHeight, optH));
        }
        else
        {
            const int rowW = m * buttonSize + (m - 1) * buttonGap;
            const int offset = juce::jlimit(0, innerW, (innerW - rowW) / 2);
            positionOptionButtons({ innerX + offset, secondY, innerW - offset, optH });
        }
    }
    else if (rowComponent != nullptr)
    {
        rowComponent->setBounds(innerX, secondY, innerW, juce::jmin(optionRowHeight, optH));
    }

    // The second row keeps its height even when it holds nothing, so the bottom component does not
    // jump as options come and go.
    if (bottomComponent != nullptr)
        bottomComponent->setBounds(innerX, secondY + optH, innerW, rest - optH);
}

void EditorPanel::positionOptionButtons(juce::Rectangle<int> area)
{
    const int v = juce::jmin((optionRowHeight - buttonSize) / 2, area.getHeight());
    int bx = area.getX(), r = area.getWidth();
    for (auto* button : optionButtons)
    {
        if (! isShown(button))
            continue;
        // In an area 30 wide, two default buttons get 24 and 4: the gap takes 2 of the 6 that
        // remain.
        const int width = juce::jmin(buttonSize, r);
        r -= width;
        button->setBounds(bx, area.getY() + v, width, juce::jmin(buttonSize, area.getHeight() - v));
        const int step = juce::jmin(buttonGap, r);
        bx += width + step;
        r -= step;
    }
}

void EditorPanel::paint(juce::Graphics& g)
{
    juce::Path card;
    card.addRoundedRectangle(getLocalBounds().toFloat(), cornerRadius);
    if (shadowAlpha > 0.0f)
        juce::DropShadow(juce::Colours::black.withAlpha(shadowAlpha), shadowRadius, { 0, shadowOffsetY })
            .drawForPath(g, card);
    // Filled and stroked always: at alpha 0 they leave no mark.
    g.setColour(background.withAlpha(backgroundAlpha));
    g.fillPath(card);
    g.setColour(border.withAlpha(borderAlpha));
    g.strokePath(card, juce::PathStrokeType(borderThickness));
}
} // namespace ui_panels
