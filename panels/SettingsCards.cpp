/*
 * Builds, lays out and paints three cards of rotary knobs: one with three knobs and two with a
 * single knob. Each constructor makes its knobs and captions through the helpers at the top; after
 * that, geometry flows from the card's size and style record into resized(), which anchors the
 * knobs at the bottom and stacks the rest upwards. The three-knob card works out its own dial size
 * and places up to two components lent by its owner above the gap between its first two knobs,
 * while the single-knob cards are told their dial size. Painting reads the bounds that resized()
 * left behind, so the link lines follow the layout.
 */
#include "panels/SettingsCards.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetFactories.h"

#include <cmath>

namespace ui_panels
{
namespace
{
std::unique_ptr<ui_core::TextLabel> makeCaption(const juce::String& text)
{
    auto caption = std::make_unique<ui_core::TextLabel>(text);
    caption->setStyle(TextLabelRoles::ControlCaption());
    return caption;
}

// The lower end is fixed at 0 and callers choose the top and the step: the mix runs from 0 to 100
// in steps of 1, the loop width to 1 and the surge time to 2.
std::unique_ptr<ui_core::Rotary3DKnob> makeAccentKnob(double maximum, double interval)
{
    auto knob = std::make_unique<ui_core::Rotary3DKnob>();
    knob->setStyle(Rotary3DRoles::Accent());
    knob->setRange(0.0, maximum, interval);
    return knob;
}

// The layout of the single-knob cards: the knob at the bottom, centred, its caption above.
void layOutSingleKnob(juce::Component& card, const ui_core::MixerControlsPanelStyle& style, int dialSize,
                      juce::Component& knob, ui_core::TextLabel& caption)
{
    // A card smaller than its own padding counts as having no inner area instead of a negative
    // one. For a card of 80 x 100 with padding 12, gap 3, dial 56 and a caption 14 high, the inner
    // area is 56 x 76, the knob lands at (12, 32) and the caption at y 32 - 3 - 14 = 15.
    const auto innerW = juce::jmax(0, card.getWidth() - 2 * style.padding);
    const auto innerH = juce::jmax(0, card.getHeight() - 2 * style.padding);
    const auto capH = caption.getPreferredHeight();
    const auto knobY = style.padding + innerH - dialSize;
    caption.setBounds(style.padding, knobY - style.labelGap - capH, innerW, capH);
    knob.setBounds(style.padding + (innerW - dialSize) / 2, knobY, dialSize, dialSize);
}

// Left to right: from beside the link component to above the knob centre, then down (or up).
void addLinkLine(juce::Path& path, float startX, float cy, float centreX, float t, float s, float r)
{
    // The horizontal run stops r short of the knob centre, on whichever side it comes from, and
    // the curve uses the square corner as its control point. From x 80 to a centre at 53 with r 6,
    // the line ends at 59 and the curve brings it to 53. The sign s is 1 when t lies below cy and
    // -1 when it lies above.
    const auto towardsLeft = centreX < startX;
    path.startNewSubPath(startX, cy);
    path.lineTo(towardsLeft ? centreX + r : centreX - r, cy);
    path.quadraticTo(centreX, cy, centreX, cy + s * r);
    path.lineTo(centreX, t);
}
} // namespace

ui_core::MixerControlsPanelStyle defaultCardStyle()
{
    ui_core::MixerControlsPanelStyle s;
    s.backgroundColour = juce::Colours::black;
    s.backgroundAlpha = 0.85f;
    s.borderColour = juce::Colours::white;
    s.borderAlpha = 1.0f;
    s.borderThickness = 1.0f;
    s.cornerRadius = 12.0f;
    s.shadowAlpha = 0.2f;
    s.shadowOffsetY = 4;
    s.shadowRadius = 8;
    s.spare = 8;
    s.labelGap = 3;
    s.padding = 12;
    // The link fields serve MixerControlsPanel::paint(), which takes the active pair when linked
    // and the idle pair otherwise; by default both are white and differ in opacity alone.
    s.linkThickness = 1.5f;
    s.linkCornerRadius = 6.0f;
    s.linkInset = 3.0f;
    s.linkActiveColour = juce::Colours::white;
    s.linkActiveAlpha = 1.0f;
    s.linkIdleColour = juce::Colours::white;
    s.linkIdleAlpha = 0.15f;
    return s;
}

void paintSettingsCard(juce::Graphics& g, juce::Rectangle<int> bounds, const ui_core::MixerControlsPanelStyle& style)
{
    const auto area = bounds.toFloat();
    juce::Path card;
    card.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), style.cornerRadius,
                             style.cornerRadius, true, true, false, false);
    // The shadow goes first so that the fill and outline cover the part of it under the card.
    if (style.shadowAlpha > 0.0f)
        juce::DropShadow(juce::Colours::black.withAlpha(style.shadowAlpha), style.shadowRadius,
                         { 0, style.shadowOffsetY })
            .drawForPath(g, card);
    g.setColour(style.backgroundColour.withAlpha(style.backgroundAlpha));
    g.fillPath(card);
    g.setColour(style.borderColour.withAlpha(style.borderAlpha));
    g.strokePath(card, juce::PathStrokeType(style.borderThickness));
}

