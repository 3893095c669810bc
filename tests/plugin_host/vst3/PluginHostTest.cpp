// The built VST3 bundle, loaded and driven through the framework's VST3 hosting the way a
// host does it: scan, instantiate, negotiate buses, read parameters, save and recall state,
// prepare and process on an audio thread of its own.
#include "HostedPlugin.h"
#include "RealtimeWatch.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <vector>

using namespace grs_host_test;

namespace
{
// Expected three times: as the audio class name in the raw factory, as the scanned description's
// name and as the loaded instance's name.
constexpr const char* kProductName = "Grisan Vazododavi";
constexpr const char* kVendor = "Korvel";
// Handed to allocationSitesIn to pick out the allocation sites that belong to the plug-in's own
// library; it has to follow the library's file name if that changes.
constexpr const char* kModuleFileFragment = "Grisan Vazododavi.so";

// The class ids hosts store in their projects: derived from the maker code "KRVL" and the
// plug-in code "GRSN". They must never change.
std::array<unsigned char, 16> classId(juce::uint32 a, juce::uint32 b)
{
    // The first two words tell the classes apart, the last two are the same for both. In this
    // module even the first word is shared, so the component and controller ids differ in the
    // second word alone.
    const juce::uint32 words[4] { a, b, 0x4B52564Cu /* KRVL */, 0x4752534Eu /* GRSN */ };
    std::array<unsigned char, 16> id {};
    // Each word is written most significant byte first, whatever the machine's byte order. For w =
    // 2 the shifts 24, 16, 8 and 0 put 4B 52 56 4C into bytes 8 to 11.
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            id[(size_t) (w * 4 + i)] = (unsigned char) (words[w] >> (24 - 8 * i));
    return id;
}

// One row of the parameter table, for either kind of parameter. An empty choices list marks a
// float; the parameter test branches on that, so a choice row needs at least one item.
struct ExpectedParameter
{
    // The plain text id. The host shows its hash, so comparisons go through vstParameterId, and a
    // single changed letter here gives a different number.
    juce::String id;
    juce::String name;
    float minimum = 0, maximum = 0, defaultValue = 0, skew = 1; // floats
    juce::StringArray choices;                                  // choice parameters: the items
    // Index into choices, not a normalised value; float rows leave it at 0 and it is not read for
    // them.
    int defaultIndex = 0;
};

ExpectedParameter floatParam(juce::String id, juce::String name, float lo, float hi, float def, float skew = 1.0f)
{
    // The values fill the struct in declaration order. Four of them are neighbouring floats, so
    // reordering those members would swap range, default and skew without a compile error.
    return { std::move(id), std::move(name), lo, hi, def, skew, {}, 0 };
}

ExpectedParameter choiceParam(juce::String id, juce::String name, juce::StringArray items, int def)
{
    // The range fields are placeholders here: the test reads items and defaultIndex for a choice
    // and never looks at minimum, maximum or skew.
    return { std::move(id), std::move(name), 0, 0, 0, 1, std::move(items), def };
}

// The order of the rows is part of the expectation: row i is compared with host parameter i, so a
// new row must stand at the position where the plug-in declares it.
std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> p {
        floatParam("inputGain", "Input Gain", -36, 36, 0),
        floatParam("outputGain", "Output Gain", -36, 36, 0),
        floatParam("dry_wet_mix", "Dry/Wet Mix", 0, 100, 100),
        floatParam("morph", "Morph", 0, 1, 0),
        floatParam("hysteresisWidth", "Hysteresis Width", 0, 1, 0.5f),
        floatParam("surgeDuration", "Surge Duration", 0, 2, 1),
        choiceParam("slot1_type", "Slot 1 Type", { "Envelope", "LFO" }, 0),
        choiceParam("slot2_type", "Slot 2 Type", { "Envelope", "LFO" }, 1),
    };
    // Both slots' envelope rows come before any LFO row, which is why envelopes and LFOs have
    // separate loops instead of one loop per slot.
    for (const juce::String s : { "1", "2" })
    {
        const auto id = "slot" + s + "_env_";
        const auto name = "Slot " + s + " Env ";
        p.push_back(floatParam(id + "gain", name + "Gain", -36, 36, 0));
        // A skew below 1 gives the low end of the range more travel. The default 5 of 10000 is
        // 0.0005 of the range, and 0.0005 to the power 0.2 puts it at about 0.219 normalised.
        p.push_back(floatParam(id + "attack", name + "Attack", 0, 10000, 5, 0.2f));
        p.push_back(floatParam(id + "release", name + "Release", 0, 10000, 150, 0.2f));
        p.push_back(choiceParam(id + "input", name + "Input", { "Off", "Main", "Sidechain" }, 0));
        p.push_back(floatParam(id + "hpfHz", name + "HPF Hz", 0, 500, 0, 0.3f));
    }
    for (const juce::String s : { "1", "2" })
    {
        const auto id = "slot" + s + "_lfo_";
        const auto name = "Slot " + s + " LFO ";
        p.push_back(choiceParam(id + "shape", name + "Shape", { "Off", "Sin", "Tri", "Saw", "Sq", "Random" }, 0));
        p.push_back(floatParam(id + "rate", name + "Rate", 0.01f, 20, 1, 0.3f));
        p.push_back(choiceParam(id + "units", name + "Units", { "Hz", "BPM" }, 0));
        p.push_back(choiceParam(id + "div", name + "Div", { "1/16", "1/8", "1/4", "1/2", "Bar", "2 Bar", "4 Bar" }, 2));
        p.push_back(choiceParam(id + "flavor", name + "Flavor", { "Str", "Tri", "Dot" }, 0));
        p.push_back(floatParam(id + "phase", name + "Phase", -180, 180, 0));
    }
    // Id suffixes, paired by index with the display names below. They are spelled independently of
    // the main parameters' ids: the mix target is "dryWetMix" although the parameter itself is
    // "dry_wet_mix", and the hash makes that difference count.
    const char* targets[] { "morph", "surgeDuration", "coercivity", "inputGain", "outputGain", "dryWetMix" };
    const char* targetNames[] { "Morph", "Surge", "Coercivity", "Input Gain", "Output Gain", "Mix" };
    // The slot is the outer loop, so slot 1's six depths take positions 30 to 35 and slot 2's take
    // 36 to 41.
    for (const juce::String s : { "1", "2" })
        for (int t = 0; t < 6; ++t)
            p.push_back(
                floatParam("modDepth_slot" + s + "_" + targets[t], "Mod Depth S" + s + " " + targetNames[t], -1, 1, 0));
    return p;
}

