/*
 * Draws a waveform as layers: cached background and grids, an optional lane curve, the main curve
 * with optional glow, a cached overlay, then hover and selection marks. Values are normalised to
 * 0..1 and pass through normalizedToScreen(), so plotArea must be current before a path is built.
 * Changes do not paint directly: they mark caches stale and call requestPaint(), and a
 * display-refresh callback turns the pending request into a throttled repaint. paint() then
 * rebuilds what is stale, hands the glow renderers a deadline and a quality tier, and feeds its
 * own duration back to the governor that picks the tier.
 */
#include "ui_core/WaveformVisualizer.h"

#include "ui_core/SplineAnchor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace ui_core
{
namespace
{
// Loaded into both glow counters when the look or the data changes; paint() keeps asking for
// frames while either counter is above zero.
constexpr int kDecayFramesAfterChange = 30;
// Milliseconds from the start of paint() to the deadline handed to the glow renderers.
constexpr double kPaintBudgetMs = 10.0;
// Bounds the list when the spacing is tiny: a spacing of 0.002 would otherwise give several
// hundred lines per axis.
constexpr int kMaxSnapLines = 100;

// Equality of styles rests on this tuple: setStyle() returns early when two tuples match, so a
// field added to the style but not listed here could change without any effect.
auto styleFields(const WaveformVisualizerStyle& s)
{
    auto c = [](juce::Colour colour) { return colour.getARGB(); };
    return std::make_tuple(
        c(s.backgroundColour), c(s.curveColour), s.curveWidth, s.glowEnabled, s.glowIntensity, s.glowRadiusScale,
        s.glowRadius, s.reservedGlowValue1, s.reservedGlowValue2, c(s.hotCoreColour), s.hotCoreWidth,
        c(s.laneCurveColour), c(s.laneHotCoreColour), s.laneCurveWidth, s.laneCurveAlpha, s.reservedFlag,
        c(s.levelHighlightColour), c(s.gridColour), s.gridThickness, s.gridVisible, s.gridDivisions,
        c(s.crosshairColour), s.crosshairThickness, s.crosshairVisible, s.paddingLeft, s.paddingRight, s.paddingTop,
        s.paddingBottom, c(s.anchorFillColour), c(s.anchorOutlineColour), s.anchorRadius, s.anchorOutlineThickness,
        c(s.reservedAnchorColour), s.reservedAnchorValue, s.anchorHitRadius, c(s.anchorHaloColour), s.anchorHaloAlpha,
        s.anchorHaloSelectedAlpha, s.anchorHaloRadius, c(s.anchorAccentColour), s.snapGridVisible, c(s.snapMinorColour),
        s.snapMinorAlpha, s.snapMinorWidth, s.snapMajorEvery, c(s.snapMajorColour), s.snapMajorAlpha, s.snapMajorWidth,
        c(s.snapCentreColour), s.snapCentreAlpha, s.snapCentreWidth, c(s.snapBorderColour), s.snapBorderAlpha,
        s.snapBorderThickness, c(s.selectionFillColour), c(s.selectionOutlineColour), s.cornerRadius,
        s.boundaryFadeVisible, c(s.boundaryFadeColour), s.insetShadowVisible, s.insetShadowDepth, s.insetShadowAlpha,
        s.xScale, s.yScale);
}

// Same rule as styleFields(): setStyle() skips a dot whose tuple matches, so an unlisted field
// would not reach the existing dots.
auto anchorFields(const AnchorStyle& s)
{
    auto c = [](juce::Colour colour) { return colour.getARGB(); };
    return std::make_tuple(c(s.fillColour), c(s.outlineColour), s.radius, s.outlineThickness, c(s.reservedColour),
                           s.reservedValue, s.hitRadius, c(s.haloColour), s.haloAlpha, s.haloSelectedAlpha,
                           s.haloRadius, c(s.accentColour));
}

juce::PathStrokeType curveStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Floored at 1, so a cache is not rendered below logical size. On a target scaled to 0.5 the cache
// is made at 1.0 and drawCached() takes its resampling path.
float pixelScaleOf(juce::Graphics& g)
{
    return std::max(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

// Splits a cache image into the parts to draw. An opaque pixel blended is a copy, so the opaque
// runs are drawn from a copy without alpha (a cheaper copy per pixel); a transparent pixel
// blended changes nothing, so of the rest only bands around the pixels that are not
// transparent are drawn, and an opaque pixel drawn twice is the same.
void splitCacheImage(WaveformVisualizer::ImageCache& cache)
{
    // Row bands are 16 high, a gap of 32 unused columns splits a band, and an opaque run under 64
    // pixels is left to the blended pieces.
    constexpr int kBandRows = 16, kMergeGap = 32, kShortestRun = 64;
    cache.opaqueCopy = {};
    cache.opaqueParts.clear();
    cache.otherParts.clear();
    // Only a 1:1 cache is split, matching the test in drawCached(); for other scales the lists
    // stay empty and the whole image is drawn through a transform.
    if (! cache.image.isValid() || cache.scale != 1.0f)
        return;
    // The byte offsets below assume four bytes per pixel, so the image must be ARGB, as
    // drawCached() creates it.
    const juce::Image::BitmapData data(cache.image, juce::Image::BitmapData::readOnly);
    const int w = data.width, h = data.height;
    auto isOpaque = [&](const std::uint8_t* row, int x) {
        return row[(size_t) x * 4 + juce::PixelARGB::indexA] == 255;
    };
    auto isClear = [&](const std::uint8_t* row, int x) {
        std::uint32_t v;
        // Copies the four bytes instead of casting the row pointer, which avoids alignment and
        // aliasing trouble. Zero means that alpha and all colour channels are zero.
        std::memcpy(&v, row + (size_t) x * 4, 4);
        return v == 0;
    };

    // Per row, the first opaque run long enough to be worth its own draw; rows with the same run
    // make one rectangle.
    std::vector<juce::Range<int>> runs((size_t) h);
    // Looks at the first run only: a row with 10 opaque pixels, a gap and then 200 opaque ones
    // gets an empty range, and its pixels are picked up by the bands further down.
    for (int y = 0; y < h; ++y)
    {
        const auto* row = data.getLinePointer(y);
        int start = 0;
        while (start < w && ! isOpaque(row, start))
            ++start;
        int end = start;
        while (end < w && isOpaque(row, end))
            ++end;
        runs[(size_t) y] = end - start >= kShortestRun ? juce::Range<int>(start, end) : juce::Range<int>();
    }
    // Groups neighbouring rows with an equal range. If rows 4 to 9 all hold 8..200, one rectangle
    // at x 8, y 4 with width 192 and height 6 results; a group of empty ranges adds nothing.
    for (int y = 0; y < h;)
    {
        int next = y + 1;
        while (next < h && runs[(size_t) next] == runs[(size_t) y])
            ++next;
        if (! runs[(size_t) y].isEmpty())
            cache.opaqueParts.addWithoutMerging(
                { runs[(size_t) y].getStart(), y, runs[(size_t) y].getLength(), next - y });
        y = next;
    }
    if (! cache.opaqueParts.isEmpty())
    {
        // Not cleared on creation, so pixels outside opaqueParts are undefined and must not be
        // drawn from this copy.
        cache.opaqueCopy = juce::Image(juce::Image::RGB, w, h, false);
        juce::Image::BitmapData copy(cache.opaqueCopy, juce::Image::BitmapData::writeOnly);
        for (const auto& r : cache.opaqueParts)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    ((juce::PixelRGB*) copy.getPixelPointer(x, y))
                        ->set(*(const juce::PixelARGB*) data.getPixelPointer(x, y));
    }

    // The pixels outside the runs that are not transparent, by bands of rows; a band's piece
    // that continues one of the band above with the same columns extends it.
    std::vector<juce::Rectangle<int>> pieces;
    // One flag per column, reset for each band: set when any row of the band has a visible pixel
    // there outside that row's run.
    std::vector<std::uint8_t> used((size_t) w);
    for (int y0 = 0; y0 < h; y0 += kBandRows)
    {
        const int y1 = std::min(h, y0 + kBandRows);
        std::fill(used.begin(), used.end(), (std::uint8_t) 0);
        for (int y = y0; y < y1; ++y)
        {
            const auto* row = data.getLinePointer(y);
            for (int x = 0; x < w; ++x)
                if (! runs[(size_t) y].contains(x) && ! isClear(row, x))
                    used[(size_t) x] = 1;
        }
        for (int x = 0; x < w;)
        {
            if (! used[(size_t) x])
            {
                ++x;
                continue;
            }
            int end = x + 1, gap = 0;
            // Bridges up to 31 unused columns to keep the number of draws low. With columns 10, 30
            // and 100 used, the 19 unused columns after 10 are bridged, giving 10..31; the 32nd
            // unused column after 30 ends the piece, and 100 starts a new one.
            for (int i = end; i < w && gap < kMergeGap; ++i)
            {
                if (used[(size_t) i])
                    end = i + 1, gap = 0;
                else
                    ++gap;
            }
            const juce::Rectangle<int> piece(x, y0, end - x, y1 - y0);
            // Only a piece ending exactly where this band starts can match, so pieces of the same
            // band are not confused with each other. A tall column of equal bands ends up as one
            // rectangle.
            const auto above = std::find_if(pieces.begin(), pieces.end(), [&piece](const auto& r) {
                return r.getBottom() == piece.getY() && r.getX() == piece.getX() && r.getWidth() == piece.getWidth();
            });
            if (above != pieces.end())
                above->setBottom(piece.getBottom());
            else
                pieces.push_back(piece);
            x = end;
        }
    }
    for (const auto& piece : pieces)
        cache.otherParts.addWithoutMerging(piece);
}
} // namespace

// Shared by all instances: paint() stores the tier here on each change, and the constructor starts
// from it, so a new visualiser need not go through the slow frames again.
GlowQuality WaveformVisualizer::lastKnownGoodTier_ = GlowQuality::Full;

bool WaveformVisualizerStyle::operator==(const WaveformVisualizerStyle& other) const
{
    return styleFields(*this) == styleFields(other);
}

// The values are matched by position, so swapping two of the same type would still compile but mix
// them up.
AnchorStyle AnchorStyle::from(const WaveformVisualizerStyle& s)
{
    return { s.anchorFillColour,     s.anchorOutlineColour,     s.anchorRadius,     s.anchorOutlineThickness,
             s.reservedAnchorColour, s.reservedAnchorValue,     s.anchorHitRadius,  s.anchorHaloColour,
             s.anchorHaloAlpha,      s.anchorHaloSelectedAlpha, s.anchorHaloRadius, s.anchorAccentColour };
}

bool AnchorStyle::operator==(const AnchorStyle& other) const
{
    return anchorFields(*this) == anchorFields(other);
}

// A request that comes too early is kept, not dropped: pending is cleared only when a repaint is
// granted, so a later refresh serves it. Several requests within one interval collapse into one
// repaint.
bool RepaintThrottle::tick(double nowMs) noexcept
{
    if (! pending || nowMs - lastRepaintMs < kMinIntervalMs)
        return false;
    pending = false;
    lastRepaintMs = nowMs;
    return true;
}

// Chooses the glow quality from a running average of paint times and returns true only when it
// changes. The thresholds differ, 6.0 ms to step down and 3.5 ms to step up, so an average between
// them keeps the current tier instead of flickering.
bool GlowTierGovernor::frame(double paintMs) noexcept
{
    // Paints of 100 ms or more are treated as stalls and left out of the average, though the frame
    // is still counted below against the old average. Example: an average of 5.0 and a 12 ms paint
    // give 4.0 + 2.4 = 6.4, which counts as slow.
    if (paintMs < 100.0)
        averageMs = 0.8 * averageMs + 0.2 * paintMs;

    const auto before = quality;
    if (quality == GlowQuality::Full)
    {
        if (averageMs > 6.0)
        {
            fastFrames = 0;
            // The fifth slow frame in a row steps down; a single frame at or under the limit
            // resets the count.
            if (++slowFrames > 4)
                quality = GlowQuality::Reduced;
        }
        else
        {
            slowFrames = 0;
        }
    }
    else
    {
        if (averageMs < 3.5)
        {
            slowFrames = 0;
            // Stepping up takes 120 fast frames in a row, far more than stepping down, so quality
            // returns only after a long calm stretch.
            if (++fastFrames > 119)
                quality = GlowQuality::Full;
        }
        else
        {
            fastFrames = 0;
        }
    }
    if (quality == before)
        return false;
    // Both counts restart, so the new tier has to earn its own streak before the next change.
    slowFrames = fastFrames = 0;
    return true;
}

WaveformVisualizer::WaveformVisualizer()
{
    tier.quality = lastKnownGoodTier_;
    updatePlotBounds();
}

WaveformVisualizer::~WaveformVisualizer()
{
    // The attachment first, so no refresh callback reaches a half-destroyed visualiser.
    vblank.reset();
    // Emptied before the overlay goes: a callback raised during its teardown then finds no index
    // for the dot and forwards nothing.
    anchorIndices.clear();
    anchorOverlay.reset();
}

// An injected clock replaces the system one when set. Throttle, deadline and governor all work in
// milliseconds, so it must return them too.
double WaveformVisualizer::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

// Spreads out values near the centre, symmetrically around 0.5, while 0, 0.5 and 1 stay put. For
// 0.6, d is 0.1, the logarithms give log 4 / log 16 = 0.5, and the result is 0.5 + 0.25 = 0.75.
double WaveformVisualizer::applyDisplayScale(double a, DisplayScale scale)
{
    if (scale != DisplayScale::Log)
        return a;
    const double d = a - 0.5;
    const double sign = d >= 0.0 ? 1.0 : -1.0;
    return 0.5 + sign * 0.5 * std::log(1.0 + 15.0 * 2.0 * std::abs(d)) / std::log(16.0);
}

// Exact inverse of applyDisplayScale(), so the constants 15 and 16 must change in both. For 0.75,
// 16 to the power 0.5 is 4, (4 - 1) / 15 is 0.2, and the result is 0.5 + 0.1 = 0.6.
double WaveformVisualizer::inverseDisplayScale(double a, DisplayScale scale)
{
    if (scale != DisplayScale::Log)
        return a;
    const double d = a - 0.5;
    const double sign = d >= 0.0 ? 1.0 : -1.0;
    return 0.5 + sign * 0.5 * (std::pow(16.0, 2.0 * std::abs(d)) - 1.0) / 15.0;
}

// Lists the lines strictly inside 0..1 and classes them by their distance from the centre. With
// spacing 0.125 and majorEvery 2, k starts at -4: 0.125 is minor (k = -3), 0.25 major (k = -2),
// 0.5 centre and 0.75 major (k = 2).
std::vector<WaveformVisualizer::SnapLine> WaveformVisualizer::snapLines(double spacing, int majorEvery)
{
    std::vector<SnapLine> lines;
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // spacing.
    if (! (spacing > 0.0))
        return lines;
    // Counting from the centre line keeps the major lines symmetric when the spacing divides 0.5
    // evenly.
    long k = -std::lround(0.5 / spacing);
    for (long step = 0;; ++step, ++k)
    {
        // Positions from a multiple, not a running sum, so small spacings do not drift.
        const double p = (double) step * spacing;
        if (p > 1.0 || (int) lines.size() >= kMaxSnapLines)
            break;
        // Lines on the two edges are dropped, with a tolerance for rounding in the product.
        if (p < 0.0 || std::abs(p) < 0.001 || std::abs(p - 1.0) < 0.001)
            continue;
        auto kind = SnapKind::Minor;
        // Centre is tested first and by position. With spacing 0.3 the line at 0.6 has k = 0 but
        // is not at 0.5, and the k != 0 test below leaves it minor. A majorEvery below 1 gives no
        // major lines and avoids a modulo by zero.
        if (std::abs(p - 0.5) < 0.001)
            kind = SnapKind::Centre;
        else if (majorEvery >= 1 && k != 0 && std::abs(k) % majorEvery == 0)
            kind = SnapKind::Major;
        lines.push_back({ p, kind });
    }
    return lines;
}

// Linear interpolation from size samples to points values, with both end samples hit exactly;
// -1..1 becomes 0..1. For size 3 and points 5, j = 1 lands at position 0.5, halfway between
// table[0] and table[1]. A null table, or fewer than two samples or points, leaves out empty.
void WaveformVisualizer::resampleTable(const double* table, int size, int points, std::vector<float>& out)
{
    out.clear();
    if (table == nullptr || size < 2 || points < 2)
        return;
    out.resize((size_t) points);
    for (int j = 0; j < points; ++j)
    {
        const double pos = (double) (size - 1) * j / (points - 1);
        const int i = (int) pos;
        const double f = pos - i;
        // At the last point i is size - 1, so the neighbour index is held there to stay inside the
        // table; its weight is then zero.
        const double v = (1.0 - f) * table[i] + f * table[std::min(i + 1, size - 1)];
        out[(size_t) j] = (float) ((v + 1.0) / 2.0);
    }
}

void WaveformVisualizer::requestPaint()
{
    throttle.request();
    // The refresh callback is attached on the first request and kept until destruction, so a
    // visualiser that has not asked for a paint costs nothing per display frame.
    if (vblank == nullptr)
        vblank = std::make_unique<juce::VBlankAttachment>(this, [this] { handleDisplayRefresh(); });
}

void WaveformVisualizer::handleDisplayRefresh()
{
    // Every frame of the display: without a request nothing is read, not even the clock.
    if (throttle.isPending() && throttle.tick(now()))
        repaint();
}

// Only marks the images stale; drawCached() rebuilds each one when it is next drawn.
void WaveformVisualizer::invalidateCaches()
{
    backgroundCache.valid = curveCache.valid = overlayCache.valid = false;
}

void WaveformVisualizer::setStyle(const WaveformVisualizerStyle& newStyle)
{
    // An equal style must stop here, or it would drop the caches and call onChange for nothing.
    if (newStyle == style)
        return;
    const bool scalesChanged = newStyle.xScale != style.xScale || newStyle.yScale != style.yScale;
    // The held glow is light of the old look: a new colour or glow starts from a fresh buffer,
    // so no ghost of the old colour lingers and the same look always settles to the same pixels.
    const bool glowLookChanged = newStyle.glowEnabled != style.glowEnabled
                                 || newStyle.glowIntensity != style.glowIntensity
                                 || newStyle.glowRadius != style.glowRadius
                                 || newStyle.glowRadiusScale != style.glowRadiusScale;
    if (glowLookChanged || newStyle.curveColour != style.curveColour || newStyle.curveWidth != style.curveWidth)
        curveGlow.clear();
    if (glowLookChanged || newStyle.laneCurveColour != style.laneCurveColour
        || newStyle.laneCurveWidth != style.laneCurveWidth || newStyle.laneCurveAlpha != style.laneCurveAlpha)
        laneGlow.clear();
    // Assigned only after the comparisons above, which need the old values.
    style = newStyle;

    if (anchorOverlay != nullptr)
    {
        const auto dotStyle = AnchorStyle::from(style);
        anchorOverlay->style = dotStyle;
        for (auto& dot : anchorOverlay->dots)
        {
            if (dot->style == dotStyle)
                continue;
            dot->style = dotStyle;
            const int side = SplineAnchor::sizeFor(dotStyle.hitRadius);
            dot->setSize(side, side);
            dot->repaint();
        }
        // Scales move the dots without changing their style, so the overlay has to lay them out
        // again.
        if (scalesChanged)
        {
            anchorOverlay->xScale = style.xScale;
            anchorOverlay->yScale = style.yScale;
            anchorOverlay->resized();
        }
    }

    updatePlotBounds();
    invalidateCaches();
    // The table path holds screen coordinates, so it is stale even when the table has not changed;
    // resetting the version makes paint() rebuild it.
    lastDrawnVersion = -1;
    curveGlow.decayFrames = laneGlow.decayFrames = kDecayFramesAfterChange;
    requestPaint();
    if (onChange)
        onChange();
}

// Keeps only the second member of each pair, mapped from -1..1 to 0..1, so 0.5 is stored as 0.75.
// The first member is ignored: buildPathFromPoints() spaces the values evenly. Nothing is clamped
// until then.
void WaveformVisualizer::setData(const std::vector<std::pair<double, double>>& points)
{
    dataPoints.clear();
    dataPoints.reserve(points.size());
    for (const auto& p : points)
        dataPoints.push_back((float) ((p.second + 1.0) / 2.0));
    curveGlow.decayFrames = laneGlow.decayFrames = kDecayFramesAfterChange;
    requestPaint();
    if (onChange)
        onChange();
}

// plotFrame is the component minus its padding; plotArea, where values are mapped, is further
// inset by the corner radius so the curve's ends keep clear of the rounded corners. At 200 x 100
// with padding 10 and radius 8, the frame is 180 x 80 and the area 164 x 64 at (18, 18). The
// radius is limited to half the shorter side.
void WaveformVisualizer::updatePlotBounds()
{
    plotFrame = { style.paddingLeft, style.paddingTop, (float) getWidth() - style.paddingLeft - style.paddingRight,
                  (float) getHeight() - style.paddingTop - style.paddingBottom };
    const float r = std::min(std::min(plotFrame.getWidth(), plotFrame.getHeight()) / 2.0f,
                             std::max(0.0f, style.cornerRadius));
    plotArea = { plotFrame.getX() + r, plotFrame.getY() + r, std::max(0.0f, plotFrame.getWidth() - 2.0f * r),
                 std::max(0.0f, plotFrame.getHeight() - 2.0f * r) };
}

void WaveformVisualizer::resized()
{
    updatePlotBounds();
    if (anchorOverlay != nullptr)
    {
        anchorOverlay->setBounds(getLocalBounds());
        anchorOverlay->plotArea = plotArea;
        // Called again by hand because setBounds() runs the overlay's layout before the new
        // plotArea is set, or not at all if its size is unchanged.
        anchorOverlay->resized();
    }
    lastDrawnVersion = -1;
    invalidateCaches();
}

juce::Point<float> WaveformVisualizer::normalizedToScreen(juce::Point<double> p) const
{
    const double x = style.xScale == DisplayScale::Log ? applyDisplayScale(p.x, DisplayScale::Log) : p.x;
    const double y = style.yScale == DisplayScale::Log ? applyDisplayScale(p.y, DisplayScale::Log) : p.y;
    return { plotArea.getX() + (float) x * plotArea.getWidth(),
             plotArea.getY() + (1.0f - (float) y) * plotArea.getHeight() };
}

// Creates the overlay on first use, with style, scales, bounds and callbacks in place before it
// becomes visible. Later style and size changes reach it through setStyle() and resized().
void WaveformVisualizer::updateAnchorOverlay()
{
    if (anchorOverlay == nullptr)
    {
        anchorOverlay = std::make_unique<SplineAnchorCollection>();
        anchorOverlay->style = AnchorStyle::from(style);
        if (anchorOverlay->xScale != style.xScale || anchorOverlay->yScale != style.yScale)
        {
            anchorOverlay->xScale = style.xScale;
            anchorOverlay->yScale = style.yScale;
            anchorOverlay->resized();
        }
        anchorOverlay->setBounds(getLocalBounds());
        anchorOverlay->plotArea = plotArea;
        anchorOverlay->resized();
        setupAnchorCallbacks();
        addAndMakeVisible(*anchorOverlay);
    }
    // Runs on each call, not just at creation, so a changed mode or newly added dots are picked
    // up.
    for (auto& dot : anchorOverlay->dots)
        dot->interactive = anchorOverlayMode == 2;
}

// Translates the dot pointers of the overlay into the indices callers know. A dot with no entry in
// anchorIndices is ignored.
void WaveformVisualizer::setupAnchorCallbacks()
{
    // Captures a pointer to the member, not the function's current value, so a callback assigned
    // or replaced after the overlay was created still takes effect.
    auto forwardWithPosition = [this](std::function<void(int, juce::Point<double>)> WaveformVisualizer::*callback) {
        return [this, callback](SplineAnchor* dot, juce::Point<double> position) {
            const auto found = anchorIndices.find(dot);
            if (this->*callback && found != anchorIndices.end())
                (this->*callback)(found->second, position);
        };
    };
    anchorOverlay->onPressed = forwardWithPosition(&WaveformVisualizer::onAnchorPressed);
    anchorOverlay->onDragged = forwardWithPosition(&WaveformVisualizer::onAnchorDragged);
    anchorOverlay->onReleased = forwardWithPosition(&WaveformVisualizer::onAnchorReleased);
    anchorOverlay->onNotify = [this](SplineAnchor* dot) {
        const auto found = anchorIndices.find(dot);
        if (onAnchorNotify && found != anchorIndices.end())
            onAnchorNotify(found->second);
    };
}

// The mouse handlers below only pass the event on with their own name; they change no hover or
// selection state and ask for no repaint.
void WaveformVisualizer::forward(const juce::MouseEvent& e, const char* name)
{
    if (onMouseEvent)
        onMouseEvent(e, name);
}

void WaveformVisualizer::mouseMove(const juce::MouseEvent& e)
{
    forward(e, "mouseMove");
}
void WaveformVisualizer::mouseExit(const juce::MouseEvent& e)
{
    forward(e, "mouseExit");
}
void WaveformVisualizer::mouseDown(const juce::MouseEvent& e)
{
    forward(e, "mouseDown");
}
void WaveformVisualizer::mouseDrag(const juce::MouseEvent& e)
{
    forward(e, "mouseDrag");
}
void WaveformVisualizer::mouseUp(const juce::MouseEvent& e)
{
    forward(e, "mouseUp");
}
void WaveformVisualizer::mouseDoubleClick(const juce::MouseEvent& e)
{
    forward(e, "mouseDoubleClick");
}

// Spreads the values evenly across the width, clamped to 0..1, unlike the table path. A lone value
// yields a starting point without a line, and an empty list an empty path.
void WaveformVisualizer::buildPathFromPoints(juce::Path& path, const std::vector<float>& values) const
{
    path.clear();
    const auto n = values.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double x = n > 1 ? (double) i / (double) (n - 1) : 0.0;
        const auto p = normalizedToScreen({ x, std::clamp((double) values[i], 0.0, 1.0) });
        if (i == 0)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
    }
}

void WaveformVisualizer::rebuildTablePath()
{
    // The table value is not clamped: a curve beyond [-1, 1] draws outside the plot.
    resampleTable(tableData, tableSize, tablePointsDrawn, tableScratch);
    curvePath.clear();
    // Each point takes three floats in a JUCE path: a marker, x and y.
    curvePath.preallocateSpace((int) tableScratch.size() * 3);
    const auto n = tableScratch.size();
    for (size_t j = 0; j < n; ++j)
    {
        // The division is defined because resampleTable() returns either nothing or at least two
        // points.
        const auto p = normalizedToScreen({ (double) j / (double) (n - 1), (double) tableScratch[j] });
        if (j == 0)
            curvePath.startNewSubPath(p);
        else
            curvePath.lineTo(p);
    }
}

// Draws a layer through an image that is rebuilt when stale and, if rebuildOnScale is set, when
// the pixel scale moves by 0.01 or more. Without the flag an image made at another scale is
// resampled until something invalidates it. Whatever draw reads must invalidate the cache when it
// changes.
void WaveformVisualizer::drawCached(juce::Graphics& g, ImageCache& cache, bool rebuildOnScale,
                                    const std::function<void(juce::Graphics&)>& draw)
{
    const float s = pixelScaleOf(g);
    if (! cache.valid || (rebuildOnScale && std::abs(cache.scale - s) >= 0.01f))
    {
        if (getWidth() <= 0 || getHeight() <= 0)
        {
            // An empty image marked valid makes later paints return early; resized() invalidates
            // it once there is an area to draw.
            cache.image = {};
            cache.valid = true;
            splitCacheImage(cache);
            return;
        }
        // Created cleared, since layers such as the curve leave most pixels untouched and these
        // must stay transparent.
        cache.image = juce::Image(juce::Image::ARGB, juce::roundToInt((float) getWidth() * s),
                                  juce::roundToInt((float) getHeight() * s), true);
        juce::Graphics cg(cache.image);
        // Lets draw work in logical coordinates: at scale 2 a 200 unit wide component fills 400
        // pixels.
        cg.addTransform(juce::AffineTransform::scale(s));
        draw(cg);
        // Must be set before splitCacheImage(), which decides by the scale whether to split.
        cache.scale = s;
        cache.valid = true;
        splitCacheImage(cache);
    }
    if (! cache.image.isValid())
        return;
    // At full opacity, whatever colour the layer before left set: the image stands for drawing
    // its layer directly.
    juce::Graphics::ScopedSaveState saved(g);
    g.setOpacity(1.0f);
    // In parts only where image and target pixels meet one to one; a resampled draw would start
    // its steps elsewhere.
    if (cache.scale != 1.0f || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        // Undoes the cache's scale, so the image covers the component's logical size.
        g.drawImageTransformed(cache.image, juce::AffineTransform::scale(1.0f / cache.scale));
        return;
    }
    drawImageParts(g, cache.opaqueCopy, {}, cache.opaqueParts);
    drawImageParts(g, cache.image, {}, cache.otherParts);
}

// Beyond the style and bounds this reads snapGridSpacing and snapGridStrength, so backgroundCache
// has to be invalidated when either changes.
void WaveformVisualizer::paintBackgroundLayer(juce::Graphics& g)
{
    g.setColour(style.backgroundColour);
    if (style.cornerRadius > 0.0f)
        g.fillRoundedRectangle(plotFrame, style.cornerRadius);
    else
        g.fillRect(plotFrame);
    if (style.gridVisible)
        paintGrid(g);
    if (style.snapGridVisible)
        paintSnapGrid(g);
}

void WaveformVisualizer::paintGrid(juce::Graphics& g)
{
    // At least one division, which also keeps the divisions below from dividing by zero.
    const int divisions = std::max(1, (int) style.gridDivisions);
    {
        juce::Graphics::ScopedSaveState saved(g);
        if (style.cornerRadius > 0.0f)
        {
            juce::Path clip;
            clip.addRoundedRectangle(plotFrame, style.cornerRadius);
            g.reduceClipRegion(clip);
        }
        g.setColour(style.gridColour);
        for (int j = 0; j <= divisions; ++j)
        {
            // Positions come from plotArea so the lines match the curve's values, but each line
            // runs the full plotFrame; the rounded clip trims it at the corners.
            const float y = plotArea.getY() + (float) j * plotArea.getHeight() / (float) divisions;
            g.drawLine(plotFrame.getX(), y, plotFrame.getRight(), y, style.gridThickness);
        }
        for (int j = 0; j <= divisions; ++j)
        {
            const float x = plotArea.getX() + (float) j * plotArea.getWidth() / (float) divisions;
            g.drawLine(x, plotFrame.getY(), x, plotFrame.getBottom(), style.gridThickness);
        }
    }
    g.setColour(style.gridColour);
    const float t = style.gridThickness;
    if (style.cornerRadius > 0.0f)
    {
        // A stroke is centred on its path, so the border is inset by half its thickness to stay
        // inside the frame. With thickness 2 and radius 8 the path is inset by 1 with radius 7,
        // and its outer edge has radius 8 again.
        const juce::Rectangle<float> r(plotFrame.getX() + t / 2.0f, plotFrame.getY() + t / 2.0f,
                                       std::max(0.0f, plotFrame.getWidth() - t),
                                       std::max(0.0f, plotFrame.getHeight() - t));
        g.drawRoundedRectangle(r, std::max(0.0f, style.cornerRadius - t / 2.0f), t);
    }
    else
    {
        g.drawRect(plotFrame, t);
    }
}

void WaveformVisualizer::paintSnapGrid(juce::Graphics& g)
{
    if (snapGridSpacing <= 0.0)
        return;
    {
        juce::Graphics::ScopedSaveState saved(g);
        if (style.cornerRadius > 0.0f)
        {
            juce::Path clip;
            clip.addRoundedRectangle(plotFrame, style.cornerRadius);
            g.reduceClipRegion(clip);
        }
        paintSnapGridAxis(g, true);
        paintSnapGridAxis(g, false);
    }
    const float t = style.snapBorderThickness;
    g.setColour(style.snapBorderColour.withAlpha(std::min(1.0f, style.snapBorderAlpha * snapGridStrength)));
    const juce::Rectangle<float> r(plotFrame.getX() + t / 2.0f, plotFrame.getY() + t / 2.0f,
                                   std::max(0.0f, plotFrame.getWidth() - t), std::max(0.0f, plotFrame.getHeight() - t));
    g.drawRoundedRectangle(r, std::max(0.0f, style.cornerRadius - t / 2.0f), t);
}

void WaveformVisualizer::paintSnapGridAxis(juce::Graphics& g, bool vertical)
{
    for (const auto& line : snapLines(snapGridSpacing, style.snapMajorEvery))
    {
        juce::Colour colour = style.snapMinorColour;
        float alpha = style.snapMinorAlpha;
        if (line.kind == SnapKind::Centre)
            colour = style.snapCentreColour, alpha = style.snapCentreAlpha;
        else if (line.kind == SnapKind::Major)
            colour = style.snapMajorColour, alpha = style.snapMajorAlpha;
        // The strength may push the alpha above 1, hence the cap: 0.5 at strength 3 is drawn at
        // 1.0.
        g.setColour(colour.withAlpha(std::min(1.0f, alpha * snapGridStrength)));
        if (vertical)
            g.fillRect(juce::Rectangle<float>((float) (int) normalizedToScreen({ line.position, 0.5 }).x,
                                              plotFrame.getY(), 1.0f, plotFrame.getHeight()));
        else
            g.fillRect(juce::Rectangle<float>(plotFrame.getX(),
                                              (float) (int) normalizedToScreen({ 0.5, line.position }).y,
                                              plotFrame.getWidth(), 1.0f));
    }
}

void WaveformVisualizer::paintOverlayLayer(juce::Graphics& g)
{
    if (style.insetShadowVisible)
        paintInsetShadow(g);
    if (style.boundaryFadeVisible)
        paintBoundaryFade(g);
}

// Draws rings one unit wide from the frame inwards in the background colour, so the curve appears
// to sink into the background near the edges.
void WaveformVisualizer::paintInsetShadow(juce::Graphics& g)
{
    const float w = plotFrame.getWidth(), h = plotFrame.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;
    const int n = (int) std::floor(std::min(std::min(w, h) / 2.0f, style.insetShadowDepth));
    if (n < 1 || style.insetShadowAlpha <= 0.0f)
        return;
    for (int j = 0; j < n; ++j)
    {
        const float t = (float) j + 0.5f;
        const float u = t / (float) n;
        // A smooth falloff from the edge to the depth. With four rings the outermost has u = 0.125
        // and about 0.96 of the style's alpha, the innermost u = 0.875 and about 0.04.
        const float alpha = (1.0f - (3.0f - 2.0f * u) * u * u) * style.insetShadowAlpha;
        g.setColour(style.backgroundColour.withAlpha(alpha));
        g.drawRoundedRectangle(
            { plotFrame.getX() + t, plotFrame.getY() + t, std::max(0.0f, w - 2.0f * t), std::max(0.0f, h - 2.0f * t) },
            std::max(0.0f, style.cornerRadius - (float) j), 1.0f);
    }
}

// Covers the padding outside plotFrame, solid at the component's edge and clear at the frame,
// which hides glow or curve parts that spill out. With no padding there is nothing to cover.
void WaveformVisualizer::paintBoundaryFade(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (plotFrame == bounds)
        return;
    const auto solid = style.boundaryFadeColour;
    const auto clear = solid.withAlpha(0.0f);
    auto band = [&](juce::Rectangle<float> area, juce::Point<float> outer, juce::Point<float> inner) {
        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            return;
        g.setGradientFill(juce::ColourGradient(solid, outer, clear, inner, false));
        g.fillRect(area);
    };
    const auto& f = plotFrame;
    band({ 0.0f, 0.0f, bounds.getWidth(), f.getY() }, { 0.0f, 0.0f }, { 0.0f, f.getY() });
    band({ 0.0f, f.getBottom(), bounds.getWidth(), bounds.getHeight() - f.getBottom() }, { 0.0f, bounds.getHeight() },
         { 0.0f, f.getBottom() });
    // The side bands span only the frame's height because the top and bottom bands already cover
    // the corners, which would otherwise be blended twice.
    band({ 0.0f, f.getY(), f.getX(), f.getHeight() }, { 0.0f, 0.0f }, { f.getX(), 0.0f });
    band({ f.getRight(), f.getY(), bounds.getWidth() - f.getRight(), f.getHeight() }, { bounds.getWidth(), 0.0f },
         { f.getRight(), 0.0f });
}

void WaveformVisualizer::drawCurve(juce::Graphics& g, const juce::Path& path, bool lane)
{
    const auto colour = lane ? style.laneCurveColour : style.curveColour;
    const float width = lane ? style.laneCurveWidth : style.curveWidth;
    const float opacity = lane ? style.laneCurveAlpha : 1.0f;
    auto& glow = lane ? laneGlow : curveGlow;

    if (style.glowEnabled)
    {
        // Compared before the fields below are overwritten, or a difference could not be seen.
        if (glow.width != width || glow.radius != style.glowRadius || glow.radiusScale != style.glowRadiusScale)
            glow.decayFrames = kDecayFramesAfterChange;
        glow.colour = colour;
        glow.width = width;
        glow.intensity = style.glowIntensity;
        glow.radius = style.glowRadius;
        glow.radiusScale = style.glowRadiusScale;
        glow.opacity = opacity;
        glow.submit(g, path, plotArea, paintDeadline, tier.quality);
        // The sharp core goes on top of the glow. For the lane, withAlpha replaces the core
        // colour's own alpha rather than multiplying it.
        g.setColour(lane ? style.laneHotCoreColour.withAlpha(style.laneCurveAlpha) : style.hotCoreColour);
        g.strokePath(path, curveStroke(lane ? style.laneCurveWidth : style.hotCoreWidth));
        return;
    }

    if (lane)
    {
        g.setColour(style.laneCurveColour.withAlpha(style.laneCurveAlpha));
        g.strokePath(path, curveStroke(style.laneCurveWidth));
        return;
    }
    // Only the table curve is cached: its version tells paint() when the image is stale, while the
    // path from data points is rebuilt on each paint.
    if (tableMode && curveCache.enabled && ! path.isEmpty() && getWidth() > 0 && getHeight() > 0)
    {
        drawCached(g, curveCache, false, [&](juce::Graphics& cg) {
            cg.setColour(style.curveColour);
            cg.strokePath(path, curveStroke(style.curveWidth));
        });
        return;
    }
    g.setColour(style.curveColour);
    g.strokePath(path, curveStroke(style.curveWidth));
}

void WaveformVisualizer::paint(juce::Graphics& g)
{
    const double start = now();
    // Set before any curve is drawn, so both glow renderers share one budget, and time spent on
    // the background counts against it.
    paintDeadline = start + kPaintBudgetMs;

    if (backgroundCache.enabled)
        drawCached(g, backgroundCache, true, [this](juce::Graphics& cg) { paintBackgroundLayer(cg); });
    else
        paintBackgroundLayer(g);

    if (hasLaneCurve)
    {
        buildPathFromPoints(lanePath, laneCurve);
        drawCurve(g, lanePath, true);
    }
    else
    {
        // A renderer that draws nothing has no trail to fade; its counter must not keep the
        // plot repainting.
        laneGlow.decayFrames = 0;
    }

    if (tableMode)
    {
        if (tableData != nullptr && tableVersion && tableSize > 1 && tablePointsDrawn > 1)
        {
            // The version is the only sign of new table contents, so it must change whenever the
            // samples do; otherwise the old path stays on screen.
            const auto version = (std::int64_t) tableVersion();
            if (version != lastDrawnVersion)
            {
                rebuildTablePath();
                lastDrawnVersion = version;
                curveCache.valid = false;
            }
        }
        else
        {
            curvePath.clear();
        }
    }
    else
    {
        buildPathFromPoints(curvePath, dataPoints);
    }
    if (! curvePath.isEmpty())
        drawCurve(g, curvePath, false);
    else
        curveGlow.decayFrames = 0;

    if (levelHighlightVisible && ! curvePath.isEmpty())
    {
        // Strokes the curve again in the highlight colour, clipped to a centred band: a width of
        // 0.5 covers 0.25 to 0.75, and widths above 1 are cut to the whole plot. The clip is
        // rounded to whole units.
        const double w = std::min(1.0, levelHighlightWidth);
        if (w > 0.0)
        {
            const float left = normalizedToScreen({ (1.0 - w) / 2.0, 0.5 }).x;
            const float right = normalizedToScreen({ (1.0 + w) / 2.0, 0.5 }).x;
            if (left < right)
            {
                juce::Graphics::ScopedSaveState saved(g);
                const int top = juce::roundToInt(plotArea.getY()), bottom = juce::roundToInt(plotArea.getBottom());
                const int l = juce::roundToInt(left), r = juce::roundToInt(right);
                g.reduceClipRegion(l, top, r - l, bottom - top);
                g.setColour(style.levelHighlightColour);
                g.strokePath(curvePath, curveStroke(style.curveWidth));
            }
        }
    }

    // Drawn after the curves so that the shadow and the fade cover them, but before the crosshair
    // and selection, which stay fully visible.
    if (overlayCache.enabled)
        drawCached(g, overlayCache, true, [this](juce::Graphics& cg) { paintOverlayLayer(cg); });
    else
        paintOverlayLayer(g);

    if (hoverActive)
    {
        const auto p = normalizedToScreen(hoverPoint);
        if (style.crosshairVisible)
        {
            g.setColour(style.crosshairColour);
            g.drawLine(p.x, plotFrame.getY(), p.x, plotFrame.getBottom(), style.crosshairThickness);
            g.drawLine(plotFrame.getX(), p.y, plotFrame.getRight(), p.y, style.crosshairThickness);
        }
        if (brushCursorVisible && brushCursorRadius > 0)
        {
            // The radius is in component units, not plot values, so the circle keeps its size
            // whatever the plot's size or scale.
            const auto r = (float) brushCursorRadius;
            g.setColour(juce::Colours::white.withAlpha(0.6f));
            g.drawEllipse(p.x - r, p.y - r, 2.0f * r, 2.0f * r, 1.5f);
        }
    }

    if (selectionVisible)
    {
        g.setColour(style.selectionFillColour);
        // Already in component coordinates, unlike hoverPoint, so it is not mapped.
        g.fillRect(selectionRect);
        g.setColour(style.selectionOutlineColour);
        g.drawRect(selectionRect, 1.0f);
    }

    // Keeps the animation going until the trails have faded. The glowEnabled test matters because
    // setStyle() and setData() load the counters even when no glow is drawn.
    if (style.glowEnabled && (curveGlow.decayFrames > 0 || laneGlow.decayFrames > 0))
        requestPaint();

    // Measured after all layers are done; a change of tier takes effect at the next paint, as this
    // one's glow is already drawn.
    if (tier.frame(now() - start))
        lastKnownGoodTier_ = tier.quality;
}
} // namespace ui_core
