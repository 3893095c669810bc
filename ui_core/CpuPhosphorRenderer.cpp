#include "ui_core/CpuPhosphorRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ui_core
{
namespace
{
// The published stack-blur multipliers and shifts: (sum * mul) >> shift ~ sum / (r + 1)^2.
constexpr std::array<int, 16> kStackBlurMul { 512, 512, 456, 512, 328, 456, 335, 512,
                                              405, 328, 271, 456, 388, 335, 292, 512 };
constexpr std::array<int, 16> kStackBlurShift { 9, 11, 12, 13, 13, 14, 14, 15, 15, 15, 15, 16, 16, 16, 16, 17 };

GlowPhaseProfile& profile()
{
    static GlowPhaseProfile p;
    return p;
}

std::function<void(const GlowPhaseProfile&)>& profileSink()
{
    static std::function<void(const GlowPhaseProfile&)> sink;
    return sink;
}

std::function<double()>& clockFunction()
{
    static std::function<double()> clock;
    return clock;
}

// Per-thread work areas: the trace image shared by all renderers, the blur's line buffers and
// the row spans of the trace and of the blur's stages.
juce::Image& scratchImage()
{
    thread_local juce::Image image;
    return image;
}

std::vector<std::uint8_t>& blurLine()
{
    thread_local std::vector<std::uint8_t> line;
    return line;
}

std::vector<std::uint16_t>& blurSums()
{
    thread_local std::vector<std::uint16_t> sums;
    return sums;
}

std::vector<std::uint8_t>& blurPlane()
{
    thread_local std::vector<std::uint8_t> plane;
    return plane;
}

using Spans = std::vector<juce::Range<int>>;

Spans& workSpans(int which)
{
    thread_local std::array<Spans, 3> spans;
    return spans[(size_t) which];
}

class PhaseTimer
{
public:
    explicit PhaseTimer(int phaseIndex) : phase(phaseIndex), start(CpuPhosphorRenderer::now()) {}
    ~PhaseTimer() { profile().totalsMs[(size_t) phase] += CpuPhosphorRenderer::now() - start; }

private:
    int phase;
    double start;
};

// Spans: per row of an image, the columns [start, end) outside which every byte is 0. Every
// step below works only inside them, which gives the same bytes as working on whole rows: a
// zero byte stays zero under the decay, gains nothing from a zero source and blurs or upsamples
// to zero where its whole neighbourhood is zero.
juce::Range<int> unite(juce::Range<int> a, juce::Range<int> b) noexcept
{
    return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnionWith(b));
}

juce::Range<int> widen(juce::Range<int> span, int by, int width) noexcept
{
    if (span.isEmpty())
        return {};
    return { std::max(0, span.getStart() - by), std::min(width, span.getEnd() + by) };
}

// out[y] = the union of in[y + d] for |d| <= reach (rows clamped to the image).
void dilateRows(const Spans& in, int reach, Spans& out)
{
    const int h = (int) in.size();
    out.resize(in.size());
    for (int y = 0; y < h; ++y)
    {
        juce::Range<int> hull;
        for (int d = -reach; d <= reach; ++d)
            hull = unite(hull, in[(size_t) std::clamp(y + d, 0, h - 1)]);
        out[(size_t) y] = hull;
    }
}

std::uint32_t pixelAt(const std::uint8_t* row, int x) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, row + (size_t) x * 4, 4);
    return v;
}

// Narrows each span to its first and last pixel that is not 0 (4-byte pixels).
void tighten(const juce::Image::BitmapData& data, Spans& spans)
{
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = data.getLinePointer(y);
        int start = spans[(size_t) y].getStart(), end = spans[(size_t) y].getEnd();
        while (start < end && pixelAt(row, start) == 0)
            ++start;
        while (end > start && pixelAt(row, end - 1) == 0)
            --end;
        spans[(size_t) y] = start < end ? juce::Range<int>(start, end) : juce::Range<int>();
    }
}