// Gives each test that uses it a fresh instance at loadPlugin's defaults, 48 kHz and 512 samples.
// Tests that need another rate, or two instances, load their own.
struct PluginTest : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use plugin
        // without a null check of their own.
        plugin = loadPlugin();
        ASSERT_NE(plugin, nullptr) << "could not load " << kBundlePath;
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp failed, so the pointer can still be null here.
        if (plugin != nullptr)
            plugin->releaseResources();
        // Destroyed before the message loop runs, so that work posted during the release is
        // handled now and not in the middle of the next test.
        plugin.reset();
        pumpHostMessages(20);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// Largest sample difference over all channels of a in the half-open range [from, to). b needs at
// least as many channels as a, and both need at least `to` samples; an empty range gives 0.
template <typename Sample>
Sample maxAbsDifference(const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b, int from, int to)
{
    Sample worst = 0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            worst = std::max(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return worst;
}

// Stops at the first bad sample and writes its position and value to where, which stays untouched
// on success. Exact zeros pass: silence is fine, a subnormal remainder is not.
template <typename Sample>
bool allFiniteAndNormal(const juce::AudioBuffer<Sample>& buffer, juce::String& where)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = buffer.getSample(ch, i);
            // Classified in the buffer's own sample type, because the limits differ: 1e-40 is
            // subnormal as a float but an ordinary normal number as a double.
            const int kind = std::fpclassify(v);
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
            {
                where = "channel " + juce::String(ch) + " sample " + juce::String(i) + " value " + juce::String(v);
                return false;
            }
        }
    return true;
}

// Latency of the oversampler the plug-in uses at a factor index, computed independently.
int expectedLatency(int index, int blockSize)
{
    // The index is a power of two, so 1 means 2x and 3 means 8x. Index 0 means no oversampling,
    // hence no filters and no delay.
    if (index == 0)
        return 0;
    // The half-band IIR filters have a fractional delay, and the last argument leaves it unpadded.
    // Filter type and both flags must match the plug-in's choice, or the expected latency differs.
    juce::dsp::Oversampling<double> oversampling(
        2, (size_t) index, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true, false);
    oversampling.initProcessing((size_t) blockSize);
    // The cast drops the fraction, so a delay of 4.9 samples would count as 4. The test compares
    // exactly, so the plug-in has to round the same way.
    return (int) oversampling.getLatencyInSamples();
}
} // namespace

