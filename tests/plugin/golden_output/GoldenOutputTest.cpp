// Golden renders of the whole chain. A table of states (overflow modes, oversampling
// factors, hysteresis, auto-normalise, the three mix modes under modulation, state changes
// and factor switches mid-stream) is rendered through PluginAudioProcessor and compared
// sample by sample, within 1e-6, with renders stored in goldens/. Work on the speed of the
// chain must not change what it outputs, nor the state it carries into later blocks: the
// switches mid-stream make a stage's kept state audible.
//
// The renders are deterministic: a seeded input, fixed block sizes, the renderer thread
// stopped and its wake-up rule run synchronously after every block, so every table is
// adopted at the same sample in every run.
//
// Regenerating (only for an intended change of the sound; review the change first):
//   test_plugin_golden_output --gtest_also_run_disabled_tests --gtest_filter='*WriteGoldens*'
// writes every file, or only the named one with GRS_GOLDEN=<name> in the environment.
//
// File format: a zlib stream of "GRSG", format 1, channels, frames (32-bit little
// endian), then per channel the samples quantised to 2^-24 as second differences in
// zig-zag LEB128 varints (about 3 bytes a sample).
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace ids = plugin_core::param_ids;
using MixerMode = PluginAudioProcessor::MixerMode;

// Turns each row of a scenario table into one render, then either compares that render with a file
// or writes the file. Data runs from makeInput through render, which applies due events, processes
// a block in place and then lets the renderer work once. Comparison and generator share that path
// and differ only in what follows it: readGolden and a sample loop, or writeGolden and a
// read-back. The two file functions are mirror images, as both predict a sample from the two
// before it, so a change to one needs the same change in the other. Block sizes, event times and
// the order of steps in render shape the stored samples as much as the chain does.
constexpr double kRate = 48000.0;
// Gives 12000 frames at 48 kHz. The value also sets the slope of the level in makeInput, so
// another length changes the whole input and not just its end. Event times in the table have to
// fall before the start of the last block, or they are not applied.
constexpr double kSeconds = 0.25;
// Well above the file's own rounding: storing a sample moves it by at most half a quantum, about
// 3e-8, while this allows nearly 17 quanta.
constexpr double kTolerance = 1.0e-6;
constexpr double kQuantum = 1.0 / 16777216.0; // 2^-24
// readGolden refuses a file with another number here, so a change to the layout needs a new number
// and newly written files.
constexpr int kFormat = 1;

juce::File goldenFolder()
{
    // juce::File expects an absolute path, so the macro has to expand to one.
    return juce::File(GRS_GOLDEN_DIR);
}

//==============================================================================
// The input: two partials with a slowly rising level (overshooting full scale towards the
// end) and a little seeded noise.
struct Noise
{
    // Must not start at zero: shifts and exclusive-ors of zero give zero again, and next() would
    // then return -1 for ever.
    std::uint64_t state;
    double next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly. Scaled by 2 /
        // 2^53 they cover 0 up to but not including 2, so the result lies in [-1, 1).
        return (double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }
};

juce::AudioBuffer<double> makeInput(int frames)
{
    juce::AudioBuffer<double> input(2, frames);
    // One generator feeds both channels, drawn left then right within a frame. Swapping the two
    // loops below would hand out the same numbers in another order and change the input of every
    // scenario.
    Noise noise { 0x9e3779b97f4a7c15ull };
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / kRate;
        // Rises from 0.35 towards 1.25. The two partials sum to at most 1, so without the noise
        // the signal can first pass full scale when the level reaches 1, at 0.65 / 0.9 of the
        // length, about 0.18 s.
        const double level = 0.35 + 0.9 * t / kSeconds;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The phases depend on the channel, so the two sides carry different samples and a
            // mix-up of channels shows in the comparison.
            const double tone = 0.75 * std::sin(juce::MathConstants<double>::twoPi * 110.0 * t + 0.4 * ch)
                                + 0.25 * std::sin(juce::MathConstants<double>::twoPi * 1375.0 * t + ch);
            input.setSample(ch, i, level * tone + 0.02 * noise.next());
        }
    }
    return input;
}