Spans& wholeRows(int height, int width)
{
    auto& spans = workSpans(0);
    spans.assign((size_t) height, { 0, width });
    return spans;
}

void decayRows(juce::Image::BitmapData& data, const Spans& spans)
{
    for (int y = 0; y < data.height; ++y)
    {
        auto* row = data.getLinePointer(y) + (size_t) spans[(size_t) y].getStart() * (size_t) data.pixelStride;
        const int bytes = spans[(size_t) y].getLength() * data.pixelStride;
        for (int i = 0; i < bytes; ++i)
            row[i] = (std::uint8_t)((row[i] * 198) >> 8);
    }
}

// Over the source's spans (rows and columns beyond the target's are left out).
void accumulateRows(juce::Image::BitmapData& target, const juce::Image::BitmapData& source, const Spans& sourceSpans,
                    int gain)
{
    const int rows = std::min(target.height, source.height);
    for (int y = 0; y < rows; ++y)
    {
        const auto span = sourceSpans[(size_t) y].getIntersectionWith({ 0, target.width });
        if (span.isEmpty())
            continue;
        auto* out = target.getLinePointer(y) + (size_t) span.getStart() * (size_t) target.pixelStride;
        const auto* in = source.getLinePointer(y) + (size_t) span.getStart() * (size_t) source.pixelStride;
        const int bytes = span.getLength() * std::min(target.pixelStride, source.pixelStride);
        for (int i = 0; i < bytes; ++i)
            out[i] = (std::uint8_t) std::min(255, out[i] + ((gain * in[i]) >> 8));
    }
}

// The stack blur's running sums equal the triangular filter with weights r + 1 - |i|; summed tap
// by tap over whole spans (the same integers, so the same bytes) the loops vectorise and the
// vertical pass reads memory in order. At most 255 x (r + 1)^2 = 65280, so 16 bits hold a sum.
// The spans become those of the result.
void blurRows(juce::Image::BitmapData& data, int radius, Spans& spans)
{
    const int w = data.width, h = data.height, step = data.pixelStride, rowBytes = w * step;
    const int mul = kStackBlurMul[(size_t) radius];
    const int shift = kStackBlurShift[(size_t) radius];

    // Where the horizontal pass gives light, where the vertical pass reads it (two radii around
    // a row) and where the vertical pass gives light.
    auto& across = workSpans(1);
    across.resize(spans.size());
    for (size_t y = 0; y < spans.size(); ++y)
        across[y] = widen(spans[y], radius, w);
    auto& needed = workSpans(2);
    dilateRows(across, 2 * radius, needed);
    dilateRows(across, radius, spans);

    auto& sums = blurSums();
    sums.resize((size_t) rowBytes);
    auto* sum = sums.data();
    auto add = [sum](const std::uint8_t* in, int bytes, int weight) {
        for (int i = 0; i < bytes; ++i)
            sum[i] = (std::uint16_t)(sum[i] + weight * in[i]);
    };
    auto store = [sum, mul, shift](std::uint8_t* out, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[i] = (std::uint8_t)(((std::uint32_t) sum[i] * (std::uint32_t) mul) >> shift);
    };

    auto& plane = blurPlane();
    plane.resize((size_t) rowBytes * (size_t) h);
    auto& line = blurLine();
    line.resize((size_t) (w + 2 * radius) * (size_t) step);
    for (int y = 0; y < h; ++y)
    {
        const auto span = needed[(size_t) y];
        if (span.isEmpty())
            continue;
        // The span's pixels with `radius` more on each side, edge pixels repeated.
        const auto* row = data.getLinePointer(y);
        for (int x = span.getStart() - radius; x < span.getEnd() + radius; ++x)
            std::memcpy(line.data() + (size_t) (x - span.getStart() + radius) * (size_t) step,
                        row + (size_t) std::clamp(x, 0, w - 1) * (size_t) step, (size_t) step);
        const int bytes = span.getLength() * step;
        std::fill(sum, sum + bytes, (std::uint16_t) 0);
        for (int k = -radius; k <= radius; ++k)
            add(line.data() + (size_t) (radius + k) * (size_t) step, bytes, radius + 1 - std::abs(k));
        store(plane.data() + (size_t) y * (size_t) rowBytes + (size_t) span.getStart() * (size_t) step, bytes);
    }
    for (int y = 0; y < h; ++y)
    {
        const auto span = spans[(size_t) y];
        if (span.isEmpty())
            continue;
        const auto offset = (size_t) span.getStart() * (size_t) step;
        const int bytes = span.getLength() * step;
        std::fill(sum, sum + bytes, (std::uint16_t) 0);
        for (int k = -radius; k <= radius; ++k)
            add(plane.data() + (size_t) std::clamp(y + k, 0, h - 1) * (size_t) rowBytes + offset, bytes,
                radius + 1 - std::abs(k));
        store(data.getLinePointer(y) + offset, bytes);
    }
}