MixerControlsPanel::MixerControlsPanel() : style(defaultCardStyle())
{
    inputKnob = Rotary3DKnobFactory::makeGainDb();
    inputKnob->setTooltip("Input gain applied before the transfer function.\n"
                          "Use to drive the distortion harder or softer.");
    outputKnob = Rotary3DKnobFactory::makeGainDb();
    outputKnob->setTooltip("Output gain applied after the transfer function.\n"
                           "Use to compensate for volume changes from distortion.");
    mixKnob = makeAccentKnob(100.0, 1.0);
    Rotary3DKnobFactory::styleTypedValueEntry(*mixKnob);
    mixKnob->setTooltip("Dry/wet mix balance.\n0% = fully dry (original signal)\n100% = fully wet (processed signal)");
    inputCaption = makeCaption("In");
    outputCaption = makeCaption("Out");
    mixCaption = makeCaption("Mix");
    for (auto* child :
         std::initializer_list<juce::Component*> { inputKnob.get(), outputKnob.get(), mixKnob.get(), inputCaption.get(),
                                                   outputCaption.get(), mixCaption.get() })
        addAndMakeVisible(child);
    // Setting the size runs resized(), which uses the knobs and captions, so this has to follow
    // their creation.
    setSize(282, 100);
}

void MixerControlsPanel::setStyle(const ui_core::MixerControlsPanelStyle& newStyle)
{
    style = newStyle;
    // The record styles the card itself; knobs and captions fetch their role presets again, so a
    // change in those presets reaches them here.
    for (auto* knob : { inputKnob.get(), outputKnob.get(), mixKnob.get() })
        knob->setStyle(Rotary3DRoles::Accent());
    for (auto* caption : { inputCaption.get(), outputCaption.get(), mixCaption.get() })
        caption->setStyle(TextLabelRoles::ControlCaption());
    repaint();
}

// One caption can stand for all three because they wear the same style.
int MixerControlsPanel::captionHeight() const
{
    return inputCaption->getPreferredHeight();
}

// Takes the largest dial that fits both a third of the width and the height left under the caption
// and the lent components. At 282 x 100 with the default style and a caption 14 high, the inner
// area is 258 x 76, the width allows (258 - 16) / 3 = 80, the height 76 - 14 - 3 = 59, and the
// dial is 59.
int MixerControlsPanel::calculateOptimalDialSize() const
{
    const auto innerW = juce::jmax(0, getWidth() - 2 * style.padding);
    const auto innerH = juce::jmax(0, getHeight() - 2 * style.padding);
    const auto capH = captionHeight();
    const auto L = linkComponent != nullptr ? linkComponent->getHeight() : 0;
    const auto U = upperComponent != nullptr ? upperComponent->getHeight() : 0;
    auto stack = L + U;
    // These 2 pixels and the half caption height below are the same gaps that resized() leaves
    // around the link component; change them in both places or the dial no longer matches the
    // stack.
    if (linkComponent != nullptr && upperComponent != nullptr && L > 0 && U > 0)
        stack += 2;
    const auto extra = (linkComponent != nullptr && L > 0) ? capH / 2 : 0;
    const auto byWidth = (innerW - 2 * style.spare) / 3;
    const auto byHeight = innerH - capH - style.labelGap - stack - extra;
    // The floor of 52 wins even when the card is too short for it; since the knobs stand on the
    // bottom padding, the stack then reaches further up.
    return juce::jmax(52, juce::jmin(byWidth, byHeight));
}

