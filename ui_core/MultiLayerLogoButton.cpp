/*
 * Keeps two tinted sets of the logo layers, one for rest and one for hover, so that painting only
 * picks a set and draws it. A style change builds both sets again from the untinted layers, then
 * gives every copy one shared transform that scales the canvas to the logo size and centres it.
 * Resizing only moves the copies and tints nothing.
 */
#include "ui_core/MultiLayerLogoButton.h"

#include "ui_core/IconButton.h"

namespace ui_core
{
MultiLayerLogoButton::MultiLayerLogoButton(juce::String name) : juce::Button(std::move(name)) {}

MultiLayerLogoButton::~MultiLayerLogoButton()
{
    for (auto& copy : normalCopies)
        copy.reset();
    for (auto& copy : hoverCopies)
        copy.reset();
    for (auto& layer : layers)
        layer.reset();
}

void MultiLayerLogoButton::setStyle(const MultiLayerLogoButtonStyle& newStyle)
{
    // An equal style returns before the rebuild, so new layers under an unchanged style need a
    // direct call to rebuildLayerCaches().
    if (newStyle == style)
        return;
    style = newStyle;
    rebuildLayerCaches();
    resized();
    repaint();
}

void MultiLayerLogoButton::rebuildLayerCaches()
{
    for (size_t k = 0; k < layers.size(); ++k)
    {
        normalCopies[k] = IconButton::tintedCopy(layers[k].get(), style.layerColours[k]);
        hoverCopies[k] = IconButton::tintedCopy(layers[k].get(), style.layerHoverColours[k]);
    }
    // The copies above are new, so the transform has to be set on them again.
    layoutLayers();
}

void MultiLayerLogoButton::layoutLayers()
{
    const auto size = (float) style.logoSize;
    const auto scale = size / kCanvasSize;
    // With width 36, padding 3 and logo size 30 this is 3 + 30 / 2 - 30 / 2 = 3.
    const auto tx = (float) style.padding + (float) juce::jmax(0, getWidth() - 2 * style.padding) / 2.0f - size / 2.0f;
    const auto ty = (float) style.padding + (float) juce::jmax(0, getHeight() - 2 * style.padding) / 2.0f - size / 2.0f;
    const auto transform = juce::AffineTransform::scale(scale).translated(tx, ty);
    for (auto* copies : { &normalCopies, &hoverCopies })
        for (auto& copy : *copies)
            if (copy != nullptr)
                copy->setTransform(transform);
}

void MultiLayerLogoButton::resized()
{
    layoutLayers();
}

void MultiLayerLogoButton::paintButton(juce::Graphics& g, bool isHighlighted, bool)
{
    if (isHighlighted && style.hoverBackdropAlpha > 0.0f)
    {
        g.setColour(style.hoverBackdropColour.withAlpha(style.hoverBackdropAlpha));
        g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerRadius);
    }
    for (const auto& copy : isHighlighted ? hoverCopies : normalCopies)
        if (copy != nullptr)
            copy->draw(g, 1.0f);
}
} // namespace ui_core