//==============================================================================
void setParam(PluginAudioProcessor& p, const char* id, float plainValue)
{
    // The id must belong to the value tree, as the pointer is used directly. Callers give values
    // in the parameter's own units, and the conversion to 0..1 happens here.
    auto* param = p.getValueTreeState().getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(plainValue));
}

// Takes the index and not the factor: in the table 0 stands for 1x, 1 for 2x, 2 for 4x and 4 for
// 16x. The latency is updated right after the setting, both in the set-up and when an event
// switches the factor mid-stream.
void setOversampling(PluginAudioProcessor& p, int index)
{
    p.getSettings().setOversamplingIndex(index);
    p.updateLatencyCompensation();
}

// Four harmonic lanes with distinct weights, so every mix mode gives its own curve.
void fourLanes(PluginAudioProcessor& p, MixerMode mode)
{
    auto& mixer = p.getLaneMixer();
    mixer.setNumLanes(4);
    const int harmonics[] { 1, 3, 5, 2 };
    const double amplitudes[] { 1.0, 0.6, 0.4, 0.3 };
    for (int lane = 0; lane < 4; ++lane)
    {
        mixer.fillLaneWithHarmonic(lane, harmonics[lane], 1.0);
        mixer.setLaneAmplitude(lane, amplitudes[lane]);
        // Gives depths 0, 0.25, 0.5 and 0.75, so lane 0 has none and the other three differ from
        // one another.
        mixer.setLaneBlendDepth(lane, 0.25 * lane);
    }
    p.setMixerMode(mode);
}

void lfo(PluginAudioProcessor& p, const ids::ModulatorSlotIds& slot, int shape, float hz)
{
    // Type 1 selects the LFO, type 0 the envelope used by the next helper.
    setParam(p, slot.type, 1.0f);
    setParam(p, slot.lfoShape, (float) shape);
    setParam(p, slot.lfoRate, hz);
}

void envelope(PluginAudioProcessor& p, const ids::ModulatorSlotIds& slot, float hpfHz)
{
    setParam(p, slot.type, 0.0f);
    setParam(p, slot.envInput, 1.0f); // main input
    // Attack and release are the same for every scenario with an envelope; just the high-pass
    // frequency varies between them.
    setParam(p, slot.envAttack, 2.0f);
    setParam(p, slot.envRelease, 80.0f);
    setParam(p, slot.envHpfHz, hpfHz);
}

// The renderer's wake-up rule (version check, Scan skip, hand-over free), run here
// instead of on its thread.
void runRendererWake(PluginAudioProcessor& p)
{
    auto& mixer = p.getLaneMixer();
    auto* renderer = p.getTransferFunction().getRenderer();
    // The edit scope is entered before the render lock, and both are held until processWake has
    // returned. They are released in the reverse order at the end of the function.
    const dsp_core::LaneMixer::ScopedStructuralEdit structure(mixer);
    const std::lock_guard<std::mutex> lock(renderer->getRenderLock());
    renderer->processWake();
}

//==============================================================================
struct Event
{
    double atSeconds; // applied before the first block that starts at or after this time
    std::function<void(PluginAudioProcessor&)> apply;
};

struct Scenario
{
    // Serves as test name and as file name, so it has to be unique and made of letters, digits and
    // underscores, which is what GoogleTest accepts. Renaming a row orphans its stored file.
    const char* name;
    int oversamplingIndex;
    // Part of what the file records: events and newly made tables take effect at block borders, so
    // another size moves them to other samples.
    int blockSize;
    std::function<void(PluginAudioProcessor&)> setUp;
    // Must be sorted by time, because render looks at the next entry alone: a late event placed
    // first would hold back those after it.
    std::vector<Event> events;
};

// A real function for rows without a set-up, since calling an empty std::function throws.
void nothing(PluginAudioProcessor&) {}

