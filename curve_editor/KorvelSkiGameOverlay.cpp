/*
 * A small physics game runs on the plotted curve, in coordinates from 0 to 1 on both axes.
 * startGame resets the run and starts the timer; each tick then moves the skier one fixed step,
 * either through the air or along the curve, and paint draws the result. A run that reaches the
 * left end, falls too low or lasts too long goes to Finishing, holds its last position for half a
 * second and stops through stopGame. Position, velocity and tilt carry over from tick to tick, so
 * the order of the updates matters.
 */
#include "curve_editor/KorvelSkiGameOverlay.h"

#include "dsp/VisualizerUpdateDispatcher.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/WaveformVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace transfer_function_editor
{
namespace
{
// A fixed step: a late timer slows the game down but does not lengthen a step, so the motion is
// the same on every machine.
constexpr double kDt = KorvelSkiGameOverlay::kTickSeconds;
// The slope is measured over this step to the left.
constexpr double kSlopeStep = 0.001;
// Two thresholds keep the pose from flickering: at a speed of 0.2 the skier keeps whichever pose
// it had.
constexpr double kFastFrom = 0.27, kSlowBelow = 0.18;
// Below this the skier is pushed on, harder uphill.
constexpr double kCruiseSpeed = 0.23;
// Applies on the slope only; in flight the drag alone limits the speed.
constexpr double kMaxSpeed = 1.5;
constexpr double kFrameSeconds = 0.75;
constexpr float kSpriteBox = 64.0f;
// Times are sums of ticks: 15 ticks make half a second although their sum falls short of it.
constexpr double kTickSlack = 1.0e-9;

// 24 x 24 drawings in two colours (black and white are recoloured from the theme): an upright
// skier for slow runs and a tucked one for fast runs, two frames each, facing right. The skier
// is white, the theme's light colour, so that it shows on the dark plot; its details are black.
const char* const kSlowA = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 6.35 6.35">
<circle cx="3.3" cy="1.05" r="0.55" fill="#ffffff"/>
<circle cx="3.5" cy="0.95" r="0.14" fill="#000000"/>
<path d="M3.0 1.7 L3.7 1.7 L3.9 3.4 L3.5 3.4 L3.4 4.6 L3.9 5.5 L3.5 5.6 L2.9 4.6 L2.8 3.4 Z" fill="#ffffff"/>
<path d="M3.05 2.0 L2.1 3.3 L2.3 3.45 L3.2 2.4 Z" fill="#ffffff"/>
<path d="M2.2 3.3 L1.7 5.7" stroke="#ffffff" stroke-width="0.14" fill="none"/>
<path d="M3.1 2.0 L3.65 2.0 L3.7 2.45 L3.1 2.45 Z" fill="#000000"/>
<path d="M0.7 5.75 L5.6 5.75 Q5.95 5.75 6.0 5.45" stroke="#ffffff" stroke-width="0.2" fill="none" stroke-linecap="round"/>
</svg>)";
const char* const kSlowB = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 6.35 6.35">
<circle cx="3.3" cy="1.1" r="0.55" fill="#ffffff"/>
<circle cx="3.5" cy="1.0" r="0.14" fill="#000000"/>
<path d="M3.0 1.75 L3.7 1.75 L3.9 3.4 L3.5 3.4 L3.6 4.6 L3.3 5.6 L2.9 5.5 L3.1 4.6 L2.8 3.4 Z" fill="#ffffff"/>
<path d="M3.6 2.0 L4.5 3.2 L4.3 3.35 L3.45 2.4 Z" fill="#ffffff"/>
<path d="M4.4 3.2 L4.9 5.7" stroke="#ffffff" stroke-width="0.14" fill="none"/>
<path d="M3.1 2.05 L3.65 2.05 L3.7 2.5 L3.1 2.5 Z" fill="#000000"/>
<path d="M0.7 5.75 L5.6 5.75 Q5.95 5.75 6.0 5.45" stroke="#ffffff" stroke-width="0.2" fill="none" stroke-linecap="round"/>
</svg>)";
const char* const kFastA = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 6.35 6.35">
<circle cx="4.0" cy="2.6" r="0.55" fill="#ffffff"/>
<circle cx="4.2" cy="2.5" r="0.14" fill="#000000"/>
<path d="M3.6 3.0 L2.0 3.4 L2.2 4.3 L2.9 4.5 L2.7 5.6 L3.2 5.6 L3.5 4.3 L3.0 3.9 L3.8 3.6 Z" fill="#ffffff"/>
<path d="M3.5 3.5 L4.6 4.0 L1.2 3.9" stroke="#ffffff" stroke-width="0.14" fill="none"/>
<path d="M2.4 3.45 L3.0 3.3 L3.05 3.65 L2.5 3.8 Z" fill="#000000"/>
<path d="M0.5 5.75 L5.6 5.75 Q5.95 5.75 6.0 5.45" stroke="#ffffff" stroke-width="0.2" fill="none" stroke-linecap="round"/>
<path d="M0.3 3.0 L1.2 3.0 M0.1 3.6 L0.9 3.6" stroke="#ffffff" stroke-width="0.12" fill="none"/>
</svg>)";
const char* const kFastB = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 6.35 6.35">
<circle cx="4.0" cy="2.65" r="0.55" fill="#ffffff"/>
<circle cx="4.2" cy="2.55" r="0.14" fill="#000000"/>
<path d="M3.6 3.05 L2.0 3.45 L2.2 4.35 L2.9 4.55 L2.9 5.6 L3.4 5.6 L3.5 4.35 L3.0 3.95 L3.8 3.65 Z" fill="#ffffff"/>
<path d="M3.5 3.55 L4.6 4.05 L1.2 3.95" stroke="#ffffff" stroke-width="0.14" fill="none"/>
<path d="M2.4 3.5 L3.0 3.35 L3.05 3.7 L2.5 3.85 Z" fill="#000000"/>
<path d="M0.5 5.75 L5.6 5.75 Q5.95 5.75 6.0 5.45" stroke="#ffffff" stroke-width="0.2" fill="none" stroke-linecap="round"/>
<path d="M0.5 3.3 L1.3 3.3 M0.2 4.0 L1.0 4.0" stroke="#ffffff" stroke-width="0.12" fill="none"/>
</svg>)";
} // namespace

