/*
 * Paints a button from ready-made icon copies, one for each tint. setSVG and setStyle both rebuild
 * the copies from the untinted icon, then call resized() to fit them into the button, then
 * repaint. paintButton only picks a fill and a copy by state, so anything that changes the artwork
 * or a tint must go through that same sequence.
 */
#include "ui_core/IconButton.h"

#include "ui_core/WidgetPainting.h"

namespace ui_core
{
IconButton::IconButton(juce::String name) : juce::Button(std::move(name)) {}

IconButton::~IconButton()
{
    for (auto& copy : tintedIcons)
        copy.reset();
    icon.reset();
}

std::unique_ptr<juce::Drawable> IconButton::createDrawableFromSVG(const char* svgText)
{
    if (svgText == nullptr)
        return {};
    // The text must be zero-terminated UTF-8; null or malformed XML gives no drawable.
    const auto xml = juce::XmlDocument::parse(juce::String::fromUTF8(svgText));
    if (xml == nullptr)
        return {};
    return juce::Drawable::createFromSVG(*xml);
}

std::unique_ptr<juce::Drawable> IconButton::tintedCopy(const juce::Drawable* drawable, juce::Colour colour)
{
    if (drawable == nullptr)
        return {};
    // The tint goes into a copy because the source must keep its black: once replaced, the next
    // style would find nothing to recolour.
    auto copy = drawable->createCopy();
    copy->replaceColour(juce::Colour(0xff000000), colour);
    return copy;
}

void IconButton::setSVG(const char* svgText)
{
    icon.reset();
    icon = createDrawableFromSVG(svgText);
    // Rebuilding comes first, since new copies have not been fitted yet and resized() does that.
    rebuildIconCaches();
    resized();
    repaint();
}

void IconButton::setStyle(const IconButtonStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    showFocusRing = style.showFocusRing;
    rebuildIconCaches();
    resized();
    repaint();
}

void IconButton::rebuildIconCaches()
{
    // Old copies go even when there is no icon, so a failed setSVG leaves none of the previous
    // artwork on show.
    for (auto& copy : tintedIcons)
        copy.reset();
    if (icon == nullptr)
        return;
    tintedIcons[normal] = tintedCopy(icon.get(), style.iconColour);
    tintedIcons[hover] = tintedCopy(icon.get(), style.iconHoverColour);
    tintedIcons[down] = tintedCopy(icon.get(), style.iconDownColour);
    tintedIcons[disabled] = tintedCopy(icon.get(), style.iconDisabledColour);
    tintedIcons[toggled] = tintedCopy(icon.get(), style.iconToggledColour);
}

void IconButton::layoutIcon()
{
    if (style.iconSize <= 0)
        return; // the copies keep the transforms they have
    const auto area = getLocalBounds().reduced(style.padding).toFloat();
    const auto side = (float) style.iconSize;
    // A 40 x 40 button with padding 6 and icon size 24 gives a box at (8, 8). The padding does not
    // shrink the icon: size 32 still gets its full side, at (4, 4).
    const juce::Rectangle<float> box(area.getX() + area.getWidth() / 2.0f - side / 2.0f,
                                     area.getY() + area.getHeight() / 2.0f - side / 2.0f, side, side);
    for (auto& copy : tintedIcons)
        if (copy != nullptr)
            copy->setTransformToFit(box, juce::RectanglePlacement::centred);
}

void IconButton::resized()
{
    if (tintedIcons[normal] != nullptr)
        layoutIcon();
}

void IconButton::focusGained(FocusChangeType)
{
    repaint();
}

void IconButton::focusLost(FocusChangeType)
{
    repaint();
}

void IconButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const bool enabled = isEnabled();
    const bool isToggled = getToggleState();

    // withAlpha replaces the colour's own alpha, so with hoverAlpha at its default 0 hovering
    // draws no fill. The toggle state has no part in the fill.
    juce::Colour fill;
    if (! enabled)
        fill = {};
    else if (isDown)
        fill = style.backgroundDownColour.withAlpha(style.downAlpha);
    else if (isHighlighted)
        fill = style.backgroundHoverColour.withAlpha(style.hoverAlpha);
    else
        fill = style.backgroundColour;
    if (! fill.isTransparent())
    {
        g.setColour(fill);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerRadius);
    }

    // Disabled wins over toggled, and toggled over pressed and hovered, so a toggled button keeps
    // its tint while pressed and only its fill reacts.
    const juce::Drawable* shown = nullptr;
    if (! enabled)
        shown = tintedIcons[disabled].get();
    else if (isToggled)
        shown = tintedIcons[toggled] != nullptr ? tintedIcons[toggled].get() : tintedIcons[hover].get();
    else if (isDown)
        shown = tintedIcons[down].get();
    else if (isHighlighted)
        shown = tintedIcons[hover].get();
    else
        shown = tintedIcons[normal].get();
    if (shown != nullptr)
        shown->draw(g, 1.0f);

    if (showFocusRing && hasKeyboardFocus(true))
        painting::strokeOutline(g, getLocalBounds(), style.focusRingColour, style.cornerRadius);
    // Drawn after the focus ring on the same bounds, so this border ends up on top when both
    // apply.
    if (isToggled)
        painting::strokeOutline(g, getLocalBounds(), style.toggledBorderColour, style.cornerRadius);
}
} // namespace ui_core
