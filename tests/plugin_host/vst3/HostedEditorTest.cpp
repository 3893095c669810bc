// The plug-in's editor view as a host opens it: created through the module's edit
// controller, embedded in a window of the host on the virtual X server, resized by the
// host, read back from the X server and closed again.
#include "HostedPlugin.h"

#include "FakeCommunityService.h"
#include "support/ScopedBaseUrl.h"
#include "support/TempHome.h"
#include "support/XDisplay.h"
#include "support/XScreenCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace grs_host_test;

namespace
{
constexpr int kWidth = 530;
constexpr int kHeight = 615;

class HostedEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (grs_test::xDisplayAvailable())
            return;
        const char* ci = std::getenv("CI");
        if (ci != nullptr && *ci != 0 && juce::String(ci) != "false")
            FAIL() << "No X display: scripts/test.sh starts Xvfb for these tests";
        GTEST_SKIP() << "No X display: run through scripts/test.sh, which starts Xvfb";
    }
};

// The host's window around the plug-in's view.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioProcessorEditor& view)
    {
        addAndMakeVisible(view);
        setBounds(8, 8, view.getWidth(), view.getHeight());
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
    }
    ~HostWindow() override { removeFromDesktop(); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// Audio through the instance on a thread of its own, paced at about real time.
class AudioThread
{
public:
    explicit AudioThread(juce::AudioPluginInstance& p) : plugin(p)
    {
        thread = std::thread([this] {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            double phase = 0.0;
            auto next = std::chrono::steady_clock::now();
            while (running.load())
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 0.13)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample(ch, i, (float) (0.5 * std::sin(phase)));
                plugin.processBlock(buffer, midi);
                blocks.fetch_add(1);
                next += std::chrono::microseconds(10667);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~AudioThread()
    {
        running.store(false);
        thread.join();
    }
    std::atomic<long> blocks { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

bool near(juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

int countUnlike(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! near(image.getPixelAt(x, y), colour, 12))
                ++n;
    return n;
}

TEST_F(HostedEditorTest, OpensAt530By615FollowsHostResizesWithinItsLimitsAndDrawsItsBands)
{
    // The view writes the installation id and reads the colours in the home folder.
    grs_test::TempHome home;
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> view(plugin->createEditorIfNeeded());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), kWidth);
    EXPECT_EQ(view->getHeight(), kHeight);

    {
        HostWindow window(*view);
        pumpHostMessages(400);
        EXPECT_EQ(view->getWidth(), kWidth);
        EXPECT_EQ(view->getHeight(), kHeight);

        struct Resize
        {
            int width, height, expectedWidth, expectedHeight;
        };
        for (const auto& r : { Resize { 400, 300, 510, 500 }, Resize { 2000, 2500, 1600, 2000 },
                               Resize { kWidth, kHeight, kWidth, kHeight } })
        {
            view->setSize(r.width, r.height);
            pumpHostMessages(100);
            EXPECT_EQ(view->getWidth(), r.expectedWidth) << r.width << " x " << r.height;
            EXPECT_EQ(view->getHeight(), r.expectedHeight) << r.width << " x " << r.height;
        }
        window.setSize(kWidth, kHeight);

        // The view paints on its own message loop, later under a slow sanitizer: read the
        // screen back until its bottom band shows, for a few seconds at most.
        juce::Image shot;
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            pumpHostMessages(100);
            shot = grs_test::captureScreenArea(window.getScreenBounds());
            if (shot.isValid() && ! near(shot.getPixelAt(kWidth / 2, 300), juce::Colours::black, 2)
                && countUnlike(shot, { 0, kHeight - 58, 58, 58 }, shot.getPixelAt(kWidth / 2, kHeight - 2)) > 200)
                break;
        }
        ASSERT_TRUE(shot.isValid());
        const juce::File gallery(GRS_GALLERY_DIR);
        gallery.createDirectory();
        const auto file = gallery.getChildFile("editor-hosted.png");
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk());
            juce::PNGImageFormat().writeImageToStream(shot, out);
        }

        // The view drew itself (the host's own window paints black): the curve area's plot.
        const auto plot = shot.getPixelAt(kWidth / 2, 300);
        EXPECT_FALSE(near(plot, juce::Colours::black, 2)) << plot.toDisplayString(false);
        // The bottom band, 58 rows: the logo fills the square at its left, the settings strip's
        // controls lie right of it (the strip paints no background of its own), its bottom rows
        // are empty.
        const auto band = shot.getPixelAt(kWidth / 2, kHeight - 2);
        EXPECT_FALSE(near(band, juce::Colours::black, 2));
        EXPECT_TRUE(near(shot.getPixelAt(kWidth - 1, kHeight - 58), band));
        EXPECT_GT(countUnlike(shot, { 0, kHeight - 58, 58, 58 }, band), 200);
        EXPECT_GT(countUnlike(shot, { 58, kHeight - 58, kWidth - 58, 40 }, band), 200);
        EXPECT_EQ(countUnlike(shot, { 70, kHeight - 3, 40, 3 }, band), 0);
        // The 32-pixel top band: its icons on its own background.
        EXPECT_GT(countUnlike(shot, { 0, 0, kWidth, 32 }, shot.getPixelAt(4, 16)), 100);
        // The curve area: the lane mixer's faders along its top, the mixed curve across the plot.
        EXPECT_GT(countUnlike(shot, { 0, 40, kWidth, 100 }, shot.getPixelAt(4, 90)), 200);
        EXPECT_GT(countUnlike(shot, { 20, 200, kWidth - 40, 300 }, plot), 100);
    }
    view = nullptr;
    pumpHostMessages(50);
}

TEST_F(HostedEditorTest, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    grs_test::TempHome home;
    grs_test::FakeCommunityService service;
    ASSERT_TRUE(service.isRunning());
    const grs_test::ScopedBaseUrl baseUrl(service.getBaseUrl());

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    plugin->setPlayConfigDetails(2, 2, 48000.0, 512);
    plugin->prepareToPlay(48000.0, 512);
    {
        AudioThread audio(*plugin);
        for (int round = 0; round < 20; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> view(plugin->createEditorIfNeeded());
            ASSERT_NE(view, nullptr);
            {
                HostWindow window(*view);
                pumpHostMessages(60);
                EXPECT_EQ(view->getWidth(), kWidth);
            }
            view = nullptr;
            pumpHostMessages(10);
        }
        EXPECT_GT(audio.blocks.load(), 20);
    }
    plugin->releaseResources();
    // Nothing of the windows reached the network.
    EXPECT_TRUE(service.requests().getArray()->isEmpty());
}
} // namespace