const std::vector<Scenario>& scenarios()
{
    // Built on the first call and kept, so the references handed out stay valid. The test
    // registration calls this function too, before main runs, and the local static makes sure the
    // table exists by then.
    static const std::vector<Scenario> all {
        { "default_1x", 0, 256, nothing, {} },
        { "default_16x", 4, 256, nothing, {} },
        { "hard_2x", 1, 200, [](auto& p) { setParam(p, ids::kInputGain, 9.0f); }, {} },
        { "soft_1x",
          0,
          333,
          [](auto& p) {
        setParam(p, ids::kInputGain, 9.0f);
        p.applyOverflowMode(OverflowMode::Soft);
         },
          {} },
        { "linear_4x",
          2,
          128,
          [](auto& p) {
        setParam(p, ids::kInputGain, 12.0f);
        setParam(p, ids::kOutputGain, -6.0f);
        p.applyOverflowMode(OverflowMode::Linear);
         },
          {} },
        { "mirror_1x",
          0,
          512,
          [](auto& p) {
        setParam(p, ids::kInputGain, 12.0f);
        p.applyOverflowMode(OverflowMode::Mirror);
         },
          {} },
        { "surge_2x",
          1,
          256,
          [](auto& p) {
        setParam(p, ids::kInputGain, 9.0f);
        setParam(p, ids::kSurgeDuration, 0.5f);
        p.applyOverflowMode(OverflowMode::Surge);
         },
          {} },
        { "hysteresis_1x",
          0,
          256,
          [](auto& p) {
        p.getSettings().hysteresis = true;
        // The one row that moves the width; the other hysteresis rows keep the parameter's
        // default.
        setParam(p, ids::kHysteresisWidth, 0.7f);
        setParam(p, ids::kInputGain, 3.0f);
         },
          {} },
        { "hysteresis_16x",
          4,
          512,
          [](auto& p) {
        p.getSettings().hysteresis = true;
        setParam(p, ids::kInputGain, 3.0f);
         },
          {} },
        { "hysteresis_switching_2x",
          1,
          300,
          [](auto& p) { setParam(p, ids::kInputGain, 2.0f); },
          { { 0.05, [](auto& p) { p.getSettings().hysteresis = true; } },
            { 0.14, [](auto& p) { p.applyOverflowMode(OverflowMode::Linear); } },
            { 0.17, [](auto& p) { p.getSettings().hysteresis = false; } },
            { 0.19, [](auto& p) { p.getSettings().hysteresis = true; } } } },
        { "auto_normalise_1x",
          0,
          256,
          [](auto& p) {
        p.getSettings().autoNormalize = true;
        setParam(p, ids::kInputGain, -6.0f);
         },
          {} },
        { "auto_normalise_switching_4x",
          2,
          256,
          [](auto& p) { setParam(p, ids::kInputGain, 4.0f); },
          { { 0.08, [](auto& p) { p.getSettings().autoNormalize = true; } },
            { 0.12, [](auto& p) { setParam(p, ids::kInputGain, -8.0f); } },
            { 0.18, [](auto& p) { p.getSettings().autoNormalize = false; } } } },
        { "blend_modulated_1x",
          0,
          256,
          [](auto& p) {
        fourLanes(p, MixerMode::Blend);
        setParam(p, ids::kMorph, 0.4f);
        lfo(p, ids::kSlot2, 1, 9.0f);
        // The second argument counts modulator slots from 0, so 1 means the LFO set on kSlot2 just
        // above. Lanes 1 and 2 get depths of opposite sign and move against each other.
        p.getLaneMixer().setLaneModulationDepth(1, 1, 0.8);
        p.getLaneMixer().setLaneModulationDepth(2, 1, -0.5);
        envelope(p, ids::kSlot1, 0.0f);
        // Both sources act at once: the envelope of slot 1 moves the input gain while the LFO of
        // slot 2 moves the morph.
        setParam(p, ids::kDepthSlot1.inputGain, 0.2f);
        setParam(p, ids::kDepthSlot2.morph, 0.3f);
         },
          {} },
        { "scan_modulated_2x",
          1,
          256,
          [](auto& p) {
        fourLanes(p, MixerMode::Scan);
        setParam(p, ids::kMorph, 0.3f);
        lfo(p, ids::kSlot2, 2, 6.0f);
        setParam(p, ids::kDepthSlot2.morph, 0.5f);
        envelope(p, ids::kSlot1, 100.0f);
        setParam(p, ids::kDepthSlot1.outputGain, -0.15f);
        setParam(p, ids::kDepthSlot1.dryWetMix, -0.3f);
         },
          {} },
        { "series_modulated_1x",
          0,
          192,
          [](auto& p) {
        fourLanes(p, MixerMode::Series);
        p.getSettings().hysteresis = true;
        lfo(p, ids::kSlot1, 3, 7.0f);
        // Here the LFO sits in kSlot1, hence slot index 0. The first and the last lane of the
        // series are modulated, the two between them are not.
        p.getLaneMixer().setLaneModulationDepth(0, 0, 0.6);
        p.getLaneMixer().setLaneModulationDepth(3, 0, 0.9);
        envelope(p, ids::kSlot2, 40.0f);
        setParam(p, ids::kDepthSlot2.coercivity, 0.6f);
        setParam(p, ids::kDepthSlot2.surgeDuration, 0.4f);
         },
          {} },
        { "state_changes_1x",
          0,
          256,
          [](auto& p) { p.getSettings().dcBlocking = false; },
          { { 0.03, [](auto& p) { setParam(p, ids::kInputGain, 8.0f); } },
            { 0.06, [](auto& p) { setParam(p, ids::kDryWetMix, 60.0f); } },
            { 0.09, [](auto& p) { p.getSettings().dcBlocking = true; } },
            { 0.12, [](auto& p) { p.applyOverflowMode(OverflowMode::Surge); } },
            { 0.15, [](auto& p) { setParam(p, ids::kOutputGain, -4.0f); } },
            { 0.17, [](auto& p) { p.applyOverflowMode(OverflowMode::Soft); } },
            { 0.20, [](auto& p) { setParam(p, ids::kDryWetMix, 100.0f); } } } },
        { "factor_switch",
          0,
          256,
          [](auto& p) { setParam(p, ids::kInputGain, 5.0f); },
          { { 0.05, [](auto& p) { setOversampling(p, 2); } },
            { 0.09, [](auto& p) { p.getSettings().hysteresis = true; } },
            { 0.11, [](auto& p) { setOversampling(p, 4); } },
            { 0.16, [](auto& p) { p.getSettings().autoNormalize = true; } },
            { 0.19, [](auto& p) { setOversampling(p, 1); } } } },
        };
    return all;
}

