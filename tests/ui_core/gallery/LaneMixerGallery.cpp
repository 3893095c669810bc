// Gallery pages of the lane mixer: 4, 10 and 100 lanes in Blend and in Scan, and the value
// card open over the window, on the curve area's surface.
#include "Gallery.h"

#include "editor_model/controllers/CurveEditorController.h"
#include "panels/LaneMixerPanel.h"
#include "ui_core/DesignTokens.h"

#include "support/MessagePump.h"

namespace
{
using grs_gallery::Page;
using transfer_function_editor::Controllers::CurveEditorController;

// The curve area's surface behind the transparent mixer.
class Surface : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(DesignTokens::Semantic::color().surface); }
};

// An active mixer on its surface in the window, over lanes with varied amounts and morph
// destinations, one of them named.
struct MixerScene
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    Surface surface;
    std::unique_ptr<LaneMixerPanel> panel;

    MixerScene(grs_test::TestWindow& window, int lanes, juce::Rectangle<int> bounds)
    {
        mixer.setNumLanes(lanes);
        for (int i = 0; i < lanes; ++i)
        {
            mixer.setLaneAmplitude(i, 0.15 + 0.8 * std::abs(std::sin(0.7 * i + 0.3)));
            mixer.setLaneBlendDepth(i, i % 3 == 0 ? 0.0 : 0.25 * std::cos(1.3 * i));
            mixer.setLaneCustomName(i, i == 1 ? "Bass" : juce::String());
        }
        controller.selectLane(1);
        panel = std::make_unique<LaneMixerPanel>(controller);
        surface.addAndMakeVisible(*panel);
        window.add(surface, bounds);
        panel->setBounds(surface.getLocalBounds().reduced(6));
        panel->activate(controller.captureSnapshot());
    }

    ~MixerScene() { panel->deactivate(); }
};

GRS_GALLERY_PAGES(lane_mixer)
{
    pages.emplace_back("lane-mixer", 1);
    for (int lanes : { 4, 10, 100 })
    {
        MixerScene scene(window, lanes, { 10, 10, 640, 150 });
        auto& panel = *scene.panel;
        auto& surface = scene.surface;
        panel.getMorphKnob().setValue(0.6, juce::sendNotificationSync);
        pages.back().add(juce::String(lanes) + " lanes, Blend, morph 60 %, lane 1 selected", surface);

        window.moveTo(*panel.getSlider(2));
        pages.back().add(juce::String(lanes) + " lanes, Blend, hover on lane 2 (its depth thumb)", surface);
        window.moveAway();

        panel.setMixerModeFromExternal(1);
        panel.getMorphKnob().setValue(0.3, juce::sendNotificationSync);
        pages.back().add(juce::String(lanes) + " lanes, Scan at 30 %", surface);
    }

    pages.emplace_back("lane-mixer-value-card", 1);
    {
        MixerScene scene(window, 10, { 10, 200, 640, 150 });
        auto& panel = *scene.panel;
        window.click(*panel.getSlider(3));
        window.click(*panel.getSlider(3));
        grs_test::pumpMessages(20);
        const auto area = juce::Rectangle<int>(0, 80, 660, 280);
        auto picture = grs_test::snapshot(window.content(), Page::kScale);
        pages.back().add("double-click on lane 3's fader: the value card on Base",
                         picture.getClippedImage((area.toFloat() * Page::kScale).toNearestInt()));
        panel.getValueCard().dismiss();

        // As the editor's modulation surface switches it: restyle, re-read the depths.
        for (int i = 0; i < 10; ++i)
            scene.mixer.setLaneModulationDepth(i, 0, 0.3 * std::sin(0.9 * i));
        panel.depthMode = true;
        panel.modulationSlot = 0;
        panel.refreshStyles();
        panel.getContainer().syncDepthsFromModel(-1, true, 0);
        pages.back().add("modulation depth mode, slot 1: every thumb shown in the secondary colour", scene.surface);
        window.moveAway();
    }
    grs_test::pumpMessages(10);
}
} // namespace