KorvelSkiGameOverlay::KorvelSkiGameOverlay(const dsp_core::VisualizerUpdateDispatcher* owner,
                                           const ui_core::WaveformVisualizer* plot)
    : tableOwner(owner), visualiser(plot)
{
    setVisible(false);
    setInterceptsMouseClicks(false, false);
}

KorvelSkiGameOverlay::~KorvelSkiGameOverlay()
{
    stopGame();
}

double KorvelSkiGameOverlay::queryCurveAt(double x) const
{
    x = std::clamp(x, 0.0, 1.0);
    // The table is fetched anew on every call, so the skier follows a curve that changes during
    // the run.
    const auto* table = tableOwner != nullptr ? tableOwner->getTableCopy() : nullptr;
    if (table == nullptr)
        return x;
    constexpr int last = dsp_core::LUTBuffer::kTableSize - 1;
    const double c = x * last;
    const int i = std::clamp((int) std::floor(c), 0, last);
    const int j = std::clamp((int) std::ceil(c), 0, last);
    // The weight of the right-hand entry: at 0.25 the result is a quarter of it and three quarters
    // of the left one. On an exact entry both indices agree and the weight is 0.
    const double f = c - i;
    const double v = (*table)[(size_t) j] * f + (*table)[(size_t) i] * (1.0 - f);
    return (v + 1.0) * 0.5;
}

void KorvelSkiGameOverlay::startGame()
{
    state = State::OnSlope;
    position = { 1.0, queryCurveAt(1.0) };
    velocity = {};
    speed = 0.0;
    // With onGround false the first tick takes the landing branch, so the starting speed comes
    // from the velocity and not from a previous slide.
    onGround = fastPose = frameFlag = false;
    frameTimer = elapsed = finishTimer = 0.0;
    // The skier leans by half the angle of the slope: a slope of 1 is 45 degrees and tilts it by
    // 22.5.
    tilt = std::atan2((queryCurveAt(1.0) - queryCurveAt(1.0 - kSlopeStep)) / kSlopeStep, 1.0) * 0.5;
    setVisible(true);
    // Over the editor while it runs: nothing below can be clicked.
    setInterceptsMouseClicks(true, true);
    startTimer(kTickMs);
    repaint();
}

void KorvelSkiGameOverlay::stopGame()
{
    stopTimer();
    state = State::Idle;
    setVisible(false);
    setInterceptsMouseClicks(false, false);
}

void KorvelSkiGameOverlay::tick()
{
    switch (state)
    {
        case State::Idle: stopTimer(); break;
        case State::Finishing:
            finishTimer += kDt;
            if (finishTimer >= kFinishSeconds - kTickSlack)
                stopGame();
            break;
        case State::OnSlope:
        case State::Airborne:
            step();
            // The test looks one tick ahead, so the drawing changes on the 23rd tick (23/30 is
            // about 0.77 s), not on the 22nd (about 0.73 s).
            if (frameTimer + kDt >= kFrameSeconds)
            {
                frameTimer = 0.0;
                frameFlag = ! frameFlag;
            }
            else
                frameTimer += kDt;
            elapsed += kDt;
            if (elapsed >= kMaxPlaySeconds - kTickSlack)
                state = State::Finishing;
            break;
    }
    repaint();
}

void KorvelSkiGameOverlay::updatePose(double u)
{
    if (u >= kFastFrom)
        fastPose = true;
    else if (u < kSlowBelow)
        fastPose = false;
}