juce::AudioBuffer<double> render(const Scenario& scenario)
{
    // A fresh processor for each render, so nothing carries over from one scenario to the next and
    // a row gives the same samples when run alone.
    PluginAudioProcessor p;
    // Tables are made by runRendererWake alone, at fixed points of the stream.
    p.getTransferFunction().getRenderer()->stopRendering();

    // Factor first, then the scenario's own set-up, and prepareToPlay after both, so the processor
    // is prepared with the settings it will play with.
    setOversampling(p, scenario.oversamplingIndex);
    scenario.setUp(p);
    // Copied once, from what setUp left behind. Events that flip the flag mid-stream change the
    // setting alone.
    grs_test::ProcessorProbe::autoLevelState(p).enabled = p.getSettings()
                                                              .autoNormalize.load(); // as the setting's setter does
    // Makes the first table at once. With the renderer stopped, the next chance would be the
    // wake-up after the first block, and that block would not play the scenario's own curve.
    p.getTransferFunction().renderLUTImmediate();
    p.prepareToPlay(kRate, scenario.blockSize);

    auto signal = makeInput((int) (kRate * kSeconds));
    juce::MidiBuffer midi;
    size_t nextEvent = 0;
    for (int start = 0; start < signal.getNumSamples(); start += scenario.blockSize)
    {
        // A loop, so several events that are due at the same border are applied in list order.
        // With 256-frame blocks an event at 0.05 s, frame 2400, waits for the block that starts at
        // 2560.
        while (nextEvent < scenario.events.size() && scenario.events[nextEvent].atSeconds * kRate <= start)
            scenario.events[nextEvent++].apply(p);

        // The last block may be short: 333-frame blocks leave 12 of the 12000 frames over, so that
        // row also covers a partial block.
        const int n = juce::jmin(scenario.blockSize, signal.getNumSamples() - start);
        // Refers to the samples of signal without copying them, so processBlock overwrites the
        // input with the output and signal is the finished render after the loop.
        juce::AudioBuffer<double> block(signal.getArrayOfWritePointers(), 2, start, n);
        p.processBlock(block, midi);
        // Comes after the block, so the wake-up that follows an event runs once the first block
        // with that event has been processed. Calling it before processBlock would move the
        // adoption of tables and the stored samples with it.
        runRendererWake(p);
    }
    return signal;
}

