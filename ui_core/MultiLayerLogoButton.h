#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ui_core
{
struct MultiLayerLogoButtonStyle
{
    std::array<juce::Colour, 6> layerColours {};
    std::array<juce::Colour, 6> layerHoverColours {};
    int logoSize = 30;
    int padding = 3;
    float cornerRadius = 8.0f;
    juce::Colour backgroundColour {}; // carried, not drawn
    juce::Colour hoverBackdropColour {};
    float hoverBackdropAlpha = 0.0f; // 0 or less: no backdrop

    bool operator==(const MultiLayerLogoButtonStyle&) const = default;
};

// The maker's logo: six SVG layers on a 6.35-unit canvas, each tinted on its own (opaque
// black in a layer takes the layer's colour), drawn in order. The owner fills `layers`,
// then calls rebuildLayerCaches() and repaints.
class MultiLayerLogoButton : public juce::Button
{
public:
    static constexpr float kCanvasSize = 6.35f;

    explicit MultiLayerLogoButton(juce::String name);
    ~MultiLayerLogoButton() override;

    void setStyle(const MultiLayerLogoButtonStyle& newStyle);
    const MultiLayerLogoButtonStyle& getStyle() const noexcept { return style; }

    void rebuildLayerCaches();
    void layoutLayers();
    void resized() override;

    std::array<std::unique_ptr<juce::Drawable>, 6> layers;

protected:
    void paintButton(juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    MultiLayerLogoButtonStyle style;
    std::array<std::unique_ptr<juce::Drawable>, 6> normalCopies;
    std::array<std::unique_ptr<juce::Drawable>, 6> hoverCopies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MultiLayerLogoButton)
};
} // namespace ui_core