// The slot is a plain pointer: the card parents the component but does not own it, so the owner
// must keep it alive while it is set. The old component is detached before the new one takes the
// slot.
void MixerControlsPanel::replaceComponent(juce::Component*& slot, juce::Component* component)
{
    if (component == slot)
        return;
    if (slot != nullptr)
        removeChildComponent(slot);
    slot = component;
    if (component != nullptr)
    {
        addAndMakeVisible(component);
        // The layout reads the component's width and height and moves it without resizing it, so
        // it should have its size before it is handed over.
        resized();
    }
}

void MixerControlsPanel::setLinkComponent(juce::Component* component)
{
    replaceComponent(linkComponent, component);
}

void MixerControlsPanel::setUpperComponent(juce::Component* component)
{
    replaceComponent(upperComponent, component);
}

void MixerControlsPanel::setLinked(bool shouldBeLinked)
{
    if (linked == shouldBeLinked)
        return;
    linked = shouldBeLinked;
    // The linked state changes nothing but the colour of the lines, so no new layout is needed.
    repaint();
}

void MixerControlsPanel::resized()
{
    const auto dial = calculateOptimalDialSize();
    const auto innerW = juce::jmax(0, getWidth() - 2 * style.padding);
    const auto innerH = juce::jmax(0, getHeight() - 2 * style.padding);
    const auto capH = captionHeight();
    const auto knobY = style.padding + innerH - dial;
    const auto capY = knobY - style.labelGap - capH;

    // Three columns with two gaps of 4. An inner width of 258 gives columns of 83, at x 12, 99 and
    // 186 with padding 12.
    const auto colW = (innerW - 8) / 3;
    inputCaption->setBounds(style.padding, capY, colW, capH);
    outputCaption->setBounds(style.padding + colW + 4, capY, colW, capH);
    mixCaption->setBounds(style.padding + 2 * colW + 8, capY, colW, capH);

    // A sixth of the width without gaps is the middle of the first column, and each further knob
    // moves on by a third plus 4. With a dial of 59 the knobs start at 24, 111 and 198, centred
    // under their captions to within a pixel of rounding.
    const auto A = innerW - 8;
    const auto inputX = style.padding + A / 6 - dial / 2;
    inputKnob->setBounds(inputX, knobY, dial, dial);
    outputKnob->setBounds(inputX + A / 3 + 4, knobY, dial, dial);
    mixKnob->setBounds(inputX + 2 * (A / 3) + 8, knobY, dial, dial);

    // The lent components are centred between the input and output knobs: with the numbers above,
    // (83 + 111) / 2 = 97.
    const auto gapCentre = (inputKnob->getRight() + outputKnob->getX()) / 2;
    auto bottomForUpper = capY;
    if (linkComponent != nullptr)
    {
        const auto L = linkComponent->getHeight();
        const auto top = L > 0 ? capY - capH / 2 - L : capY - L;
        linkComponent->setTopLeftPosition(gapCentre - linkComponent->getWidth() / 2, top);
        bottomForUpper = top;
    }
    if (upperComponent != nullptr)
    {
        const auto U = upperComponent->getHeight();
        // The upper component sits on the link component when there is one and directly on the
        // caption row otherwise. A component of height 0 gets no gap.
        const auto bottom = linkComponent != nullptr ? bottomForUpper - (U > 0 ? 2 : 0) : capY;
        upperComponent->setTopLeftPosition(gapCentre - upperComponent->getWidth() / 2, bottom - U);
    }
}