//==============================================================================
void writeVarint(juce::OutputStream& out, std::uint64_t v)
{
    // Seven bits a byte, lowest first, with the top bit saying that more follow. 300 becomes 0xAC
    // 0x02: the low seven bits 0x2C with the flag, then 300 >> 7 = 2.
    while (v >= 0x80)
    {
        out.writeByte((char) (v | 0x80));
        v >>= 7;
    }
    out.writeByte((char) v);
}

std::optional<std::uint64_t> readVarint(juce::InputStream& in)
{
    std::uint64_t v = 0;
    // Ten bytes at most, enough for 64 bits at seven a byte. A tenth byte that still announces
    // more ends the loop and the value is refused, which also keeps the shift below 64.
    for (int shift = 0; shift < 64; shift += 7)
    {
        // Has to be asked before the read: readByte gives 0 at the end of the stream, which would
        // pass for a complete value and turn a cut file into silence.
        if (in.isExhausted())
            return std::nullopt;
        const auto byte = (std::uint8_t) in.readByte();
        v |= (std::uint64_t)(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return v;
    }
    return std::nullopt;
}

bool writeGolden(const juce::File& file, const juce::AudioBuffer<double>& audio)
{
    juce::MemoryOutputStream bytes;
    {
        // The inner scope ends the compressor's life before bytes is read: its destructor writes
        // out what it still holds, and the file would lack its tail otherwise.
        juce::GZIPCompressorOutputStream zip(bytes, 9);
        zip.write("GRSG", 4);
        zip.writeInt(kFormat);
        zip.writeInt(audio.getNumChannels());
        zip.writeInt(audio.getNumSamples());
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            std::int64_t previous = 0, beforePrevious = 0;
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double y = audio.getSample(ch, i);
                // A NaN or infinite sample has no integer form. Returning here leaves an existing
                // file as it was, since the disk is touched only at the end.
                if (! std::isfinite(y))
                    return false;
                const auto q = (std::int64_t) std::llround(y / kQuantum);
                // What is left after continuing the line through the last two values, which is
                // small for a smooth signal. Values 100, 103, 107 give 100, then 103 - 200 = -97,
                // then 107 - 206 + 100 = 1.
                const std::int64_t residual = q - 2 * previous + beforePrevious;
                // Folds the sign into the lowest bit so that small negative numbers stay short: 0,
                // -1, 1, -2 become 0, 1, 2, 3. The shift by 63 gives all ones for a negative
                // residual and zero otherwise.
                writeVarint(zip, ((std::uint64_t) residual << 1) ^ (std::uint64_t)(residual >> 63));
                beforePrevious = previous;
                previous = q;
            }
        }
    }
    return file.getParentDirectory().createDirectory() && file.replaceWithData(bytes.getData(), bytes.getDataSize());
}

