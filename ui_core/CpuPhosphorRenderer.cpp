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

constexpr int kPrintEvery = 120;

struct Profile
{
    const char* names[8] = { "decay",
                             "trace render",
                             "accumulate",
                             "stackblur (phosphor)",
                             "composite phosphor",
                             "stackblur (tail)",
                             "composite tail",
                             "inner bloom (12-pass)" };
    double totals[8] {};
    int frames = 0;
};

Profile& profile()
{
    static Profile p;
    return p;
}

std::function<double()>& clockFunction()
{
    static std::function<double()> clock;
    return clock;
}

// Per-thread work areas: the trace image shared by all renderers and the blur's line buffers.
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

class PhaseTimer
{
public:
    explicit PhaseTimer(int phaseIndex) : phase(phaseIndex), start(CpuPhosphorRenderer::now()) {}
    ~PhaseTimer() { profile().totals[phase] += CpuPhosphorRenderer::now() - start; }

private:
    int phase;
    double start;
};

template <typename Fn>
void forEachRow(juce::Image& image, juce::Image::BitmapData::ReadWriteMode mode, Fn&& fn)
{
    juce::Image::BitmapData data(image, mode);
    for (int y = 0; y < data.height; ++y)
        fn(data.getLinePointer(y), y, data.width * data.pixelStride);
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

void upsample(const juce::Image& source, juce::Image& target)
{
    const juce::Image::BitmapData src(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst(target, juce::Image::BitmapData::writeOnly);
    const int w = src.width, h = src.height;
    auto row = [&](int y) { return src.getLinePointer(std::clamp(y, 0, h - 1)); };
    auto px = [](const std::uint8_t* line, int x) {
        std::uint32_t v;
        std::memcpy(&v, line + (size_t) x * 4, 4);
        return v;
    };
    for (int y = 0; y < h; ++y)
    {
        const auto* above = row(y - 1);
        const auto* here = row(y);
        const auto* below = row(y + 1);
        auto* top = dst.getLinePointer(2 * y);
        auto* bottom = dst.getLinePointer(2 * y + 1);
        for (int x = 0; x < w; ++x)
        {
            const int xl = x > 0 ? x - 1 : 0, xr = x + 1 < w ? x + 1 : w - 1;
            const auto p = px(here, x), l = px(here, xl), r = px(here, xr);
            const auto up = threeQuarters(p, px(above, x));
            const auto down = threeQuarters(p, px(below, x));
            const std::uint32_t out[4] = { threeQuarters(up, l), threeQuarters(up, r), threeQuarters(down, l),
                                           threeQuarters(down, r) };
            std::memcpy(top + (size_t) x * 8, out, 8);
            std::memcpy(bottom + (size_t) x * 8, out + 2, 8);
        }
    }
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

void printProfile()
{
    auto& p = profile();
    double sum = 0.0;
    for (double t : p.totals)
        sum += t;
    std::printf("=== Glow paint phase breakdown (avg/frame over %d frames) ===\n", kPrintEvery);
    for (int i = 0; i < 8; ++i)
        std::printf("  %7.3f ms  %5.1f%%  %s\n", p.totals[i] / kPrintEvery, sum > 0.0 ? 100.0 * p.totals[i] / sum : 0.0,
                    p.names[i]);
    std::printf("  ------- total %.3f ms/frame\n", sum / kPrintEvery);
    std::fflush(stdout);
}
} // namespace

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
    std::fill(std::begin(p.totals), std::end(p.totals), 0.0);
    p.frames = 0;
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

    if (! glowBuffer.isValid() || glowBuffer.getWidth() != m || glowBuffer.getHeight() != l || area != bufferArea)
    {
        glowBuffer = juce::Image(juce::Image::ARGB, m, l, true);
        bufferArea = area;
        const float seedWidth = (intensity > 0.01f ? intensity * 0.8f + 0.8f : 0.808f) * width;
        strokeHalfScale(glowBuffer, glowBuffer.getBounds(), path, area, colour, seedWidth);
    }

    const float strength = std::max(0.01f, intensity * opacity);

    {
        PhaseTimer timer(0);
        glow_ops::decay(glowBuffer);
    }

    if (mayTrace)
    {
        auto& scratch = scratchImage();
        {
            PhaseTimer timer(1);
            if (! scratch.isValid() || scratch.getWidth() < m || scratch.getHeight() < l)
                scratch = juce::Image(juce::Image::ARGB, std::max(m, scratch.getWidth()),
                                      std::max(l, scratch.getHeight()), false);
            scratch.clear({ 0, 0, m, l });
            strokeHalfScale(scratch, { 0, 0, m, l }, path, area, colour, (strength * 0.8f + 0.8f) * width);
        }
        {
            PhaseTimer timer(2);
            glow_ops::accumulateAddScalar(glowBuffer, scratch, glow_ops::accumulateGain(intensity, opacity));
        }
        {
            PhaseTimer timer(3);
            glow_ops::stackBlurScalar(glowBuffer, glow_ops::blurRadius(intensity));
        }
    }

    {
        PhaseTimer timer(4);
        if (! compositeBuffer.isValid() || compositeBuffer.getWidth() != 2 * m || compositeBuffer.getHeight() != 2 * l)
            compositeBuffer = juce::Image(juce::Image::ARGB, 2 * m, 2 * l, false);
        upsample(glowBuffer, compositeBuffer);
        g.drawImageAt(compositeBuffer, juce::roundToInt(area.getX()), juce::roundToInt(area.getY()));
    }

    auto& p = profile();
    if (++p.frames >= kPrintEvery)
    {
        printProfile();
        resetProfile();
    }

    if (decayFrames > 0)
        --decayFrames;
}

namespace glow_ops
{
void decay(juce::Image& image)
{
    if (! image.isValid())
        return;
    forEachRow(image, juce::Image::BitmapData::readWrite, [](std::uint8_t* row, int, int bytes) {
        for (int i = 0; i < bytes; ++i)
            row[i] = (std::uint8_t)((row[i] * 198) >> 8);
    });
}

void accumulateAddScalar(juce::Image& target, const juce::Image& source, int gain)
{
    if (! target.isValid() || ! source.isValid())
        return;
    const juce::Image::BitmapData src(source, juce::Image::BitmapData::readOnly);
    forEachRow(target, juce::Image::BitmapData::readWrite, [&](std::uint8_t* row, int y, int bytes) {
        if (y >= src.height)
            return;
        const auto* in = src.getLinePointer(y);
        const int n = std::min(bytes, src.width * src.pixelStride);
        for (int i = 0; i < n; ++i)
            row[i] = (std::uint8_t) std::min(255, row[i] + ((gain * in[i]) >> 8));
    });
}

void stackBlurScalar(juce::Image& image, int radius)
{
    if (! image.isValid())
        return;
    radius = std::clamp(radius, 1, (int) kStackBlurMul.size() - 1);
    juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    const int w = data.width, h = data.height, step = data.pixelStride, rowBytes = w * step;
    const int mul = kStackBlurMul[(size_t) radius];
    const int shift = kStackBlurShift[(size_t) radius];
    auto& sums = blurSums();
    sums.resize((size_t) rowBytes);
    auto* sum = sums.data();
    auto store = [&](std::uint8_t* out) {
        for (int i = 0; i < rowBytes; ++i)
            out[i] = (std::uint8_t)(((std::uint32_t) sum[i] * (std::uint32_t) mul) >> shift);
    };

    // The stack blur's running sums equal the triangular filter with weights r + 1 - |i|; summed
    // tap by tap over whole rows (the same integers, so the same bytes) the loops vectorise and the
    // vertical pass reads memory in order. At most 255 x (r + 1)^2 = 65280, so 16 bits hold a sum.
    auto& plane = blurPlane();
    plane.resize((size_t) rowBytes * (size_t) h);
    auto& line = blurLine();
    const int pad = radius;
    line.resize((size_t) (w + 2 * pad) * (size_t) step);
    for (int y = 0; y < h; ++y)
    {
        // The row with `radius` repeated edge pixels on each side.
        const auto* row = data.getLinePointer(y);
        for (int i = 0; i < pad; ++i)
        {
            std::memcpy(line.data() + (size_t) i * (size_t) step, row, (size_t) step);
            std::memcpy(line.data() + (size_t) (pad + w + i) * (size_t) step, row + (size_t) (w - 1) * (size_t) step,
                        (size_t) step);
        }
        std::memcpy(line.data() + (size_t) pad * (size_t) step, row, (size_t) rowBytes);
        std::fill(sums.begin(), sums.end(), (std::uint16_t) 0);
        for (int k = -radius; k <= radius; ++k)
        {
            const auto weight = (std::uint16_t)(radius + 1 - std::abs(k));
            const auto* in = line.data() + (size_t) (pad + k) * (size_t) step;
            for (int i = 0; i < rowBytes; ++i)
                sum[i] = (std::uint16_t)(sum[i] + weight * in[i]);
        }
        store(plane.data() + (size_t) y * (size_t) rowBytes);
    }
    for (int y = 0; y < h; ++y)
    {
        std::fill(sums.begin(), sums.end(), (std::uint16_t) 0);
        for (int k = -radius; k <= radius; ++k)
        {
            const auto weight = (std::uint16_t)(radius + 1 - std::abs(k));
            const auto* in = plane.data() + (size_t) std::clamp(y + k, 0, h - 1) * (size_t) rowBytes;
            for (int i = 0; i < rowBytes; ++i)
                sum[i] = (std::uint16_t)(sum[i] + weight * in[i]);
        }
        store(data.getLinePointer(y));
    }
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