void MixerControlsPanel::paint(juce::Graphics& g)
{
    paintSettingsCard(g, getLocalBounds(), style);
    if (linkComponent == nullptr)
        return;

    const auto colour = linked ? style.linkActiveColour.withAlpha(style.linkActiveAlpha)
                               : style.linkIdleColour.withAlpha(style.linkIdleAlpha);
    const auto link = linkComponent->getBounds().toFloat();
    const auto cy = link.getCentreY();
    const auto caption = inputCaption->getBounds().toFloat();
    // Lines end 2 pixels short of the captions, on the side facing the link component. The input
    // caption's height on the card serves both lines, as the captions share one row.
    const auto t = caption.getY() > cy ? caption.getY() - 2.0f : caption.getBottom() + 2.0f;
    const auto s = t > cy ? 1.0f : -1.0f;
    const auto r = style.linkCornerRadius;
    const auto inCentre = (float) inputKnob->getX() + (float) inputKnob->getWidth() / 2.0f;
    const auto outCentre = (float) outputKnob->getX() + (float) outputKnob->getWidth() / 2.0f;

    juce::Path lines;
    addLinkLine(lines, link.getX() - style.linkInset, cy, inCentre, t, s, r);
    addLinkLine(lines, link.getRight() + style.linkInset, cy, outCentre, t, s, r);
    g.setColour(colour);
    g.strokePath(
        lines, juce::PathStrokeType(style.linkThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

HysteresisControlsPanel::HysteresisControlsPanel() : style(defaultCardStyle())
{
    widthKnob = makeAccentKnob(1.0, 0.0);
    // Setting the handler does not write the first tooltip, hence the direct call after it.
    // Assigning another handler to onValueChange drops this one, and its author must then call
    // updateWidthTooltip().
    widthKnob->onValueChange = [this] { updateWidthTooltip(); };
    updateWidthTooltip();
    addAndMakeVisible(*widthKnob);
    widthCaption = makeCaption("Coercivity");
    addAndMakeVisible(*widthCaption);
}

ui_core::Rotary3DStyle HysteresisControlsPanel::dimmedKnobStyle()
{
    auto s = Rotary3DRoles::Accent();
    const auto dim = DesignTokens::Semantic::color().textSecondary;
    s.valueArcColour = dim;
    s.pointerColour = dim;
    return s;
}

// Changes the knob's look only; it can still be turned. The early return is sound from the start
// because the flag begins as true and the knob begins in the accent style.
void HysteresisControlsPanel::setHysteresisActive(bool active)
{
    if (active == hysteresisActive)
        return;
    hysteresisActive = active;
    widthKnob->setStyle(active ? Rotary3DRoles::Accent() : dimmedKnobStyle());
}

void HysteresisControlsPanel::setStyle(const ui_core::MixerControlsPanelStyle& newStyle)
{
    style = newStyle;
    // Chosen by the current state, or restyling an inactive card would bring back its full accent
    // colours.
    widthKnob->setStyle(hysteresisActive ? Rotary3DRoles::Accent() : dimmedKnobStyle());
    widthCaption->setStyle(TextLabelRoles::ControlCaption());
    repaint();
}

void HysteresisControlsPanel::setDialSize(int size)
{
    if (size == dialSize)
        return;
    dialSize = size;
    // Called directly because the card's own bounds have not changed, so JUCE would not call it.
    resized();
}

void HysteresisControlsPanel::updateWidthTooltip()
{
    // Rounds to a whole percent: 0.256 shows as 26 %. The doubled percent sign in the format
    // prints one.
    const auto percent = (int) std::nearbyint(widthKnob->getValue() * 100.0);
    widthKnob->setTooltip(juce::String::formatted("Hysteresis Loop Width: %d %%", percent));
}

void HysteresisControlsPanel::resized()
{
    layOutSingleKnob(*this, style, dialSize, *widthKnob, *widthCaption);
}

void HysteresisControlsPanel::paint(juce::Graphics& g)
{
    paintSettingsCard(g, getLocalBounds(), style);
}

SurgeControlsPanel::SurgeControlsPanel() : style(defaultCardStyle())
{
    durationKnob = makeAccentKnob(2.0, 0.0);
    durationKnob->onValueChange = [this] { updateDurationTooltip(); };
    updateDurationTooltip();
    addAndMakeVisible(*durationKnob);
    durationCaption = makeCaption("Time");
    addAndMakeVisible(*durationCaption);
}

void SurgeControlsPanel::setStyle(const ui_core::MixerControlsPanelStyle& newStyle)
{
    style = newStyle;
    durationKnob->setStyle(Rotary3DRoles::Accent());
    durationCaption->setStyle(TextLabelRoles::ControlCaption());
    repaint();
}

void SurgeControlsPanel::setDialSize(int size)
{
    if (size == dialSize)
        return;
    dialSize = size;
    resized();
}

void SurgeControlsPanel::updateDurationTooltip()
{
    // Shows the knob's value with two decimals, so 1.5 reads as 1.50 ms.
    durationKnob->setTooltip(juce::String::formatted("Surge Duration: %.2f ms", durationKnob->getValue()));
}

void SurgeControlsPanel::resized()
{
    layOutSingleKnob(*this, style, dialSize, *durationKnob, *durationCaption);
}

void SurgeControlsPanel::paint(juce::Graphics& g)
{
    paintSettingsCard(g, getLocalBounds(), style);
}
} // namespace ui_panels