inline std::uint32_t average(std::uint32_t a, std::uint32_t b) noexcept
{
    return (a | b) - (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// 3/4 of a, 1/4 of b, by two rounded-up averages.
inline std::uint32_t threeQuarters(std::uint32_t a, std::uint32_t b) noexcept
{
    return average(a, average(a, b));
}

// Upsamples the lit parts of the glow; `composed` holds, per source row, the columns whose
// output may be lit, and is rewritten to the new ones. Columns lit before and dark now are
// written too, so the whole target always holds the upsampled glow.
void upsample(const juce::Image& source, juce::Image& target, const Spans& lit, Spans& composed)
{
    const juce::Image::BitmapData src(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst(target, juce::Image::BitmapData::writeOnly);
    const int w = src.width, h = src.height;
    auto row = [&](int y) { return src.getLinePointer(std::clamp(y, 0, h - 1)); };
    for (int y = 0; y < h; ++y)
    {
        // An output pixel blends its source pixel with the four beside, above and below it.
        const auto reached = unite(widen(lit[(size_t) y], 1, w),
                                   unite(lit[(size_t) std::max(0, y - 1)], lit[(size_t) std::min(h - 1, y + 1)]));
        const auto written = unite(reached, composed[(size_t) y]);
        composed[(size_t) y] = reached;
        const auto* above = row(y - 1);
        const auto* here = row(y);
        const auto* below = row(y + 1);
        auto* top = dst.getLinePointer(2 * y);
        auto* bottom = dst.getLinePointer(2 * y + 1);
        for (int x = written.getStart(); x < written.getEnd(); ++x)
        {
            const int xl = x > 0 ? x - 1 : 0, xr = x + 1 < w ? x + 1 : w - 1;
            const auto p = pixelAt(here, x), l = pixelAt(here, xl), r = pixelAt(here, xr);
            const auto up = threeQuarters(p, pixelAt(above, x));
            const auto down = threeQuarters(p, pixelAt(below, x));
            const std::uint32_t out[4] = { threeQuarters(up, l), threeQuarters(up, r), threeQuarters(down, l),
                                           threeQuarters(down, r) };
            std::memcpy(top + (size_t) x * 8, out, 8);
            std::memcpy(bottom + (size_t) x * 8, out + 2, 8);
        }
    }
}

// The composite's lit rows in bands, in its own pixels.
juce::RectangleList<int> litBands(const Spans& composed)
{
    constexpr int kBandRows = 8;
    juce::RectangleList<int> bands;
    for (int y0 = 0; y0 < (int) composed.size(); y0 += kBandRows)
    {
        const int y1 = std::min((int) composed.size(), y0 + kBandRows);
        juce::Range<int> hull;
        for (int y = y0; y < y1; ++y)
            hull = unite(hull, composed[(size_t) y]);
        if (! hull.isEmpty())
            bands.addWithoutMerging({ 2 * hull.getStart(), 2 * y0, 2 * hull.getLength(), 2 * (y1 - y0) });
    }
    return bands;
}

void strokeHalfScale(juce::Image& image, juce::Rectangle<int> clip, const juce::Path& path, juce::Rectangle<float> area,
                     juce::Colour colour, float strokeWidth)
{
    juce::Graphics g(image);
    g.reduceClipRegion(clip);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                 juce::AffineTransform::translation(-area.getX(), -area.getY()).scaled(0.5f));
}

} // namespace

void CpuPhosphorRenderer::clear()
{
    glowBuffer = {};
    compositeBuffer = {};
    bufferArea = {};
    litColumns.clear();
    composedColumns.clear();
}

void CpuPhosphorRenderer::setClock(std::function<double()> nowMs)
{
    clockFunction() = std::move(nowMs);
}

double CpuPhosphorRenderer::now()
{
    const auto& clock = clockFunction();
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void CpuPhosphorRenderer::resetProfile()
{
    auto& p = profile();
    p.totalsMs.fill(0.0);
    p.frames = 0;
}

const GlowPhaseProfile& CpuPhosphorRenderer::getProfile()
{
    return profile();
}

void CpuPhosphorRenderer::setProfileSink(std::function<void(const GlowPhaseProfile&)> sink)
{
    profileSink() = std::move(sink);
}

juce::String GlowPhaseProfile::format() const
{
    double sum = 0.0;
    for (double t : totalsMs)
        sum += t;
    const double perFrame = frames > 0 ? 1.0 / frames : 0.0;
    const auto line = [](const char* format, auto... values) {
        char text[160];
        std::snprintf(text, sizeof(text), format, values...);
        return juce::String(text);
    };
    auto text = line("=== Glow paint phase breakdown (avg/frame over %d frames) ===\n", frames);
    for (int i = 0; i < kPhases; ++i)
        text << line("  %7.3f ms  %5.1f%%  %s\n", totalsMs[(size_t) i] * perFrame,
                     sum > 0.0 ? 100.0 * totalsMs[(size_t) i] / sum : 0.0, names[(size_t) i]);
    text << line("  ------- total %.3f ms/frame\n", sum * perFrame);
    return text;
}

void CpuPhosphorRenderer::submit(juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> plotArea,
                                 double deadline, GlowQuality quality)
{
    if (path.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved(g);
    const bool mayTrace = quality == GlowQuality::Full && now() < deadline;

    const float pad = width * (1.0f + radius * radiusScale);
    const juce::Rectangle<float> area(plotArea.getX() - pad, plotArea.getY() - pad,
                                      std::max(0.0f, plotArea.getWidth() + 2.0f * pad),
                                      std::max(0.0f, plotArea.getHeight() + 2.0f * pad));
    const int m = std::max(1, (int) std::ceil(area.getWidth() / 2.0f));
    const int l = std::max(1, (int) std::ceil(area.getHeight() / 2.0f));

    if (! glowBuffer.isValid() || glowBuffer.getWidth() != m || glowBuffer.getHeight() != l || area != bufferArea
        || litColumns.size() != (size_t) l)
    {
        glowBuffer = juce::Image(juce::Image::ARGB, m, l, true);
        bufferArea = area;
        const float seedWidth = (intensity > 0.01f ? intensity * 0.8f + 0.8f : 0.808f) * width;
        strokeHalfScale(glowBuffer, glowBuffer.getBounds(), path, area, colour, seedWidth);
        litColumns.assign((size_t) l, { 0, m });
        tighten(juce::Image::BitmapData(glowBuffer, juce::Image::BitmapData::readOnly), litColumns);
    }

    const float strength = std::max(0.01f, intensity * opacity);
    juce::Image::BitmapData glow(glowBuffer, juce::Image::BitmapData::readWrite);

    {
        PhaseTimer timer(0);
        decayRows(glow, litColumns);
    }

    if (mayTrace)
    {
        auto& scratch = scratchImage();
        auto& traced = workSpans(0);
        {
            PhaseTimer timer(1);
            if (! scratch.isValid() || scratch.getWidth() < m || scratch.getHeight() < l)
                scratch = juce::Image(juce::Image::ARGB, std::max(m, scratch.getWidth()),
                                      std::max(l, scratch.getHeight()), false);
            scratch.clear({ 0, 0, m, l });
            strokeHalfScale(scratch, { 0, 0, m, l }, path, area, colour, (strength * 0.8f + 0.8f) * width);
            traced.assign((size_t) l, { 0, m });
            tighten(juce::Image::BitmapData(scratch, juce::Image::BitmapData::readOnly), traced);
        }
        {
            PhaseTimer timer(2);
            accumulateRows(glow, juce::Image::BitmapData(scratch, juce::Image::BitmapData::readOnly), traced,
                           glow_ops::accumulateGain(intensity, opacity));
            for (size_t y = 0; y < litColumns.size(); ++y)
                litColumns[y] = unite(litColumns[y], traced[y]);
        }
        {
            PhaseTimer timer(3);
            blurRows(glow, glow_ops::blurRadius(intensity), litColumns);
        }
    }

    {
        PhaseTimer timer(4);
        // The decay darkens and the blur spreads: the spans shrink to what is still lit.
        tighten(glow, litColumns);
        if (! compositeBuffer.isValid() || compositeBuffer.getWidth() != 2 * m || compositeBuffer.getHeight() != 2 * l
            || composedColumns.size() != (size_t) l)
        {
            compositeBuffer = juce::Image(juce::Image::ARGB, 2 * m, 2 * l, false);
            composedColumns.assign((size_t) l, { 0, m });
        }
        upsample(glowBuffer, compositeBuffer, litColumns, composedColumns);
        // Drawing a transparent pixel leaves the target as it was, so only the lit bands are
        // drawn; on a scaled target the whole, whose resampling must see the whole image.
        const juce::Point<int> origin(juce::roundToInt(area.getX()), juce::roundToInt(area.getY()));
        if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
            g.drawImageAt(compositeBuffer, origin.x, origin.y);
        else
            drawImageParts(g, compositeBuffer, origin, litBands(composedColumns));
    }

    // Nothing is printed: a plug-in's output lands in its host's log. Whoever wants the
    // figures reads them, or sets a sink that gets each full window.
    auto& p = profile();
    if (++p.frames >= GlowPhaseProfile::kWindowFrames)
    {
        if (const auto& sink = profileSink())
            sink(p);
        resetProfile();
    }

    if (decayFrames > 0)
        --decayFrames;
}

void drawImageParts(juce::Graphics& g, const juce::Image& image, juce::Point<int> origin,
                    const juce::RectangleList<int>& parts)
{
    for (const auto& part : parts)
        if (const auto r = part.getIntersection(image.getBounds()); ! r.isEmpty())
            g.drawImageAt(image.getClippedImage(r), origin.x + r.getX(), origin.y + r.getY());
}

namespace glow_ops
{
void decay(juce::Image& image)
{
    if (! image.isValid())
        return;
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    decayRows(data, wholeRows(data.height, data.width));
}

void accumulateAddScalar(juce::Image& target, const juce::Image& source, int gain)
{
    if (! target.isValid() || ! source.isValid())
        return;
    juce::Image::BitmapData out(target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
    accumulateRows(out, in, wholeRows(in.height, in.width), gain);
}

void stackBlurScalar(juce::Image& image, int radius)
{
    if (! image.isValid())
        return;
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    blurRows(data, std::clamp(radius, 1, (int) kStackBlurMul.size() - 1), wholeRows(data.height, data.width));
}

int accumulateGain(float intensity, float opacity)
{
    return (int) (std::max(0.01f, intensity * opacity) * 50.0f) + 100;
}

int blurRadius(float intensity)
{
    return intensity > 0.5f ? 2 : 1;
}
} // namespace glow_ops
} // namespace ui_core