std::optional<juce::AudioBuffer<double>> readGolden(const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData(data))
        return std::nullopt;
    // Reads from data without a copy, so data has to outlive both streams, which its place above
    // them ensures.
    juce::MemoryInputStream raw(data, false);
    juce::GZIPDecompressorInputStream in(raw);

    char magic[4] {};
    if (in.read(magic, 4) != 4 || std::string(magic, 4) != "GRSG" || in.readInt() != kFormat)
        return std::nullopt;
    const int channels = in.readInt();
    const int frames = in.readInt();
    // Checked before the buffer is made, so a damaged header cannot ask for more than 8 channels
    // of 480000 frames.
    if (channels <= 0 || channels > 8 || frames <= 0 || frames > 10 * (int) kRate)
        return std::nullopt;

    juce::AudioBuffer<double> audio(channels, frames);
    for (int ch = 0; ch < channels; ++ch)
    {
        std::int64_t previous = 0, beforePrevious = 0;
        for (int i = 0; i < frames; ++i)
        {
            const auto z = readVarint(in);
            if (! z)
                return std::nullopt;
            // Undoes the folding: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
            const auto residual = (std::int64_t)(*z >> 1) ^ -(std::int64_t)(*z & 1);
            // The writer's step solved for q. With 100 and 103 behind it, a residual of 1 gives 1
            // + 206 - 100 = 107. A wrong residual would spoil the rest of the channel, as later
            // values build on it.
            const std::int64_t q = residual + 2 * previous - beforePrevious;
            audio.setSample(ch, i, (double) q * kQuantum);
            beforePrevious = previous;
            previous = q;
        }
    }
    return audio;
}

juce::File goldenFile(const Scenario& scenario)
{
    return goldenFolder().getChildFile(juce::String(scenario.name) + ".grsg");
}

// The parameter is a row number of scenarios(), turned into the row inside the test.
class GoldenOutput : public ::testing::TestWithParam<size_t>
{
};
} // namespace

TEST_P(GoldenOutput, TheChainReproducesItsStoredRender)
{
    const auto& scenario = scenarios()[GetParam()];
    const auto golden = readGolden(goldenFile(scenario));
    ASSERT_TRUE(golden.has_value()) << goldenFile(scenario).getFullPathName() << " is missing or damaged";

    const auto actual = render(scenario);
    // Channel and frame counts are asserted first, because the loops below index the stored buffer
    // by the sizes of the new one.
    ASSERT_EQ(actual.getNumChannels(), golden->getNumChannels());
    ASSERT_EQ(actual.getNumSamples(), golden->getNumSamples());

    for (int ch = 0; ch < actual.getNumChannels(); ++ch)
    {
        double worst = 0.0;
        int worstAt = 0, firstAt = -1;
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const double d = std::abs(actual.getSample(ch, i) - golden->getSample(ch, i));
            // Written as a negation so that a NaN counts as a difference: comparing NaN with <= is
            // false, whereas d > kTolerance would let it through.
            if (! (d <= kTolerance) && firstAt < 0)
                firstAt = i;
            if (! (d <= worst))
            {
                worst = d;
                worstAt = i;
            }
        }
        // firstAt stays -1 while the channel is within tolerance. The check does not abort, so
        // both channels are reported in one run.
        EXPECT_LT(firstAt, 0) << "channel " << ch << " first differs at sample " << firstAt << "; largest difference "
                              << worst << " at sample " << worstAt;
    }
}

// Covers as many rows as the table has, so a new row becomes a test without a change here; it
// fails until its file has been written.
INSTANTIATE_TEST_SUITE_P(States, GoldenOutput, ::testing::Range<size_t>(0, scenarios().size()),
                         [](const auto& info) { return std::string(scenarios()[info.param].name); });

// The generator mode (see the top of this file).
TEST(GoldenOutputFiles, DISABLED_WriteGoldens)
{
    const char* only = std::getenv("GRS_GOLDEN");
    for (const auto& scenario : scenarios())
    {
        // Unset and empty both mean that every row is written. A name that matches no row skips
        // them all and writes nothing.
        if (only != nullptr && *only != '\0' && std::string(only) != scenario.name)
            continue;
        const auto audio = render(scenario);
        EXPECT_TRUE(writeGolden(goldenFile(scenario), audio)) << scenario.name;
        const auto back = readGolden(goldenFile(scenario));
        ASSERT_TRUE(back.has_value()) << scenario.name;
        // Reads the new file back through the code the comparison uses. Rounding alone moves a
        // sample by half a quantum at most, so a whole quantum suffices as the limit.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR(back->getSample(ch, i), audio.getSample(ch, i), kQuantum) << scenario.name;
    }
}