//==============================================================================
TEST(ModuleFactory, ExposesOneAudioComponentAndOneEditControllerWithFrozenIds)
{
    // This test bypasses the framework's hosting and talks to the library directly, because the
    // raw 16-byte class ids are what has to stay fixed. The calls must nest: load, module entry,
    // factory, then the reverse.
    const auto library = bundleLibrary();
    ASSERT_TRUE(library.existsAsFile()) << library.getFullPathName();

    // RTLD_NOW resolves symbols at load time, so an unresolved function fails here with a message
    // from dlerror instead of at its first call. RTLD_LOCAL keeps the module's symbols from
    // serving libraries loaded later.
    void* handle = dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    using EntryFunction = bool (*)(void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*) ();
    auto* moduleEntry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
    auto* moduleExit = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
    auto* getFactory = reinterpret_cast<FactoryFunction>(dlsym(handle, "GetPluginFactory"));
    ASSERT_NE(moduleEntry, nullptr);
    ASSERT_NE(moduleExit, nullptr);
    ASSERT_NE(getFactory, nullptr);
    // The module has to be initialised before its factory is requested; on this platform the entry
    // function takes the library handle.
    ASSERT_TRUE(moduleEntry(handle));

    auto* factory = getFactory();
    ASSERT_NE(factory, nullptr);

    Steinberg::PFactoryInfo info {};
    ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
    EXPECT_STREQ(info.vendor, kVendor);

    // Counted as well as checked, so a class that is missing or registered twice fails after the
    // loop. Classes of other categories are passed over.
    int components = 0, controllers = 0;
    for (int i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo classInfo {};
        ASSERT_EQ(factory->getClassInfo(i, &classInfo), Steinberg::kResultOk);
        // The SDK stores the id as plain char, whose sign depends on the platform. Copying the 16
        // raw bytes into unsigned ones makes them comparable with classId's result.
        std::array<unsigned char, 16> cid {};
        std::memcpy(cid.data(), classInfo.cid, 16);

        if (std::strcmp(classInfo.category, "Audio Module Class") == 0)
        {
            ++components;
            EXPECT_STREQ(classInfo.name, kProductName);
            EXPECT_EQ(cid, classId(0xABCDEF01u, 0x9182FAEBu));
        }
        else if (std::strcmp(classInfo.category, "Component Controller Class") == 0)
        {
            ++controllers;
            EXPECT_EQ(cid, classId(0xABCDEF01u, 0x1234ABCDu));
        }
    }
    EXPECT_EQ(components, 1);
    EXPECT_EQ(controllers, 1);

    // The order matters: the factory's code lives in the library, so its reference is given back
    // while the module is still initialised, and the library is unloaded last.
    factory->release();
    moduleExit();
    dlclose(handle);
}

TEST(ModuleScan, FindsOneEffectWithNameAndVendor)
{
    // The array owns the descriptions, so it must outlive the reference d taken from it.
    auto types = describeBundle();
    ASSERT_EQ(types.size(), 1);
    const auto& d = *types[0];
    EXPECT_EQ(d.name, kProductName);
    EXPECT_EQ(d.manufacturerName, kVendor);
    EXPECT_EQ(d.pluginFormatName, "VST3");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_TRUE(d.category.contains("Fx")) << d.category;
    // Two channels are the main stereo input alone; the sidechain, which is off by default, does
    // not add to the count.
    EXPECT_EQ(d.numInputChannels, 2);
    EXPECT_EQ(d.numOutputChannels, 2);
}

