#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace dsp_core
{
class VisualizerUpdateDispatcher;
}

namespace ui_core
{
class WaveformVisualizer;
}

namespace transfer_function_editor
{
// A hidden toy: while the logo is held down a small skier slides from the right end of the
// mixed curve to the left, following its slope under gravity, leaving it over crests and
// landing again, drawn over the curve plot. It covers the editor window and reads the table
// the plot draws. The editor window starts and stops it; it runs by ticks of 1/30 s.
class KorvelSkiGameOverlay : public juce::Component, public juce::Timer
{
public:
    enum class State : std::uint8_t
    {
        Idle = 0,
        OnSlope = 2,
        Airborne = 3,
        Finishing = 4
    };

    static constexpr int kTickMs = 33;
    static constexpr double kTickSeconds = 1.0 / 30.0;
    static constexpr double kGravity = 0.6;
    static constexpr double kMaxPlaySeconds = 100.0;
    static constexpr double kFinishSeconds = 0.5;

    // Both may be null: without a table the curve is the identity, without a plot the skier
    // is drawn at the overlay's origin.
    KorvelSkiGameOverlay(const dsp_core::VisualizerUpdateDispatcher* tableOwner,
                         const ui_core::WaveformVisualizer* visualiser);
    ~KorvelSkiGameOverlay() override;

    // A new run from the curve's right end: shown, taking the clicks, ticking.
    void startGame();
    // Back to Idle at once from any state: hidden and transparent to the mouse again.
    void stopGame();
    // One tick of the game; the timer's every 33 ms.
    void tick();
    void timerCallback() override { tick(); }

    // The curve's height at x, both in [0, 1] (the table's -1..1 mapped to 0..1).
    double queryCurveAt(double x) const;

    void paint(juce::Graphics& g) override;

    State getState() const noexcept { return state; }
    bool isIdle() const noexcept { return state == State::Idle; }
    juce::Point<double> getPosition() const noexcept { return position; }
    juce::Point<double> getVelocity() const noexcept { return velocity; }
    double getSpeed() const noexcept { return speed; }
    double getTilt() const noexcept { return tilt; }
    double getElapsed() const noexcept { return elapsed; }
    bool isFastPose() const noexcept { return fastPose; }
    bool isOnGround() const noexcept { return onGround; }
    // Where the skier stands in the overlay's pixels.
    juce::Point<float> skierPoint() const;

private:
    void step();
    void updatePose(double u);

    const dsp_core::VisualizerUpdateDispatcher* tableOwner = nullptr;
    const ui_core::WaveformVisualizer* visualiser = nullptr;

    State state = State::Idle;
    juce::Point<double> position, velocity;
    double speed = 0.0;
    bool onGround = false;
    bool fastPose = false;
    bool frameFlag = false;
    double frameTimer = 0.0;
    double tilt = 0.0;
    double elapsed = 0.0;
    double finishTimer = 0.0;

    JUCE_DECLARE_NON_COPYABLE(KorvelSkiGameOverlay)
};
} // namespace transfer_function_editor
