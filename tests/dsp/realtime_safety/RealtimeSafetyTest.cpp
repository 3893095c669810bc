/*
 * Drives a complete processing chain on one thread while another edits curves, renders tables and
 * switches oversampling factors, and demands that the processing thread neither allocates nor
 * takes a lock. A smaller test first proves that the counters register such events, since zeros
 * from hooks that see nothing would mean nothing. Both rest on RealtimeAudit, which counts for the
 * thread that uses it, so the figures are read there, copied to locals and checked after the join.
 * Edits reach the chain as rendered tables, which the lookup stage picks up between blocks.
 */
#include "RealtimeHooks.h"

#include "dsp/SeamlessTransferFunction.h"
#include "dsp/audio_pipeline/AudioInputWriter.h"
#include "dsp/audio_pipeline/AudioPipeline.h"
#include "dsp/audio_pipeline/DCBlockingFilter.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/GainStage.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
using namespace dsp_core;
using namespace dsp_core::audio_pipeline;
using realtime_test::RealtimeAudit;

// The plain waveshaper: adopts once per block and shapes every sample.
class LookupStage : public AudioProcessingStage
{
public:
    explicit LookupStage(const AudioEngine& e) : engine(e) {}
    void prepareToPlay(double sampleRate, int, int) override
    {
        // The cast is defined behaviour because the engine handed in by the test is not itself a
        // const object; preparing it is the one call here that needs write access.
        const_cast<AudioEngine&>(engine).prepareToPlay(sampleRate);
    }
    void process(juce::AudioBuffer<double>& buffer) override
    {
        engine.checkForNewLUT();
        engine.processBlock(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    }
    void reset() override {}
    juce::String getName() const override { return "Lookup"; }

private:
    // Not owned: the engine must outlive the stage. The test declares the transfer function before
    // the chain, so the chain is destroyed first.
    const AudioEngine& engine;
};

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in. Use
// it before any thread is started, as returning past a joinable std::thread terminates the
// program.
#define SKIP_WITHOUT_HOOKS()               \
    if (! realtime_test::hooksAvailable()) \
        GTEST_SKIP() << "the allocation and lock hooks are unavailable under sanitizers";

TEST(RealtimeSafety, HooksSeeAllocationsAndLocksOfTheAuditedThread)
{
    SKIP_WITHOUT_HOOKS();
    long allocations = 0, locks = 0;
    std::thread audited([&] {
        std::mutex mutex;
        RealtimeAudit audit;
        auto* p = new int(3);
        asm volatile("" : : "r"(p) : "memory"); // keep the pair from being elided
        delete p;
        mutex.lock();
        mutex.unlock();
        allocations = audit.allocations();
        locks = audit.locks();
    });
    audited.join();
    // One new and one delete make 2, while the lock/unlock pair counts as 1 because only the
    // acquisition is noted.
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(locks, 1);

    // Another thread's allocations are not counted.
    std::atomic<bool> go { false };
    // Created before the audit below begins, since starting a thread may itself allocate on this
    // one. It spins until the audit is live, so its new and delete fall inside the audited period.
    std::thread other([&go] {
        while (! go.load())
            std::this_thread::yield();
        auto* p = new int(4);
        asm volatile("" : : "r"(p) : "memory");
        delete p;
    });
    {
        RealtimeAudit audit;
        go.store(true);
        other.join();
        EXPECT_EQ(audit.allocations(), 0);
    }
}

TEST(RealtimeSafety, AudioSideCallsTakeNoLockAndAllocateNothing)
{
    SKIP_WITHOUT_HOOKS();

    SeamlessTransferFunction stf;
    auto& mixer = stf.getMixer();
    auto& engine = stf.getAudioEngine();
    stf.setVisualizerCallback([] {});
    stf.startSeamlessUpdates();

    AudioInputWriter::Capture capture; // an editor's ring attached, as while one is open
    capture.attach(std::make_unique<InputCaptureFifo>());
    capture.get()->prepare(2);
    auto inner = std::make_unique<AudioPipeline>();
    // The pipeline takes ownership on the next line; the raw pointer stays usable for gain changes
    // as long as the chain lives.
    auto* inputGain = new GainStage();
    inner->addStage(std::unique_ptr<AudioProcessingStage>(inputGain), StageTag::InputGain);
    inner->addStage(std::make_unique<AudioInputWriter>(&capture), StageTag::AudioInputWriter);
    inner->addStage(std::make_unique<LookupStage>(engine), StageTag::Waveshaper);
    inner->addStage(std::make_unique<DCBlockingFilter>(), StageTag::DcBlock);
    inner->addStage(std::make_unique<GainStage>(), StageTag::OutputGain);
    auto dryWet = std::make_unique<DryWetMixStage>(std::move(inner));
    auto* dryWetStage = dryWet.get();
    OversamplingWrapper frame(std::move(dryWet));
    frame.prepareToPlay(48000.0, 512, 2);

    juce::AudioBuffer<double> buffer(2, 512);
    std::atomic<bool> stop { false };
    std::atomic<bool> started { false };
    // Starting at -1 makes the final checks for 0 fail if the thread never stored its counts.
    long allocations = -1, locks = -1;
    int adoptions = 0;
    int factorsSeen = 0;

    std::thread audio([&] {
        RealtimeAudit audit;
        // Set after the audit exists, so the edits on the main thread begin only once blocks are
        // being counted.
        started.store(true);
        std::uint64_t heard = 0;
        double phase = 0.0;
        int block = 0;
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                double* data = buffer.getWritePointer(ch);
                for (int i = 0; i < 512; ++i)
                    data[i] = 0.9 * std::sin(phase + 0.01 * i + ch);
            }
            // 512 samples at 0.01 per sample, so the sine continues smoothly into the next block.
            phase += 5.12;
            if (block % 97 == 13)
                buffer.setSample(0, 7, std::nan("")); // the sanitising path too

            // What the processor does each block: parameters in, then the chain.
            inputGain->setGainLinear(0.5 + 0.5 * std::sin(block * 0.01));
            dryWetStage->setMix(block % 200 < 100 ? 1.0 : 0.6);
            mixer.setBlendAmount(0.5 + 0.5 * std::sin(block * 0.003)); // publishes: change callback on this thread
            mixer.setModulationValue(0, std::sin(block * 0.02));
            mixer.publishWeightChange();
            frame.process(buffer);

            // Host automation style writes from a non-message thread.
            mixer.setLaneAmplitude(block % 5, 0.1 * (block % 7));
            stf.getRenderTrigger().requestRender();
            if (auto* renderer = stf.getRenderer())
                renderer->requestRender();

            // Per-sample calls used by other stages.
            volatile double sink = engine.applyTransferFunction(0.3)
                                   + engine.evaluateLUTDerivative(engine.getReadTable(), 0.2);
            (void) sink;
            engine.advanceCrossfade();

            if (engine.getReadTable()->version != heard)
            {
                heard = engine.getReadTable()->version;
                ++adoptions;
            }
            // One bit per factor index: index 3 sets 0b01000, and indices 0 to 4 together give
            // 0b11111.
            factorsSeen |= 1 << frame.getFactorIndex();
            ++block;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        allocations = audit.allocations();
        locks = audit.locks();
    });

    while (! started.load())
        std::this_thread::yield();

    // Message thread: edits, immediate renders and factor changes while audio runs.
    std::vector<double> curve((size_t) LUTBuffer::kTableSize);
    const auto start = std::chrono::steady_clock::now();
    int step = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500))
    {
        grs_test::pumpMessages(5);
        for (int i = 0; i < LUTBuffer::kTableSize; ++i)
            curve[(size_t) i] = std::tanh((1.0 + step % 5) * LaneMixer::tablePosition(i));
        mixer.setLaneCurveData(step % 3, curve);
        if (step % 4 == 0)
            stf.renderLUTImmediate();
        // Steps 0, 10, 20, 30 and 40 select indices 0 to 4, so the loop has to get past step 40
        // within its 2.5 seconds for the last factor to run.
        if (step % 10 == 0)
            frame.setFactorIndex((step / 10) % OversamplingWrapper::kNumFactors);
        ++step;
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    // More than one version change must be heard; otherwise the zero counts would not cover
    // adopting a table rendered from the running edits.
    EXPECT_GT(adoptions, 1);
    EXPECT_EQ(factorsSeen, 0b11111); // every factor ran, each switch made on the audio thread
}
} // namespace
