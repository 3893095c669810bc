#pragma once

#include "ui_core/CpuPhosphorRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui_core
{
class SplineAnchor;
class SplineAnchorCollection;

struct WaveformVisualizerStyle
{
    enum class DisplayScale : std::uint8_t
    {
        Linear = 0,
        Log = 1
    };

    juce::Colour backgroundColour { 0xFF000000 };
    juce::Colour curveColour { 0xFF008000 };
    float curveWidth = 2.0f;
    bool glowEnabled = false;
    float glowIntensity = 0.05f;
    float glowRadiusScale = 1.0f;
    float glowRadius = 12.0f;
    float reservedGlowValue1 = 0.25f;
    float reservedGlowValue2 = 5.0f;
    juce::Colour hotCoreColour { 0xFFFFFFFF };
    float hotCoreWidth = 1.0f;
    juce::Colour laneCurveColour { 0xFFFFFFFF };
    juce::Colour laneHotCoreColour { 0xFFFFFFFF };
    float laneCurveWidth = 1.5f;
    float laneCurveAlpha = 0.7f;
    bool reservedFlag = false;
    juce::Colour levelHighlightColour { 0xFFFFFFFF };
    juce::Colour gridColour { 0xFF555555 };
    float gridThickness = 1.0f;
    bool gridVisible = true;
    std::int32_t gridDivisions = 8;
    juce::Colour crosshairColour { 0xFFFFFFFF };
    float crosshairThickness = 1.0f;
    bool crosshairVisible = false;
    float paddingLeft = 0.0f, paddingRight = 0.0f, paddingTop = 0.0f, paddingBottom = 0.0f;
    juce::Colour anchorFillColour { 0xFFD3D3D3 };
    juce::Colour anchorOutlineColour { 0xFF555555 };
    float anchorRadius = 4.0f;
    float anchorOutlineThickness = 1.5f;
    juce::Colour reservedAnchorColour { 0xFF0000FF };
    float reservedAnchorValue = 0.4f;
    float anchorHitRadius = 8.0f;
    juce::Colour anchorHaloColour { 0xFF0000FF };
    float anchorHaloAlpha = 1.0f;
    float anchorHaloSelectedAlpha = 1.0f;
    float anchorHaloRadius = 6.0f;
    juce::Colour anchorAccentColour { 0x00000000 };
    bool snapGridVisible = false;
    juce::Colour snapMinorColour { 0xFFFFFFFF };
    float snapMinorAlpha = 0.5f;
    float snapMinorWidth = 1.0f;
    std::int32_t snapMajorEvery = 2;
    juce::Colour snapMajorColour { 0xFFFFFFFF };
    float snapMajorAlpha = 0.8f;
    float snapMajorWidth = 1.0f;
    juce::Colour snapCentreColour { 0xFFFFFFFF };
    float snapCentreAlpha = 1.0f;
    float snapCentreWidth = 1.0f;
    juce::Colour snapBorderColour { 0xFFFFFFFF };
    float snapBorderAlpha = 1.0f;
    float snapBorderThickness = 1.0f;
    juce::Colour selectionFillColour = juce::Colour(0xFFFFFFFF).withAlpha(0.1f);
    juce::Colour selectionOutlineColour = juce::Colour(0xFFFFFFFF).withAlpha(0.5f);
    float cornerRadius = 0.0f;
    bool boundaryFadeVisible = false;
    juce::Colour boundaryFadeColour { 0x00000000 };
    bool insetShadowVisible = false;
    float insetShadowDepth = 4.0f;
    float insetShadowAlpha = 0.5f;
    DisplayScale xScale = DisplayScale::Linear;
    DisplayScale yScale = DisplayScale::Linear;

    // Field by field; floats with ==, so a NaN always counts as a change.
    bool operator==(const WaveformVisualizerStyle& other) const;
    bool operator!=(const WaveformVisualizerStyle& other) const { return ! (*this == other); }
};

// The twelve dot fields of the style (anchorFillColour .. anchorAccentColour), the copy every
// spline-anchor dot and the overlay hold.
struct AnchorStyle
{
    juce::Colour fillColour, outlineColour;
    float radius, outlineThickness;
    juce::Colour reservedColour;
    float reservedValue, hitRadius;
    juce::Colour haloColour;
    float haloAlpha, haloSelectedAlpha, haloRadius;
    juce::Colour accentColour;

    // The style's own defaults when none is given.
    static AnchorStyle from(const WaveformVisualizerStyle& style = {});
    bool operator==(const AnchorStyle& other) const;
    bool operator!=(const AnchorStyle& other) const { return ! (*this == other); }
};

// Repaint coalescing: requests mark a repaint pending; a display-refresh tick repaints when one
// is pending and at least 16 ms have passed since the last, so the last change is never lost.
class RepaintThrottle
{
public:
    static constexpr double kMinIntervalMs = 16.0;

    void request() noexcept { pending = true; }
    bool isPending() const noexcept { return pending; }
    // True when the caller should repaint now.
    bool tick(double nowMs) noexcept;

private:
    bool pending = false;
    double lastRepaintMs = -1.0e300;
};

// The glow tier: a smoothed paint time drops to Reduced after five slow frames in a row and
// returns to Full after 120 fast ones; a stall of 100 ms or more is ignored.
struct GlowTierGovernor
{
    GlowQuality quality = GlowQuality::Full;
    double averageMs = 0.0;
    std::int32_t slowFrames = 0;
    std::int32_t fastFrames = 0;

    // Returns true when the tier changed.
    bool frame(double paintMs) noexcept;
};

// The curve plot: the live mixed table, the selected lane's curve, grids, glow, hover aids and
// the spline-anchor dots. Its owners write the public state and then ask for a paint.
class WaveformVisualizer : public juce::Component
{
public:
    using DisplayScale = WaveformVisualizerStyle::DisplayScale;

    WaveformVisualizer();
    ~WaveformVisualizer() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void requestPaint();
    void setStyle(const WaveformVisualizerStyle& newStyle);
    void setData(const std::vector<std::pair<double, double>>& points);
    void updatePlotBounds();
    juce::Point<float> normalizedToScreen(juce::Point<double> p) const;
    void updateAnchorOverlay();

    static double applyDisplayScale(double a, DisplayScale scale);
    static double inverseDisplayScale(double a, DisplayScale scale);

    // The snap-line kinds and normalised positions along one axis, at most 100.
    enum class SnapKind
    {
        Minor,
        Major,
        Centre
    };
    struct SnapLine
    {
        double position;
        SnapKind kind;
    };
    static std::vector<SnapLine> snapLines(double spacing, int majorEvery);

    // Resamples the first `tableSize` values of `table` at `points` evenly spaced positions.
    static void resampleTable(const double* table, int tableSize, int points, std::vector<float>& out);

    // Replaceable millisecond clock of the repaint throttle, the paint deadline and the glow tier.
    void setClock(std::function<double()> nowMs) { clock = std::move(nowMs); }
    double now() const;
    // The display-refresh callback (the vertical-blank attachment calls it).
    void handleDisplayRefresh();

    std::function<void(int, juce::Point<double>)> onAnchorPressed, onAnchorDragged, onAnchorReleased;
    std::function<void(int)> onAnchorNotify;
    std::function<void(const juce::MouseEvent&, const juce::String&)> onMouseEvent;
    std::function<void()> onChange;

    WaveformVisualizerStyle style;

    std::vector<float> dataPoints;
    std::vector<float> laneCurve;
    bool hasLaneCurve = false;
    // The live table and its change counter (the owner wires both, e.g. the visualiser
    // dispatcher's published copy and its update count).
    const double* tableData = nullptr;
    std::function<std::uint64_t()> tableVersion;
    std::int32_t tableSize = 0;
    std::int32_t tablePointsDrawn = 0;
    std::int64_t lastDrawnVersion = -1;
    bool tableMode = false;

    juce::Rectangle<float> plotFrame, plotArea;
    juce::Path curvePath, lanePath;
    CpuPhosphorRenderer curveGlow, laneGlow;

    double paintDeadline = 1.0e300;
    GlowTierGovernor tier;
    static GlowQuality lastKnownGoodTier_;

    RepaintThrottle throttle;
    std::unique_ptr<juce::VBlankAttachment> vblank;

    std::unique_ptr<SplineAnchorCollection> anchorOverlay;
    std::uint8_t anchorOverlayMode = 0;
    std::map<SplineAnchor*, int> anchorIndices;

    bool hoverActive = false;
    juce::Point<double> hoverPoint;
    bool brushCursorVisible = false;
    std::int32_t brushCursorRadius = 0;
    juce::Rectangle<float> selectionRect;
    bool selectionVisible = false;
    bool levelHighlightVisible = false;
    double levelHighlightWidth = 0.0;
    double snapGridSpacing = 0.1;
    float snapGridStrength = 1.0f;

    struct ImageCache
    {
        juce::Image image;
        float scale = 1.0f;
        bool valid = false;
        bool enabled = true;
        // Found when an image of scale 1 is built: the rectangles where it is opaque, with a copy
        // of it without alpha to draw them from, and bands around every other pixel that is not
        // transparent. Drawing those leaves the same pixels as drawing the whole image.
        juce::Image opaqueCopy;
        juce::RectangleList<int> opaqueParts, otherParts;
    };
    ImageCache backgroundCache, curveCache, overlayCache;

    void invalidateCaches();

private:
    void forward(const juce::MouseEvent& e, const char* name);
    void paintBackgroundLayer(juce::Graphics& g);
    void paintGrid(juce::Graphics& g);
    void paintSnapGrid(juce::Graphics& g);
    void paintSnapGridAxis(juce::Graphics& g, bool vertical);
    void paintOverlayLayer(juce::Graphics& g);
    void paintInsetShadow(juce::Graphics& g);
    void paintBoundaryFade(juce::Graphics& g);
    void buildPathFromPoints(juce::Path& path, const std::vector<float>& values) const;
    void rebuildTablePath();
    void drawCurve(juce::Graphics& g, const juce::Path& path, bool lane);
    void drawCached(juce::Graphics& g, ImageCache& cache, bool rebuildOnScale,
                    const std::function<void(juce::Graphics&)>& draw);
    void setupAnchorCallbacks();

    std::function<double()> clock;
    std::vector<float> tableScratch;
};
} // namespace ui_core