// Each tick first tries free flight from the current velocity. If that ends on or above the curve
// the skier is airborne; if it ends below, the skier is put on the curve and its speed is worked
// out along the slope. This one test handles sliding, leaving a crest and landing.
void KorvelSkiGameOverlay::step()
{
    // Free flight with drag, the horizontal stronger.
    const juce::Point<double> a { -2.5 * velocity.x * std::abs(velocity.x),
                                  -0.5 * velocity.y * std::abs(velocity.y) - kGravity };
    // The position uses the velocity already updated. Even from rest, gravity then pulls the trial
    // point below a flat curve, which keeps the skier on the ground.
    auto v = velocity + a * kDt;
    const auto p = position + v * kDt;
    const double h = queryCurveAt(p.x);

    // A positive slope means downhill, since the skier moves left. Within one step of the left end
    // the slope is taken as 0, as there is no curve further left to measure.
    const double s = p.x - kSlopeStep < 0.0 ? 0.0 : (h - queryCurveAt(p.x - kSlopeStep)) / kSlopeStep;
    const double norm = std::sqrt(1.0 + s * s);
    // The skier always travels toward x 0.
    const juce::Point<double> d { -1.0 / norm, -s / norm };
    // The unit normal, pointing up from the surface. For s 0.75 norm is 1.25, the direction of
    // travel is (-0.8, -0.6) and the normal is (-0.6, 0.8).
    const juce::Point<double> n { -s / norm, 1.0 / norm };
    const double targetTilt = std::atan2(s, 1.0) * 0.5;

    double height = h;
    if (h <= p.y)
    {
        state = State::Airborne;
        position = p;
        velocity = v;
        speed = std::hypot(v.x, v.y);
        updatePose(speed);
        // Close to the ground the skier already turns toward the slope below, closing 8/30 of the
        // gap each tick; higher up it keeps its tilt.
        if (p.y - h <= 0.08)
            tilt += (targetTilt - tilt) * 8.0 * kDt;
        onGround = false;
        height = p.y;
    }
    else
    {
        state = State::OnSlope;
        position = { p.x, h };
        double u = speed;
        if (! onGround)
        {
            // Landing: what points into the surface is lost.
            const double into = n.x * v.x + n.y * v.y;
            if (into < 0.0)
                v -= n * into;
            // Only the part of the flight velocity along the slope survives: landing on the flat
            // at (-0.5, -0.5) gives a speed of 0.5.
            u = std::abs(v.x * d.x + v.y * d.y);
        }
        const double w = kGravity * s / norm;
        // Gravity along the slope against linear drag. For s 0.75 w is 0.36, which balances at
        // 1.44; steeper slopes can reach the cap of 1.5.
        double next = u + (w - 0.25 * u) * kDt;
        // Keeps the skier from stalling on a climb. For s -0.75 from rest, gravity gives -0.012
        // and the push adds 0.242 * 3.38 / 30, about 0.027, so it still moves on at about 0.015.
        if (next < kCruiseSpeed)
            next += (kCruiseSpeed - next) * (w < 0.0 ? 0.5 - 8.0 * w : 0.5) * kDt;
        next = std::clamp(next, 0.0, kMaxSpeed);
        speed = next;
        // Pointing the velocity along the slope lets the next trial flight overshoot where the
        // curve drops away, which is how a crest throws the skier off.
        velocity = d * next;
        updatePose(next);
        tilt += (targetTilt - tilt) * 8.0 * kDt;
        onGround = true;
    }

    if (p.x <= 0.0 || height < -0.5 || p.x < -0.5)
        state = State::Finishing;
}

juce::Point<float> KorvelSkiGameOverlay::skierPoint() const
{
    if (visualiser == nullptr)
        return {};
    // The plot answers in its own pixels; getLocalPoint turns them into the overlay's.
    return getLocalPoint(visualiser, visualiser->normalizedToScreen(position));
}

void KorvelSkiGameOverlay::paint(juce::Graphics& g)
{
    if (state == State::Idle)
        return;
    const char* svg = fastPose ? (frameFlag ? kFastB : kFastA) : (frameFlag ? kSlowB : kSlowA);
    auto sprite = juce::Drawable::createFromImageData(svg, std::strlen(svg));
    if (sprite == nullptr)
        return;
    const auto& colours = DesignTokens::Theme::korvel();
    sprite->replaceColour(juce::Colour(0xFF000000), colours.dark);
    sprite->replaceColour(juce::Colour(0xFFFFFFFF), colours.light);

    const auto at = skierPoint();
    const juce::Graphics::ScopedSaveState saved(g);
    // The drawings face right and the skier moves left, so they are mirrored about the skier's
    // point. Mirroring after the rotation also reverses its sense, which makes a positive tilt
    // follow a curve that rises to the right; swapping the two would lean the skier the wrong way.
    g.addTransform(juce::AffineTransform::rotation((float) tilt, at.x, at.y)
                       .followedBy(juce::AffineTransform::scale(-1.0f, 1.0f, at.x, at.y)));
    // The box is centred on the point and stands on it, so the rotation pivots at the feet.
    sprite->drawWithin(g, { at.x - kSpriteBox * 0.5f, at.y - kSpriteBox, kSpriteBox, kSpriteBox },
                       juce::RectanglePlacement::centred, 1.0f);
}
} // namespace transfer_function_editor
