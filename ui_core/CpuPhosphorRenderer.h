#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace ui_core
{
// Full: trace, accumulate and blur run each frame. Reduced: the glow only decays and composites.
enum class GlowQuality
{
    Full = 0,
    Reduced = 1
};

// Where the glow's paint time goes: per phase, the milliseconds summed over `frames` frames.
struct GlowPhaseProfile
{
    static constexpr int kPhases = 8;
    // The frames of one window: at its end the sink (when set) gets it and it starts anew.
    static constexpr int kWindowFrames = 120;

    std::array<const char*, kPhases> names { "decay",
                                             "trace render",
                                             "accumulate",
                                             "stackblur (phosphor)",
                                             "composite phosphor",
                                             "stackblur (tail)",
                                             "composite tail",
                                             "inner bloom (12-pass)" };
    std::array<double, kPhases> totalsMs {};
    int frames = 0;

    // The breakdown as a table: the mean per frame and the share of each phase.
    juce::String format() const;
};

// The phosphor glow of one curve, drawn in software at half resolution: each frame the held
// glow fades, the current curve is added, the sum is blurred and composited under the curve.
// Message thread only.
class CpuPhosphorRenderer
{
public:
    // Draws the glow of `path` (target coordinates) for one frame. Tracing is skipped once the
    // clock has passed `deadline` (ms) or at the Reduced tier; decay and composite always run.
    void submit(juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> plotArea, double deadline,
                GlowQuality quality);

    // Drops the held glow: the next frame starts from a fresh buffer seeded with the curve.
    void clear();

    // The millisecond clock of the deadline check and the phase profile, shared by every
    // renderer (the profile is process-wide); the high-resolution counter when empty.
    static void setClock(std::function<double()> nowMs);
    static double now();
    // Clears the phase totals and the frame counter of the profile.
    static void resetProfile();
    // The profile of the frames since the last window ended (or the last reset).
    static const GlowPhaseProfile& getProfile();
    // Gets each full window of the profile (benchmarks print it); none by default, and
    // nothing is ever printed by the renderer itself. Message thread.
    static void setProfileSink(std::function<void(const GlowPhaseProfile&)> sink);

    juce::Colour colour { 0xFFFFFFFF };
    float width = 1.0f;
    float intensity = 0.0f;
    float radius = 0.0f;
    float radiusScale = 1.0f;
    float opacity = 1.0f;

    juce::Image glowBuffer;
    juce::Image compositeBuffer;
    juce::Rectangle<float> bufferArea;
    int decayFrames = 0;

private:
    // Per row of the glow buffer, the columns outside which it is 0, and the columns (in glow
    // pixels) of the composite that may be lit: each frame's work and drawing stay inside them.
    std::vector<juce::Range<int>> litColumns, composedColumns;
};

// Draws the parts (in image pixels) of an image placed at `origin`, each as a blit of its own:
// the pixels that drawing the whole image gives, when the image is transparent outside the parts
// and target pixels meet image pixels one to one (a physical pixel scale of 1).
void drawImageParts(juce::Graphics& g, const juce::Image& image, juce::Point<int> origin,
                    const juce::RectangleList<int>& parts);

// Byte operations of the glow, over all four channels of every pixel. Empty images are left alone.
namespace glow_ops
{
// Every byte times 198/256.
void decay(juce::Image& image);
// t = min (255, t + (gain * s) >> 8) with s the byte at the same place in `source`.
void accumulateAddScalar(juce::Image& target, const juce::Image& source, int gain);
// Stack blur in place (horizontal, then vertical pass; edge pixels repeat); radius 1..15.
void stackBlurScalar(juce::Image& image, int radius);
// The accumulate gain for a glow strength: 100 .. 150.
int accumulateGain(float intensity, float opacity);
// The blur radius of a glow intensity.
int blurRadius(float intensity);
} // namespace glow_ops
} // namespace ui_core
