#pragma once

#include "editor_model/SubscriptionToken.h"
#include "panels/EditingToolBase.h"
#include "panels/LaneValueEditCard.h"
#include "ui_core/ChoiceCombos.h"
#include "ui_core/CustomScrollBarLookAndFeel.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TextLabel.h"
#include "ui_core/VerticalSlider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dsp_core
{
class LaneMixer;
}

// The strip below the curve plot where the lanes are mixed: one column per lane (amount
// fader, depth thumb, label), the Blend / Scan / Series selector, the Morph knob, add and
// remove. Every edit goes through the controller's gestures; the 33 ms poll picks up lane
// changes made elsewhere (undo, presets, host state).
class LaneMixerPanel : public EditingToolBase,
                       public juce::Slider::Listener,
                       public juce::ScrollBar::Listener,
                       public juce::Timer
{
public:
    static constexpr int kPollMilliseconds = 33;

    class ScrollNotifyViewport : public juce::Viewport
    {
    public:
        std::function<void()> onVisibleAreaChanged;
        void visibleAreaChanged(const juce::Rectangle<int>&) override
        {
            if (onVisibleAreaChanged)
                onVisibleAreaChanged();
        }
    };

    // The scrolled content: lays the panel's faders and thumbs out in columns and owns the
    // lane labels, the scan highlight and the inline rename.
    class SliderContainer : public juce::Component
    {
    public:
        // The columns of n lanes in a container of `width` by `height`.
        struct Layout
        {
            int contentWidth = 0;
            int thumbWidth = 0; // d
            std::vector<juce::Rectangle<int>> sliders, thumbs, labels;
        };
        static Layout computeLayout(int n, int width, int height, bool withThumbs, bool scan, float handleSize,
                                    float margin);
        // The label weights of the scan highlight: (index, weight) of the one or two lit labels.
        static std::vector<std::pair<int, double>> scanWeights(int labelCount, double position);

        SliderContainer(transfer_function_editor::Controllers::CurveEditorController& controller,
                        std::vector<std::unique_ptr<ui_core::VerticalSlider>>& sliders,
                        std::vector<std::unique_ptr<ui_core::DepthThumb>>& thumbs);
        ~SliderContainer() override;

        void rebuildLabels();
        void syncDepthsFromModel(int excludeLane, bool modDepthMode, int slot);
        void updateScanHighlight();
        void beginInlineRename(int lane);

        juce::TextButton* getLabel(int lane) const;
        int getNumLabels() const noexcept { return (int) labels.size(); }
        juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.get(); }

        void paint(juce::Graphics& g) override;
        void resized() override;

        std::function<void(int)> onLabelRightClick;
        double scanPosition = 0.0;
        bool scanHighlightActive = false;
        bool suppressNextLabelClick = false;

    private:
        class LabelMouseListener;
        void finishRename(bool apply);
        void setLabelText(int lane);

        transfer_function_editor::Controllers::CurveEditorController& controller;
        std::vector<std::unique_ptr<ui_core::VerticalSlider>>& sliders;
        std::vector<std::unique_ptr<ui_core::DepthThumb>>& thumbs;
        std::vector<std::unique_ptr<juce::TextButton>> labels;
        std::vector<std::unique_ptr<LabelMouseListener>> labelListeners;
        tfe::SubscriptionToken selectionToken, renameToken;
        std::unique_ptr<juce::TextEditor> renameEditor;
        int renameLane = -1;
    };

    explicit LaneMixerPanel(transfer_function_editor::Controllers::CurveEditorController& controller);
    ~LaneMixerPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    void deactivate() override;
    juce::String getContextualDragInfo() const override;
    void refreshStyles() override;

    void timerCallback() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

    void setMixerModeFromExternal(int mode);
    void syncSlidersWithModel();
    // Message thread: stops the panel's own poll, also for later activations, for an owner
    // whose tick calls pollModel about as often; one clock fewer waking the message loop.
    void leavePollingToOwner();
    // What the poll does: the model sync while the panel is active, nothing otherwise.
    void pollModel();
    void rebuildSliders();
    void updateMixerModeUI();
    void updateSliderTooltips();
    void updateMorphKnobTooltip();
    void showMorphKnobContextMenu();
    void wireSliderDepthCallbacks();
    void applyBlendModulationToLane(int lane, double morph);
    void applyBlendModulationToUI(double morph, int exceptLane);

    // The ghost value of a lane: its effective Blend weight, kept within the fader's 0..1.
    static double ghostValue(double amplitude, double blendDepth, double morph, double mod0, double depth0, double mod1,
                             double depth1);
    // The Morph knob's tooltip for a knob value and selector id.
    static juce::String morphTooltip(double value, int selectorId);

    // Children for the owner and for tests.
    int getLaneColumnCount() const noexcept { return laneColumnCount; }
    ui_core::VerticalSlider* getSlider(int lane) const;
    ui_core::DepthThumb* getThumb(int lane) const;
    SliderContainer& getContainer() noexcept { return *container; }
    juce::Viewport& getViewport() noexcept { return *viewport; }
    juce::ScrollBar& getScrollBar() noexcept { return *scrollBar; }
    ui_core::IconButton& getAddLaneButton() noexcept { return *addLane; }
    ui_core::IconButton& getRemoveLaneButton() noexcept { return *removeLane; }
    ui_core::CompactComboBox& getModeSelector() noexcept { return *modeSelector; }
    ui_core::Rotary3DKnob& getMorphKnob() noexcept { return *morphKnob; }
    transfer_function_editor::LaneValueEditCard& getValueCard() noexcept { return *valueCard; }
    ui_components::HarmonicBalanceDisplay* getBalanceDisplay() const noexcept { return balanceDisplay.get(); }
    bool isScanMode() const noexcept { return scanMode; }
    // The items of the Morph knob's menu, as the menu's callback runs them.
    void runMorphMenuItem(int itemId);

    std::function<void(int)> onMixerModeChanged;
    std::function<int()> getMixerMode;
    std::function<void(bool)> onScanModeChanged;
    std::function<void(double)> onScanPositionRequested;

    // Written by the editor's modulation surface: the thumbs then edit this slot's depths.
    bool depthMode = false;
    int modulationSlot = 0;
    // The modulation surface switching the thumbs between the lanes' blend depths (off)
    // and their modulation depths of `modulationSlot` (on): restyled, re-read from the
    // model and, outside Scan, all shown while on. Nothing when the mode is unchanged.
    void setDepthMode(bool on);
    // The slot whose lane depths the thumbs show in depth mode (0 or 1; else nothing).
    void setModulationSlot(int slot);