TEST_F(PluginTest, ListsItsOneProgramWithAName)
{
    // As a validator scans programs: the program lists of the unit interface.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        // Called back by getExtensions when the instance is a VST3 one; otherwise component stays
        // null and the assertion after the call stops the test. The pointer is borrowed from the
        // plug-in, so it is not released here.
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions(visitor);
    auto* component = visitor.component;
    ASSERT_NE(component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface adds a reference, which the release at the end of the test gives
    // back. It must go back before the fixture destroys the instance.
    ASSERT_EQ(component->queryInterface(Steinberg::Vst::IUnitInfo::iid, (void**) &units), Steinberg::kResultOk);
    ASSERT_NE(units, nullptr);

    ASSERT_EQ(units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ(units->getProgramListInfo(0, list), Steinberg::kResultOk);
    ASSERT_EQ(list.programCount, 1);
    Steinberg::Vst::String128 name {};
    // Programs are addressed by the list's id, which need not equal its index 0, so the id comes
    // from the info just read.
    ASSERT_EQ(units->getProgramName(list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ(juce::String(juce::CharPointer_UTF16((const juce::CharPointer_UTF16::CharType*) name)), "Init");
    units->release();
}

TEST_F(PluginTest, DeclaresInputSidechainAndOutputBuses)
{
    EXPECT_EQ(plugin->getName(), kProductName);
    ASSERT_EQ(plugin->getBusCount(true), 2);
    ASSERT_EQ(plugin->getBusCount(false), 1);

    struct Bus
    {
        bool isInput;
        int index;
        const char* name;
        bool enabledByDefault;
    };
    const Bus buses[] { { true, 0, "Input", true }, { true, 1, "Sidechain", false }, { false, 0, "Output", true } };
    for (const auto& b : buses)
    {
        SCOPED_TRACE(b.name);
        auto* bus = plugin->getBus(b.isInput, b.index);
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(bus->getName(), b.name);
        // This asks for the declared default; the checks after the loop ask for the current state.
        // A fresh instance must agree on both, with the sidechain off until a host turns it on.
        EXPECT_EQ(bus->isEnabledByDefault(), b.enabledByDefault);
        // Holds for the sidechain too: although disabled, it declares stereo as the layout it
        // takes when it is enabled.
        EXPECT_EQ(bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_TRUE(plugin->getBus(true, 0)->isEnabled());
    EXPECT_FALSE(plugin->getBus(true, 1)->isEnabled());
    EXPECT_TRUE(plugin->getBus(false, 0)->isEnabled());
}

TEST_F(PluginTest, AcceptsAndRefusesBusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        Set in, sidechain, out;
        bool accepted;
    };
    // The rows describe one rule: main input and output must match and be mono or stereo, while a
    // sidechain beside a stereo main bus may be absent, mono or stereo.
    const Case cases[] {
        { "stereo, no sidechain", Set::stereo(), Set::disabled(), Set::stereo(), true },
        { "mono, no sidechain", Set::mono(), Set::disabled(), Set::mono(), true },
        { "stereo with mono sidechain", Set::stereo(), Set::mono(), Set::stereo(), true },
        { "stereo with stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::disabled(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::disabled(), Set::mono(), false },
        { "5.1", Set::create5point1(), Set::disabled(), Set::create5point1(), false },
        { "stereo with 5.1 sidechain", Set::stereo(), Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        // A layout needs an entry for each bus in bus order. A switched-off sidechain is therefore
        // added as a disabled set and not left out.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.inputBuses.add(c.sidechain);
        layout.outputBuses.add(c.out);
        // This only asks whether the layout would be accepted and does not apply it, so the cases
        // cannot influence one another.
        EXPECT_EQ(plugin->checkBusesLayoutSupported(layout), c.accepted) << c.what;
    }
}

TEST_F(PluginTest, ExposesEveryParameterWithIdNameRangeDefaultAndSteps)
{
    const auto expected = expectedParameters();
    const auto& params = plugin->getParameters();
    // Guards the table itself: 8 global rows, 2 x 5 envelope, 2 x 6 LFO and 2 x 6 modulation depth
    // rows make 42. The lane slots start at this index.
    ASSERT_EQ(expected.size(), 42u);

    // The tree's parameters come first; the host's own bypass parameter is last.
    ASSERT_GE(params.size(), (int) expected.size() + 1);
    EXPECT_EQ(params.getLast()->getName(64), "Bypass");

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        // The base parameter class offers no id, so the cast is needed to reach getParameterID.
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*>(params[(int) i]);
        ASSERT_NE(p, nullptr);
        SCOPED_TRACE(e.id.toStdString());

        EXPECT_EQ(p->getParameterID(), vstParameterId(e.id));
        EXPECT_EQ(p->getName(1024), e.name);
        EXPECT_TRUE(p->isAutomatable());

        if (e.choices.isEmpty())
        {
            // Continuous to the host: no step count.
            EXPECT_EQ(p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
            // The text is parsed back into a number, so this checks the range as the user reads
            // it. The default gets a wider tolerance below because it also passes through the
            // normalised, possibly skewed value.
            EXPECT_NEAR(p->getText(0.0f, 64).getFloatValue(), e.minimum, 1e-4);
            EXPECT_NEAR(p->getText(1.0f, 64).getFloatValue(), e.maximum, 1e-4);
            EXPECT_NEAR(p->getText(p->getDefaultValue(), 64).getFloatValue(), e.defaultValue, 1e-3);
            const juce::NormalisableRange<float> range(e.minimum, e.maximum, 0.0f, e.skew);
            EXPECT_NEAR(p->getDefaultValue(), range.convertTo0to1(e.defaultValue), 1e-5);
        }
        else
        {
            // One step per item, spaced evenly from 0 to 1. The seven-item Div list with default
            // index 2 therefore has its default at 2/6, about 0.333.
            EXPECT_EQ(p->getNumSteps(), e.choices.size());
            EXPECT_EQ(p->getText(0.0f, 64), e.choices[0]);
            EXPECT_EQ(p->getText(1.0f, 64), e.choices[e.choices.size() - 1]);
            EXPECT_EQ(p->getText(p->getDefaultValue(), 64), e.choices[e.defaultIndex]);
        }
    }
}

TEST_F(PluginTest, ReportsTheOversamplingLatencyAtEachIndex)
{
    constexpr int kBlock = 512;
    plugin->prepareToPlay(48000.0, kBlock);
    EXPECT_EQ(plugin->getLatencySamples(), 0);

    // The sequence climbs, returns to 0 and then jumps both ways, so a latency left over from an
    // earlier factor would show. The instance is not prepared again in between.
    for (int index : { 1, 2, 3, 4, 0, 4, 2 })
    {
        SCOPED_TRACE("oversampling index " + juce::String(index));
        juce::NamedValueSet change;
        change.set("oversampling", index);
        applyPluginSettings(*plugin, change);

        // The new factor is taken up by the audio thread at its next block.
        auto input = makeSine<float>(48000.0, 440.0, 0.5, kBlock * 2);
        // Two blocks of 512, so at least one full block runs after the new factor has been picked
        // up.
        auto output = process(*plugin, input, kBlock);
        // The latency change reaches the host through the message loop, so reading it without this
        // wait could still give the old value.
        pumpHostMessages(50);

        EXPECT_EQ(plugin->getLatencySamples(), expectedLatency(index, kBlock));
        juce::String where;
        EXPECT_TRUE(allFiniteAndNormal(output, where)) << where;
    }
}

TEST_F(PluginTest, DefaultStatePassesASineBelowFullScaleAndClampsOneAbove)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;
    plugin->prepareToPlay(kRate, kBlock);
    const int n = (int) kRate; // one second; the last half is compared

    // Comparing sample by sample works because the default state has no latency; the first half
    // second is left out so that start-up transients have died away.
    const auto quiet = makeSine<float>(kRate, 1000.0, 0.5, n);
    const auto quietOut = process(*plugin, quiet, kBlock);
    // The 5 Hz DC blocker shifts a 1 kHz sine by 0.005 rad: a difference of at most 0.0025.
    EXPECT_LT(maxAbsDifference(quiet, quietOut, n / 2, n), 0.005f);

    const auto loud = makeSine<float>(kRate, 1000.0, 1.5, n);
    const auto loudOut = process(*plugin, loud, kBlock);
    float peak = 0.0f;
    // Separates clamping from mere scaling. A sine scaled down to a peak of 1 is above 0.99 for
    // about 9 % of the time, some 2200 of the 24000 samples, which is far below the 8000 required.
    int atTheRail = 0;
    for (int i = n / 2; i < n; ++i)
    {
        const float v = std::abs(loudOut.getSample(0, i));
        peak = std::max(peak, v);
        atTheRail += v > 0.99f ? 1 : 0;
    }
    EXPECT_NEAR(peak, 1.0f, 0.01f);
    // A 1.5 sine clamped at 1 stays on the rail for about 46 % of the time.
    EXPECT_GT(atTheRail, (n / 2) / 3);
}

TEST_F(PluginTest, DryWetZeroReturnsTheInputBitExactly)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    plugin->prepareToPlay(kRate, kBlock);
    setParameter(*plugin, "Dry/Wet Mix", 0.0f);

    const int n = 24000;
    const auto input = makeSine<float>(kRate, 220.0, 1.4, n); // loud enough to be shaped when wet
    const auto output = process(*plugin, input, kBlock);
    // After the 10 ms mix ramp every sample is the dry input.
    const int settled = 4800;
    // No tolerance, since a dry path that multiplied or delayed the signal would already differ.
    // The comparison starts at 100 ms, ten times the length of the ramp.
    EXPECT_EQ(maxAbsDifference(input, output, settled, n), 0.0f);
}

TEST(PluginPrecision, FloatOutputEqualsTheDoubleOutputConverted)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    auto single = loadPlugin(kRate, kBlock);
    auto dual = loadPlugin(kRate, kBlock);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(dual, nullptr);
    ASSERT_TRUE(dual->supportsDoublePrecisionProcessing());
    // Chosen before prepareToPlay, so that preparation sets up the double path. Precision belongs
    // to an instance, hence the two of them.
    dual->setProcessingPrecision(juce::AudioProcessor::doublePrecision);

    for (auto* p : { single.get(), dual.get() })
    {
        juce::NamedValueSet change;
        change.set("oversampling", 1);
        change.set("hysteresis", true);
        applyPluginSettings(*p, change);
        p->prepareToPlay(kRate, kBlock);
    }

    const int n = 12000;
    const auto input32 = makeSine<float>(kRate, 330.0, 1.2, n);
    // Widening a float to double is exact, so both instances get the same signal. A sine generated
    // directly in double would differ by rounding and spoil the exact comparison.
    juce::AudioBuffer<double> input64(2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            input64.setSample(ch, i, (double) input32.getSample(ch, i));

    const auto out32 = process(*single, input32, kBlock);
    const auto out64 = process(*dual, input64, kBlock);

    // Counts exact inequalities after rounding the double result to float. A float path that
    // rounded its intermediate steps would drift apart in the nonlinear stages and show up here.
    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            mismatches += out32.getSample(ch, i) != (float) out64.getSample(ch, i) ? 1 : 0;
    EXPECT_EQ(mismatches, 0);

    single->releaseResources();
    dual->releaseResources();
}

TEST(PluginState, SavedStateRestoresEqualParametersInAFreshInstance)
{
    auto first = loadPlugin();
    ASSERT_NE(first, nullptr);

    // Normalised values. Those for stepped parameters sit on the grid: 1.0 is "LFO", and 0.6 is
    // 3/5, the fourth of six shapes. Each lies at least 0.25 from its default, so a restore that
    // did nothing cannot pass.
    const std::pair<const char*, float> changes[] {
        { "Input Gain", 0.75f },       { "Output Gain", 0.2f },
        { "Dry/Wet Mix", 0.4f },       { "Morph", 0.33f },
        { "Slot 1 Type", 1.0f },       { "Slot 2 LFO Shape", 0.6f },
        { "Slot 1 Env Attack", 0.5f }, { "Mod Depth S2 Mix", 0.9f },
    };
    for (const auto& [name, value] : changes)
        setParameter(*first, name, value);

    juce::MemoryBlock saved;
    first->getStateInformation(saved);

    auto second = loadPlugin();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(saved.getData(), (int) saved.getSize());
    // The restored values reach the host's parameter objects through the message loop; comparing
    // without this wait could read the defaults.
    pumpHostMessages(100);

    const auto& a = first->getParameters();
    const auto& b = second->getParameters();
    ASSERT_EQ(a.size(), b.size());
    // The host's copy of the first instance keeps the values as it set them; the plug-in
    // snaps stepped parameters to their grid. Both mean the same value.
    for (int i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(b[i]->getText(b[i]->getValue(), 64), a[i]->getText(a[i]->getValue(), 64)) << a[i]->getName(64);
        EXPECT_NEAR(b[i]->getValue(), a[i]->getValue(), 1e-3f) << a[i]->getName(64);
    }

    // The changed values are really there, not both at their defaults.
    for (const auto& [name, value] : changes)
        EXPECT_NEAR(findParameter(*second, name)->getValue(), value, 0.02f) << name;
}

TEST(PluginRates, EverySampleRateAndBlockSizeGivesFiniteNormalOutput)
{
    const double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
    // Covers single samples, odd sizes, sizes that are not powers of two and the 4096 the instance
    // was loaded for.
    const int blockSizes[] { 1, 2, 3, 17, 64, 333, 512, 1024, 4096 };

    struct Config
    {
        const char* what;
        bool hot;
    };
    // Each setup and rate gets a fresh instance, but the nine block sizes share it, so preparing
    // again after a release is tested too. That makes 72 runs.
    for (const Config config : { Config { "default", false }, Config { "hysteresis, surge, 4x", true } })
        for (double rate : rates)
        {
            auto plugin = loadPlugin(rate, 4096);
            ASSERT_NE(plugin, nullptr);
            if (config.hot)
            {
                juce::NamedValueSet change;
                change.set("oversampling", 2);
                change.set("hysteresis", true);
                change.set("overflowMode", 4);
                applyPluginSettings(*plugin, change);
                // 0.9 of the range -36 to 36 is a gain of 28.8, which drives the 1.3 sine far past
                // full scale.
                setParameter(*plugin, "Input Gain", 0.9f);
            }

            for (int blockSize : blockSizes)
            {
                SCOPED_TRACE(juce::String(config.what) + " at " + juce::String(rate) + " Hz, block "
                             + juce::String(blockSize));
                plugin->prepareToPlay(rate, blockSize);
                // A burst, then silence: the filters' tails decay towards the denormal range.
                const int burst = juce::jmin(4096 * 2, juce::jmax(blockSize * 4, (int) (rate * 0.01)));
                // At 48 kHz a block size of 1 gives a burst of 480 samples, the 10 ms minimum, and
                // 4096 gives the 8192 cap. The silence is twice as long as the burst.
                const auto input = makeSine<float>(rate, 997.0, 1.3, burst, burst * 2);
                const auto output = process(*plugin, input, blockSize);
                juce::String where;
                EXPECT_TRUE(allFiniteAndNormal(output, where)) << where;
                plugin->releaseResources();
            }
        }
}

TEST(PluginRealtime, ProcessingNeitherAllocatesNorLocksAfterPreparation)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    auto plugin = loadPlugin(kRate, kBlock);
    ASSERT_NE(plugin, nullptr);

    // The hooks see what the module does: a state save allocates inside it.
    {
        // Proves that the watch can see this module at all. If its hooks caught nothing, the
        // comparisons below would set zero against zero and pass without testing anything.
        RealtimeWatch saving;
        juce::MemoryBlock state;
        saving.begin();
        plugin->getStateInformation(state);
        saving.end();
        ASSERT_GT(saving.allocationSitesIn(kModuleFileFragment), 0);
    }

    // Every stage busy: 8x oversampling, hysteresis, level normalising, both modulators,
    // and an LFO moving the morph so that tables render and cross-fade while audio runs.
    juce::NamedValueSet change;
    change.set("oversampling", 3);
    change.set("hysteresis", true);
    change.set("autoNormalize", true);
    applyPluginSettings(*plugin, change);
    setParameter(*plugin, "Slot 1 Env Input", 0.5f); // "Main"
    // Stepped values are index / (items - 1), here 1/5. Slot 2 is an LFO and slot 1 an envelope by
    // default, so neither type needs setting.
    setParameter(*plugin, "Slot 2 LFO Shape", 0.2f); // "Sin"
    // With the 0.3 skew, 0.8 becomes 0.8 to the power 1/0.3, about 0.475 of the range, or roughly
    // 9.5 Hz. The 2.1 seconds of input then hold about 20 LFO cycles.
    setParameter(*plugin, "Slot 2 LFO Rate", 0.8f);
    // Depths run from -1 to 1, so 0.75 is a depth of 0.5.
    setParameter(*plugin, "Mod Depth S2 Morph", 0.75f);
    plugin->prepareToPlay(kRate, kBlock);

    const auto input = makeSine<float>(kRate, 440.0, 0.9, kBlock * 400);

    // The framework's VST3 wrapper around processBlock takes its callback lock on every
    // call, and this framework version also copies a channel map per bus per call. A
    // bypassed run goes through the same wrapper code without the processor's block path
    // and shows which call sites and mutexes those are.
    auto* bypass = plugin->getParameters().getLast();
    ASSERT_EQ(bypass->getName(64), "Bypass");
    bypass->setValueNotifyingHost(1.0f);
    RealtimeWatch wrapperOnly;
    // The baseline. Both runs use the same input, block size and four unwatched blocks, so each
    // watches 396 blocks and their totals can be compared directly.
    process(*plugin, input, kBlock, &wrapperOnly, 4);

    bypass->setValueNotifyingHost(0.0f);
    RealtimeWatch processing;
    process(*plugin, input, kBlock, &processing, 4);

    EXPECT_TRUE(processing.onlyUsesWhatWasSeenBy(wrapperOnly))
        << "allocation sites:\n"
        << processing.describeAllocationSites() << "allocation sites of the wrapper alone:\n"
        << wrapperOnly.describeAllocationSites();
    // The site check alone would miss extra allocations made at a site the wrapper also uses;
    // equal totals rule that out.
    EXPECT_EQ(processing.allocations(), wrapperOnly.allocations());
    EXPECT_EQ(processing.locks(), wrapperOnly.locks());

    plugin->releaseResources();
}

//==============================================================================
namespace
{
// Magnitude of one frequency in a channel's samples [from, to), by the Goertzel recurrence.
double toneMagnitude(const juce::AudioBuffer<float>& buffer, double sampleRate, double hz, int from, int to)
{
    // The phase step per sample in radians: 1500 Hz at 48 kHz gives about 0.196. Only channel 0 is
    // read, and the range must not be empty because the result is divided by its length.
    const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < to; ++i)
    {
        const double s = buffer.getSample(0, i) + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Dividing by the length makes the result half the tone's amplitude when the range holds whole
    // periods, so a sine of 0.8 reads as 0.4.
    return std::sqrt(s1 * s1 + s2 * s2 - coeff * s1 * s2) / (double) (to - from);
}
} // namespace

TEST_F(PluginTest, ExposesTheLaneAutomationSlotsAfterTheTree)
{
    const auto& params = plugin->getParameters();
    // 42 tree parameters, 4 x 100 lane slots, the host's bypass.
    ASSERT_EQ(params.size(), 443);

    // The lane slots form four blocks of 100 starting at 42, 142, 242 and 342, so slot k of a
    // block is at its start plus k. Slot 99 of the last block is 441, just before the bypass at
    // 442.
    const struct
    {
        int index;
        const char* id;
        const char* name;
    } cases[] = { { 42, "auto_slot_0", "Lane 00 Amount" },
                  { 51, "auto_slot_9", "Lane 09 Amount" },
                  { 142, "auto_mod1_slot_0", "Lane 00 Mod 1 Depth" },
                  { 242, "auto_mod2_slot_0", "Lane 00 Mod 2 Depth" },
                  { 342, "auto_morph_slot_0", "Lane 00 Morph Depth" },
                  { 441, "auto_morph_slot_99", nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*>(params[c.index]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), vstParameterId(c.id));
        EXPECT_TRUE(p->isAutomatable());
        // The last row checks position and id alone.
        if (c.name != nullptr)
            EXPECT_EQ(p->getName(1024), c.name);
    }
}

TEST_F(PluginTest, AutomatingALaneSlotChangesTheSound)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;
    const int n = (int) kRate / 2;
    plugin->prepareToPlay(kRate, kBlock);
    const auto input = makeSine<float>(kRate, 500.0, 0.8, n);

    // The default mix is the identity lane alone: no third harmonic.
    const auto before = process(*plugin, input, kBlock);
    // 1500 Hz is three times the input's 500 Hz. The 12000 samples measured hold 125 whole periods
    // of the input and 375 of the harmonic, so the strong fundamental does not leak into the
    // reading.
    const double thirdBefore = toneMagnitude(before, kRate, 1500.0, n / 2, n);

    // Lane 01 is the third harmonic; its amount slot is host parameter 43.
    auto* amount = plugin->getParameters()[43];
    // Index 43 is the first amount slot, 42, plus lane 1. Checking the id makes a shifted
    // parameter list fail here and not as a missing harmonic later.
    ASSERT_EQ(dynamic_cast<juce::HostedAudioProcessorParameter*>(amount)->getParameterID(),
              vstParameterId("auto_slot_1"));
    amount->setValueNotifyingHost(1.0f);
    // The renderer mixes on its own thread and the audio side adopts the table at a block
    // start: keep processing, with pauses, until it is heard (bounded, for loaded machines).
    double thirdAfter = 0.0;
    // Stops at the first pass that is loud enough. The pauses matter because blocks are processed
    // faster than real time, and 50 of them give the renderer thread at least 2.5 seconds.
    for (int attempt = 0; attempt < 50 && thirdAfter <= 0.05; ++attempt)
    {
        const auto after = process(*plugin, input, kBlock);
        thirdAfter = toneMagnitude(after, kRate, 1500.0, n / 2, n);
        juce::Thread::sleep(50);
    }

    // The limits are far apart on purpose: 0.002 stands for an amplitude of 0.004 and 0.05 for one
    // of 0.1, so numerical residue cannot pass for the lane's effect.
    EXPECT_LT(thirdBefore, 0.002);
    EXPECT_GT(thirdAfter, 0.05);
}