private:
    class SliderFocusListener;
    class MorphKnobHoverListener;
    class SliderMouseTracker;

    dsp_core::LaneMixer* mixer() const;
    int laneCount() const;
    double morphValue() const;
    void createColumns();
    void styleThumb(ui_core::DepthThumb& thumb) const;
    void styleScrollBar();
    void syncScrollBar();
    void updateLaneButtons();
    void attachTrackers();
    void detachTrackers();
    void openValueCard(int lane, transfer_function_editor::LaneValueEditCard::Field field);
    void onLabelRightClicked(int lane);
    void hideThumb(ui_core::DepthThumb& thumb);
    void setHover(int lane, bool entered);

    int laneColumnCount = 0;
    std::vector<std::unique_ptr<ui_core::VerticalSlider>> sliders;
    std::vector<std::unique_ptr<ui_core::DepthThumb>> depthThumbs;
    // The amount each slider's tooltip shows (NaN: none yet), kept with the sliders.
    std::vector<double> tooltipAmounts;
    // Everything the model sync reads, as it last read it: a poll that finds it unchanged
    // touches no widget. The mixer's version advances with every published weight or content
    // change.
    struct SyncInputs
    {
        std::uint64_t mixerVersion = 0;
        int lanes = -1, columns = -1, draggedLane = -1, slot = 0;
        double morph = 0.0, modulation0 = 0.0, modulation1 = 0.0;
        bool depths = false, scan = false;
        bool operator==(const SyncInputs&) const = default;
    };
    SyncInputs currentSyncInputs() const;
    std::optional<SyncInputs> lastSync;
    std::unique_ptr<ui_components::HarmonicBalanceDisplay> balanceDisplay;
    ui_core::DynamicLabel* balanceLabel = nullptr;
    int hoveredLane = -1, draggedSliderLane = -1;
    std::unique_ptr<ScrollNotifyViewport> viewport;
    std::unique_ptr<SliderContainer> container;
    std::unique_ptr<juce::ScrollBar> scrollBar;
    std::unique_ptr<ui_core::CustomScrollBarLookAndFeel> scrollLookAndFeel;
    std::unique_ptr<SliderFocusListener> focusListener;
    std::unique_ptr<ui_core::IconButton> addLane, removeLane;
    std::unique_ptr<ui_core::CompactComboBox> modeSelector;
    std::unique_ptr<ui_core::Rotary3DKnob> morphKnob;
    std::unique_ptr<ui_core::TextLabel> morphCaption;
    bool scanMode = false;
    tfe::SubscriptionToken harmonicsToken, laneCountToken, laneSelectionToken;
    std::unique_ptr<transfer_function_editor::LaneValueEditCard> valueCard;
    int draggedThumbLane = -1;
    bool morphKnobDragging = false;
    bool active = false;
    bool ownerPolls = false;
    std::vector<std::unique_ptr<SliderMouseTracker>> trackers;
    std::unique_ptr<MorphKnobHoverListener> hoverListener;
    std::unique_ptr<ui_core::ComboBoxPopupLookAndFeel> popupLookAndFeel;

    JUCE_DECLARE_WEAK_REFERENCEABLE(LaneMixerPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LaneMixerPanel)
};
