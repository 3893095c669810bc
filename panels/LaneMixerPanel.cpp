/*
 * Shows one column per lane, with a slider for its amplitude, a thumb for a depth and a label, and
 * turns edits into controller calls. The model is the source of truth: change events and a poll
 * lead to syncSlidersWithModel, which copies values back without notifying, or rebuilds the
 * columns when the lane count has changed. The sliders and thumbs belong to the panel, while the
 * scrolling container lays them out and adds the labels. Scan mode hides sliders and thumbs and
 * lights the labels instead; activate and deactivate bracket polling and hover tracking.
 */
#include "panels/LaneMixerPanel.h"

#include "editor_model/controllers/CurveEditorController.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/RetireComponent.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetFactories.h"

#include <IconData.h>

#include <cmath>
#include <limits>

using transfer_function_editor::LaneValueEditCard;
using transfer_function_editor::Controllers::CurveEditorController;

namespace
{
juce::Colour semantic(std::size_t index)
{
    return DesignTokens::Semantic::color().at(index);
}

// The handle and the margin also decide the width of the thumb column: ceil(9 + 2.5) = 12 pixels,
// see computeLayout.
constexpr float kThumbHandle = 9.0f, kThumbBar = 2.0f, kThumbMargin = 2.5f;
constexpr int kLabelHeight = 16;

// The undo step of a depth-thumb drag: a modulation slot's lane depth, or the morph depth.
juce::String depthStepName(bool depthMode, int modulationSlot)
{
    // Slots count from 0 in the code and from 1 in the text, so slot 0 reads "Adjust Slot 1 Lane
    // Mod Depth".
    return depthMode ? "Adjust Slot " + juce::String(modulationSlot + 1) + " Lane Mod Depth"
                     : juce::String("Adjust Lane Depth");
}

// Round to nearest, ties to even (the default floating-point rounding mode).
int roundHalfEven(double v)
{
    return (int) std::nearbyint(v);
}

// A lane's label: its name or index, upper-cased, in a rounded box lit when selected or by
// the scan highlight.
class LaneLabelButton : public juce::TextButton
{
public:
    explicit LaneLabelButton(const juce::String& text) : juce::TextButton(text) {}

    void paintButton(juce::Graphics& g, bool highlighted, bool) override
    {
        const auto bounds = getLocalBounds().toFloat();
        const float radius = DesignTokens::Semantic::shape().radiusControl;
        const bool on = getToggleState();
        const auto fill = findColour(on ? buttonOnColourId : buttonColourId);
        if (! fill.isTransparent())
        {
            g.setColour(fill);
            g.fillRoundedRectangle(bounds, radius);
        }
        if (! on && highlighted)
        {
            g.setColour(juce::Colours::white.withAlpha(0.05f));
            g.fillRoundedRectangle(bounds, radius);
        }
        g.setColour(findColour(on ? textColourOnId : textColourOffId));
        g.setFont(ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f).withExtraKerningFactor(0.1f));
        // The upper case exists only in the painting; the button text keeps the name as it was
        // typed.
        g.drawFittedText(getButtonText().toUpperCase(), getLocalBounds().reduced(2), juce::Justification::centred, 1);
    }
};

// The inline rename field keeps every key typed into it, so none reaches the window's lane keys.
class RenameEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    bool keyPressed(const juce::KeyPress& key) override
    {
        // The base class runs first, so return and escape still reach their callbacks. Those may
        // retire this editor, so nothing of it is touched afterwards.
        juce::TextEditor::keyPressed(key);
        return true;
    }
};

// The result tells the caller whether a repaint is due. The comparison is exact, so even the
// smallest move counts as a change.
bool setIfChanged(double& field, double value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

// ---- Nested listeners ---------------------------------------------------------------------

class LaneMixerPanel::SliderContainer::LabelMouseListener : public juce::MouseListener
{
public:
    LabelMouseListener(SliderContainer& c, int l) : container(c), lane(l) {}

    void mouseDown(const juce::MouseEvent& e) override
    {
        // A JUCE button also reports a click for the right mouse button, on release. The flag set
        // here makes the label's onClick swallow that one click.
        if (! e.mods.isRightButtonDown())
            return;
        // The button's own click that follows must not select.
        container.suppressNextLabelClick = true;
        if (container.onLabelRightClick)
            container.onLabelRightClick(lane);
    }

    void mouseDoubleClick(const juce::MouseEvent&) override { container.beginInlineRename(lane); }

private:
    SliderContainer& container;
    int lane;
};

class LaneMixerPanel::SliderFocusListener : public juce::FocusChangeListener
{
public:
    SliderFocusListener(juce::Viewport& v, juce::Component& c) : viewport(v), container(c) {}

    // Scrolls a lane's control that takes the keyboard focus into view.
    void globalFocusChanged(juce::Component* focused) override
    {
        // Focus changes are reported for the whole desktop, so anything outside the lane container
        // is ignored.
        if (focused == nullptr || ! container.isParentOf(focused))
            return;
        const auto bounds = container.getLocalArea(focused, focused->getLocalBounds());
        const auto view = viewport.getViewPosition();
        // The view moves just far enough. With a view 200 wide at 0, a control whose right edge is
        // at 230 scrolls it to 30; a control already in view moves nothing.
        if (bounds.getX() < view.x)
            viewport.setViewPosition(bounds.getX(), 0);
        else if (bounds.getRight() > view.x + viewport.getWidth())
            viewport.setViewPosition(bounds.getRight() - viewport.getWidth(), 0);
    }

private:
    juce::Viewport& viewport;
    juce::Component& container;
};

class LaneMixerPanel::MorphKnobHoverListener : public juce::MouseListener
{
public:
    explicit MorphKnobHoverListener(LaneMixerPanel& p) : panel(p) {}

    // In blend-depth mode the thumbs show the morph destinations while the knob is hovered.
    void mouseEnter(const juce::MouseEvent&) override
    {
        // Both modes settle the thumbs' visibility themselves: scan mode hides them, and
        // modulation-depth mode shows them without a hover.
        if (panel.scanMode || panel.depthMode)
            return;
        for (auto& t : panel.depthThumbs)
            t->setVisible(true);
    }

    void mouseExit(const juce::MouseEvent&) override
    {
        if (panel.scanMode || panel.depthMode)
            return;
        for (auto& t : panel.depthThumbs)
            panel.hideThumb(*t);
    }

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
            panel.showMorphKnobContextMenu();
    }

private:
    LaneMixerPanel& panel;
};

// Reports the pointer entering or leaving a lane's slider or thumb, as one tracker is attached to
// both. The lane index is kept so that detachTrackers can find the two controls again.
class LaneMixerPanel::SliderMouseTracker : public juce::MouseListener
{
public:
    SliderMouseTracker(LaneMixerPanel& p, int l) : panel(p), lane(l) {}

    void mouseEnter(const juce::MouseEvent&) override { panel.setHover(lane, true); }
    void mouseExit(const juce::MouseEvent&) override { panel.setHover(lane, false); }

    int laneIndex() const noexcept { return lane; }

private:
    LaneMixerPanel& panel;
    int lane;
};

// ---- SliderContainer ----------------------------------------------------------------------

LaneMixerPanel::SliderContainer::SliderContainer(CurveEditorController& c,
                                                 std::vector<std::unique_ptr<ui_core::VerticalSlider>>& s,
                                                 std::vector<std::unique_ptr<ui_core::DepthThumb>>& t)
    : controller(c), sliders(s), thumbs(t)
{
}

LaneMixerPanel::SliderContainer::~SliderContainer()
{
    // JUCE keeps raw listener pointers, so each label lets go of its listener before either object
    // is destroyed.
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->removeMouseListener(labelListeners[i].get());
}

juce::TextButton* LaneMixerPanel::SliderContainer::getLabel(int lane) const
{
    // Callers rely on the null result: a lane of -1, meaning no lane, may be passed in.
    return lane >= 0 && lane < (int) labels.size() ? labels[(std::size_t) lane].get() : nullptr;
}

void LaneMixerPanel::SliderContainer::setLabelText(int lane)
{
    auto* label = getLabel(lane);
    if (label == nullptr)
        return;
    juce::String name;
    if (auto* m = controller.getLaneMixer(); m != nullptr && lane < m->getNumLanes())
        name = m->getLane(lane)->customName;
    // Without a mixer, a lane or a name of its own, the label shows the lane's index counted from
    // 0.
    label->setButtonText(name.isNotEmpty() ? name : juce::String(lane));
}

// Makes the labels anew and adds all children again in stacking order: sliders, labels, thumbs,
// and an open rename field in front. It runs after the columns are rebuilt and after a theme
// change. New labels have no bounds, so resized() has to follow.
void LaneMixerPanel::SliderContainer::rebuildLabels()
{
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->removeMouseListener(labelListeners[i].get());
    labels.clear();
    labelListeners.clear();
    removeAllChildren();
    if (renameEditor != nullptr)
        addChildComponent(*renameEditor);

    // Adding without showing keeps the slider's own visible flag, which matters in scan mode,
    // where the sliders are hidden.
    for (auto& s : sliders)
        addChildComponent(*s);

    const auto secondary = semantic(49);
    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        auto label = std::make_unique<LaneLabelButton>(juce::String(i));
        labels.push_back(std::move(label));
        setLabelText(i);
        auto& l = *labels.back();
        l.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        l.setColour(juce::TextButton::buttonOnColourId, secondary.withAlpha(0.15f));
        l.setColour(juce::TextButton::textColourOffId, semantic(11));
        l.setColour(juce::TextButton::textColourOnId, secondary);
        l.setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        // A click must not flip the lit state by itself: that state follows the controller's
        // selection events.
        l.setClickingTogglesState(false);
        l.setWantsKeyboardFocus(false);
        l.onClick = [this, i] {
            if (suppressNextLabelClick)
            {
                suppressNextLabelClick = false;
                return;
            }
            // A click on the selected lane clears the selection, which is passed as -1.
            controller.selectLane(controller.getSelectedLane() == i ? -1 : i);
        };
        labelListeners.push_back(std::make_unique<LabelMouseListener>(*this, i));
        l.addMouseListener(labelListeners.back().get(), false);
        addAndMakeVisible(l);
    }

    for (auto& t : thumbs)
        addChildComponent(*t);
    if (renameEditor != nullptr)
        renameEditor->toFront(false);

    // The event's index is compared with every label, so -1 turns them all off.
    selectionToken = controller.subscribeLaneSelectionChanged([this](const tfe::events::LaneSelectionChanged& e) {
        for (int i = 0; i < (int) labels.size(); ++i)
            labels[(std::size_t) i]->setToggleState(i == e.laneIndex, juce::dontSendNotification);
    });
    renameToken = controller.subscribeLaneRenamed([this](const tfe::events::LaneRenamed& e) {
        if (e.laneIndex >= 0 && e.laneIndex < (int) labels.size())
            labels[(std::size_t) e.laneIndex]->setButtonText(e.name.isNotEmpty() ? e.name : juce::String(e.laneIndex));
    });

    // The new labels start unlit, so the current selection is applied once by hand.
    const int selected = controller.getSelectedLane();
    for (int i = 0; i < (int) labels.size(); ++i)
        labels[(std::size_t) i]->setToggleState(i == selected, juce::dontSendNotification);
}

// Works from its arguments alone. For 4 lanes in 300 by 200 with thumbs, handle 9 and margin 2.5,
// the thumb column is 12, the left inset 6 and a column 294 / 4 = 73.5 wide. The first slider gets
// x 6, width 62 and height 184, its thumb x 68, width 12 and height 189, and its label x 0 and
// width 74. With 10 lanes the minimum of 36 applies, so the content is 366 wide and has to scroll.
LaneMixerPanel::SliderContainer::Layout LaneMixerPanel::SliderContainer::computeLayout(int n, int width, int height,
                                                                                       bool withThumbs, bool scan,
                                                                                       float handleSize, float margin)
{
    Layout layout;
    if (n <= 0)
        return layout;
    const int d = withThumbs ? (int) std::ceil(std::max(handleSize, 6.0f) + std::max(margin, 1.5f)) : 0;
    const int h0 = d / 2;
    const int minimum = 24 + d;
    const int available = width - h0;
    const float c = std::max((float) available / (float) n, (float) minimum);
    layout.thumbWidth = d;
    layout.contentWidth = h0 + roundHalfEven((double) n * c);
    const int t = scan ? 0 : std::max(height - kLabelHeight, 0);
    // The thumb reaches below the slider by half the handle, at least 3 pixels, so a handle at the
    // bottom of its track has room.
    const int u = handleSize > 6.0f ? (int) std::ceil(handleSize * 0.5f) : 3;
    for (int j = 0; j < n; ++j)
    {
        // Both edges are rounded from multiples of the column width, not from rounded widths.
        // Neighbours therefore share an edge, and the last edge is exactly the content width.
        const int x0 = h0 + roundHalfEven((double) j * c);
        const int x1 = h0 + roundHalfEven((double) (j + 1) * c);
        const int w = x1 - x0;
        layout.sliders.emplace_back(x0, 0, w - d, t);
        // The thumb takes the right end of the column. Shifting the label left by half the thumb
        // width centres it under the slider.
        layout.thumbs.emplace_back(x1 - d, 0, d, t + u);
        if (scan)
            layout.labels.emplace_back(x0 - h0, 0, w, height);
        else
            layout.labels.emplace_back(x0 - h0, t, w, kLabelHeight);
    }
    return layout;
}

void LaneMixerPanel::SliderContainer::resized()
{
    const int n = (int) sliders.size();
    if (n == 0)
    {
        setSize(0, getHeight());
        return;
    }
    // The first thumb speaks for all of them: when both of its colours are transparent, no column
    // width is set aside for thumbs.
    const bool withThumbs = ! thumbs.empty()
                            && ! (thumbs.front()->lineColour.isTransparent()
                                  && thumbs.front()->depthColour.isTransparent());
    const float handle = thumbs.empty() ? kThumbHandle : thumbs.front()->thumbSize;
    const float margin = thumbs.empty() ? kThumbMargin : thumbs.front()->spareSize;
    // The first slider's visibility stands for scan mode, so the sliders must be shown or hidden
    // before this method runs.
    const bool slidersShown = sliders.front()->isVisible();
    const auto layout = computeLayout(n, getWidth(), getHeight(), withThumbs, ! slidersShown, handle, margin);
    // The nested call ends the recursion, because the content width leads to itself: 10 lanes
    // asked for 300 give 366, and asked for 366 give 366 again.
    if (getWidth() != layout.contentWidth)
        setSize(layout.contentWidth, getHeight()); // lays out again through this call
    const int u = handle > 6.0f ? (int) std::ceil(handle * 0.5f) : 3;
    for (int j = 0; j < n; ++j)
    {
        auto& slider = *sliders[(std::size_t) j];
        slider.setBounds(layout.sliders[(std::size_t) j]);
        if (slidersShown && j < (int) thumbs.size())
        {
            auto& thumb = *thumbs[(std::size_t) j];
            thumb.setBounds(layout.thumbs[(std::size_t) j]);
            const float e = (float) slider.getStyle().inset;
            const int d = layout.thumbWidth;
            // The track ends at the slider's height less its inset, but starts lower by the half
            // handle. With height 184, inset 4 and half handle 5, it runs from 9 for 171 pixels,
            // down to 180.
            const auto track = juce::Rectangle<float>(
                0.0f, (float) u + e, (float) d, std::max((float) slider.getHeight() - 2.0f * e, 0.0f) - (float) u);
            if (thumb.trackBounds != track)
            {
                thumb.trackBounds = track;
                thumb.repaint();
            }
        }
        if (j < (int) labels.size())
        {
            labels[(std::size_t) j]->setBounds(layout.labels[(std::size_t) j]);
            // The label under an open rename field stays hidden; finishRename shows it again.
            if (j != renameLane)
                labels[(std::size_t) j]->setVisible(true);
        }
    }
    if (renameEditor != nullptr)
        if (auto* label = getLabel(renameLane))
            renameEditor->setBounds(label->getBounds());
}

void LaneMixerPanel::SliderContainer::paint(juce::Graphics& g)
{
    // Scroll shadows at the edges of the visible area, where content continues.
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return;
    // The view area is in this component's coordinates, so the fades follow the scrolling. A view
    // 300 wide at 40 over 366 of content gets both fades, since 40 > 0 and 366 > 340.
    const auto view = viewport->getViewArea();
    const auto shadow = juce::Colours::black.withAlpha(0.3f);
    if (view.getX() > 0)
    {
        const float x = (float) view.getX();
        g.setGradientFill(juce::ColourGradient(shadow, x, 0.0f, shadow.withAlpha(0.0f), x + 20.0f, 0.0f, false));
        g.fillRect(juce::Rectangle<float>(x, 0.0f, 20.0f, (float) getHeight()));
    }
    if (getWidth() > view.getRight())
    {
        const float x = (float) view.getRight();
        g.setGradientFill(juce::ColourGradient(shadow, x, 0.0f, shadow.withAlpha(0.0f), x - 20.0f, 0.0f, false));
        g.fillRect(juce::Rectangle<float>(x - 20.0f, 0.0f, 20.0f, (float) getHeight()));
    }
}

// Splits a scan position between the two lanes around it, with weights that add up to 1. For 5
// lanes, position 0.3 falls at 1.2, which gives lane 1 a weight of 0.8 and lane 2 a weight of 0.2.
// Position 1 lands on the last lane, which has no partner and takes 1.0. The position should lie
// in 0 to 1: the index is clamped, the fraction is not.
std::vector<std::pair<int, double>> LaneMixerPanel::SliderContainer::scanWeights(int n, double position)
{
    if (n <= 0)
        return {};
    const int last = n - 1;
    const double p = n == 1 ? 0.0 : position * last;
    const int i = juce::jlimit(0, last, (int) std::floor(p));
    const double f = p - i;
    const int partner = std::min(i + 1, last);
    if (partner == i)
        return { { i, 1.0 } };
    return { { i, 1.0 - f }, { partner, f } };
}

void LaneMixerPanel::SliderContainer::updateScanHighlight()
{
    // The value -1 marks a lane outside the scan, as 0 is a real weight that a partner lane can
    // have.
    std::vector<double> weights(labels.size(), -1.0);
    if (scanHighlightActive)
        for (auto [index, weight] : scanWeights((int) labels.size(), scanPosition))
            weights[(std::size_t) index] = weight;
    const auto primary = semantic(45);
    for (std::size_t j = 0; j < labels.size(); ++j)
    {
        auto& l = *labels[j];
        const double w = weights[j];
        // A weight of 0.8 gives a fill of alpha 0.24 and text of alpha 0.9; text of a scanned lane
        // never falls below half strength.
        const auto fill = w >= 0.0 ? primary.withAlpha((float) (0.3 * w)) : juce::Colours::transparentBlack;
        const auto text = w >= 0.0 ? primary.withAlpha((float) (0.5 * w + 0.5)) : semantic(11);
        if (l.findColour(juce::TextButton::buttonColourId) != fill
            || l.findColour(juce::TextButton::textColourOffId) != text)
        {
            l.setColour(juce::TextButton::buttonColourId, fill);
            l.setColour(juce::TextButton::textColourOffId, text);
        }
    }
}

// Copies depths into the thumbs: those of the given modulation slot, or the blend depths. The
// excluded lane keeps its values, which spares a column being dragged; -1 excludes none. A slot
// other than 0 or 1 reads as depth 0.
void LaneMixerPanel::SliderContainer::syncDepthsFromModel(int excludeLane, bool modDepthMode, int slot)
{
    auto* m = controller.getLaneMixer();
    const int lanes = m != nullptr ? m->getNumLanes() : 0;
    const int n = std::min(lanes, (int) thumbs.size());
    for (int j = 0; j < n; ++j)
    {
        if (j == excludeLane)
            continue;
        double depth = 0.0;
        if (modDepthMode)
            depth = slot == 0 || slot == 1 ? m->getLaneModulationDepth(j, slot) : 0.0;
        else
            depth = m->getLaneBlendDepth(j);
        auto& thumb = *thumbs[(std::size_t) j];
        const double base = j < (int) sliders.size() ? sliders[(std::size_t) j]->getValue() : 0.0;
        // A single bar, not the short-circuit operator: both fields must be updated even when the
        // first has already changed.
        const bool changed = setIfChanged(thumb.depth, juce::jlimit(-1.0, 1.0, depth))
                             | setIfChanged(thumb.baseValue, base);
        if (changed)
            thumb.repaint();
    }
}

void LaneMixerPanel::SliderContainer::beginInlineRename(int lane)
{
    auto* label = getLabel(lane);
    if (label == nullptr)
        return;
    // Starting another rename drops the open one without applying it. This has to come before
    // renameLane is set, since finishRename resets it to -1.
    if (renameEditor != nullptr)
        finishRename(false);

    renameLane = lane;
    label->setVisible(false);
    const auto secondary = semantic(49);
    renameEditor = std::make_unique<RenameEditor>("laneRename");
    auto& e = *renameEditor;
    e.setJustification(juce::Justification::centred);
    e.setColour(juce::TextEditor::backgroundColourId, secondary.withAlpha(0.2f));
    e.setColour(juce::TextEditor::textColourId, semantic(7));
    e.setColour(juce::TextEditor::highlightColourId, secondary.withAlpha(0.35f));
    e.setColour(juce::TextEditor::outlineColourId, secondary);
    e.setColour(juce::TextEditor::focusedOutlineColourId, secondary);
    e.setColour(juce::TextEditor::highlightedTextColourId, semantic(7));
    e.setInputRestrictions(32);
    juce::String name;
    if (auto* m = controller.getLaneMixer(); m != nullptr && lane < m->getNumLanes())
        name = m->getLane(lane)->customName;
    e.setText(name, false);
    e.selectAll();
    e.setBounds(label->getBounds());
    // Every key typed here stays here: the editor's lane keys never see it.
    e.onReturnKey = [this] { finishRename(true); };
    e.onEscapeKey = [this] { finishRename(false); };
    e.onFocusLost = [this] { finishRename(true); };
    addAndMakeVisible(e);
    // A component can take the focus only once it is on screen, so this comes last.
    e.grabKeyboardFocus();
}

void LaneMixerPanel::SliderContainer::finishRename(bool apply)
{
    if (renameEditor == nullptr)
        return;
    // The text and the lane are copied first, because the editor and renameLane are both given up
    // below.
    const auto text = renameEditor->getText().trim().substring(0, 32);
    const int lane = renameLane;
    // The editor may be the caller: it goes at once and is deleted once its call has returned.
    renameEditor->onFocusLost = nullptr;
    // With the callbacks gone, the loss of focus caused by removing the editor cannot come back in
    // here and apply the text a second time.
    renameEditor->onReturnKey = nullptr;
    renameEditor->onEscapeKey = nullptr;
    ui_core::retireComponent(renameEditor);
    renameLane = -1;
    if (auto* label = getLabel(lane))
        label->setVisible(true);
    // The name is sent last, so whatever this call sets off finds no rename open and the label
    // visible. An empty text is sent too; the label then shows the index.
    if (apply)
        controller.setLaneCustomName(lane, text);
}

// ---- LaneMixerPanel ------------------------------------------------------------------------

LaneMixerPanel::LaneMixerPanel(CurveEditorController& c) : EditingToolBase(c)
{
    // The columns come first, since rebuildLabels makes one label for each slider it finds.
    createColumns();

    viewport = std::make_unique<ScrollNotifyViewport>();
    container = std::make_unique<SliderContainer>(controller, sliders, depthThumbs);
    container->rebuildLabels();
    container->onLabelRightClick = [this](int lane) { onLabelRightClicked(lane); };
    // The viewport must not delete the container, which this panel owns; the false says so.
    viewport->setViewedComponent(container.get(), false);
    // The viewport's own bars stay off and a separate scroll bar is used. The last argument still
    // allows horizontal scrolling without a bar.
    viewport->setScrollBarsShown(false, false, false, true);

    scrollBar = std::make_unique<juce::ScrollBar>(false);
    scrollBar->setAutoHide(true);
    scrollLookAndFeel = std::make_unique<ui_core::CustomScrollBarLookAndFeel>();
    styleScrollBar();
    scrollBar->setLookAndFeel(scrollLookAndFeel.get());
    scrollBar->addListener(this);
    addChildComponent(*scrollBar);

    viewport->onVisibleAreaChanged = [this] { syncScrollBar(); };
    addAndMakeVisible(*viewport);

    focusListener = std::make_unique<SliderFocusListener>(*viewport, *container);
    juce::Desktop::getInstance().addFocusChangeListener(focusListener.get());

    // This subscription is made here and not in activate, so an inactive panel also keeps its
    // columns in step with the lanes.
    laneCountToken = controller.subscribeLaneCountChanged([this](const tfe::events::LaneCountChanged&) {
        rebuildSliders();
        updateLaneButtons();
    });
    laneSelectionToken = controller.subscribeLaneSelectionChanged(
        [this](const tfe::events::LaneSelectionChanged&) { updateLaneButtons(); });

    addLane = std::make_unique<ui_core::IconButton>("addLane");
    addLane->setStyle(IconRoles::NeutralMicro());
    addLane->setSVG(IconData::plus_svg);
    addLane->setTooltip("Add Lane (+)");
    // Neither button touches the columns itself: they follow through the lane-count subscription.
    addLane->onClick = [this] {
        if (mixer() != nullptr && laneCount() < dsp_core::LaneMixer::kMaxLanes)
            controller.addLane(controller.getSelectedLane());
    };
    addAndMakeVisible(*addLane);

    removeLane = std::make_unique<ui_core::IconButton>("removeLane");
    removeLane->setStyle(IconRoles::NeutralMicro());
    removeLane->setSVG(IconData::minus_svg);
    removeLane->setTooltip("Remove Lane (-)");
    removeLane->onClick = [this] {
        const int n = laneCount();
        if (n == 0)
            return;
        const int selected = controller.getSelectedLane();
        // With no valid selection, the last lane is the one removed.
        controller.removeLane(selected >= 0 && selected < n ? selected : n - 1);
    };
    addAndMakeVisible(*removeLane);
    updateLaneButtons();

    modeSelector = std::make_unique<ui_core::CompactComboBox>(juce::String());
    const auto selectorStyle = InlineComboBoxRoles::Minimal();
    modeSelector->setStyle(selectorStyle);
    // Option ids start at 1 while mixer modes start at 0, so the code adds or takes 1 wherever it
    // crosses between them.
    modeSelector->addOption("Blend", 1);
    modeSelector->addOption("Scan", 2);
    modeSelector->addOption("Series", 3);
    modeSelector->setSelectedId(1);
    const int padding = DesignTokens::Semantic::space().gutter;
    modeSelector->setSize((int) std::ceil(selectorStyle.valueFont.getStringWidthFloat("Series")) + 2 * padding, 20);
    modeSelector->setTooltip("Morph: Blend mixes lanes by amplitude. Scan sweeps across lanes like a wavetable. "
                             "Series chains lanes: y = F(G(H(...(x)))), slider = drive gain (0.5 = unity).");
    modeSelector->onChange = [this](int id) {
        if (onMixerModeChanged)
            onMixerModeChanged(id - 1);
        updateMixerModeUI();
    };
    addAndMakeVisible(*modeSelector);

    morphKnob = std::make_unique<ui_core::Rotary3DKnob>();
    morphKnob->setName("morphKnob");
    morphKnob->setStyle(Rotary3DRoles::Accent());
    morphKnob->setRange(0.0, 1.0);
    morphKnob->setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    morphKnob->onValueChange = [this] {
        if (scanMode)
        {
            container->scanPosition = morphKnob->getValue();
            container->updateScanHighlight();
        }
        else
        {
            applyBlendModulationToUI(morphValue(), -1);
        }
        updateMorphKnobTooltip();
        // The knob follows the Morph parameter from any thread: its change wakes a resting
        // morph poll for the request the parameter has just posted.
        controller.wakeMorphPoll();
    };
    // The flag lets getContextualDragInfo show the knob's tooltip as status text during the drag.
    morphKnob->onDragStart = [this] { morphKnobDragging = true; };
    morphKnob->onDragEnd = [this] { morphKnobDragging = false; };
    hoverListener = std::make_unique<MorphKnobHoverListener>(*this);
    morphKnob->addMouseListener(hoverListener.get(), false);
    addAndMakeVisible(*morphKnob);

    morphCaption = std::make_unique<ui_core::TextLabel>("Morph");
    morphCaption->setStyle(TextLabelRoles::ControlCaption());
    addChildComponent(*morphCaption);

    valueCard = std::make_unique<LaneValueEditCard>();
    // The gesture around the single call makes a typed value an undo step with the same name as a
    // slider drag.
    valueCard->onCommitBase = [this](int lane, double v) {
        controller.beginGesture();
        if (lane >= 0 && lane < laneCount())
            controller.setLaneAmplitude(lane, v);
        controller.commitGesture("Adjust Harmonics");
        syncSlidersWithModel();
        if (! scanMode)
            applyBlendModulationToLane(lane, morphValue());
    };
    // A typed depth goes to the modulation slot or to the blend depth, as a thumb drag would. The
    // thumb is then set from what the model holds, limited to -1 to 1, rather than from the typed
    // number.
    valueCard->onCommitDepth = [this](int lane, double v) {
        controller.beginGesture();
        auto* thumb = getThumb(lane);
        if (depthMode)
        {
            if (lane >= 0 && lane < laneCount() && (modulationSlot == 0 || modulationSlot == 1))
                controller.setLaneModulationDepth(lane, modulationSlot, v);
            controller.commitGesture("Adjust Slot " + juce::String(modulationSlot + 1) + " Lane Mod Depth");
            if (thumb != nullptr && lane < laneCount())
                thumb->depth = juce::jlimit(-1.0, 1.0, mixer()->getLaneModulationDepth(lane, modulationSlot));
        }
        else
        {
            controller.setLaneBlendDepth(lane, v);
            controller.commitGesture("Adjust Lane Depth");
            if (thumb != nullptr && lane < laneCount())
                thumb->depth = juce::jlimit(-1.0, 1.0, mixer()->getLaneBlendDepth(lane));
            if (! scanMode)
                applyBlendModulationToLane(lane, morphValue());
        }
        if (thumb != nullptr)
            thumb->repaint();
    };

    // The morph menu opens asynchronously and uses this look-and-feel after the opening method has
    // returned, so it lives as long as the panel.
    popupLookAndFeel = std::make_unique<ui_core::ComboBoxPopupLookAndFeel>();

    // These calls read the morph knob and write to the container, so they wait until both exist.
    wireSliderDepthCallbacks();
    syncSlidersWithModel();
    updateMorphKnobTooltip();
}

LaneMixerPanel::~LaneMixerPanel()
{
    // The rest of the destructor takes this panel and its helpers off whatever holds raw pointers
    // to them, before the members are destroyed.
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener(focusListener.get());
    morphKnob->removeMouseListener(hoverListener.get());
    detachTrackers();
    for (auto& s : sliders)
        s->removeListener(this);
    scrollBar->removeListener(this);
    // JUCE requires a look-and-feel to be released by its components before it is deleted.
    scrollBar->setLookAndFeel(nullptr);
    // The card sits in the top-level component, not in this panel, so it is taken out there.
    if (valueCard != nullptr)
        if (auto* parent = valueCard->getParentComponent())
            parent->removeChildComponent(valueCard.get());
}

dsp_core::LaneMixer* LaneMixerPanel::mixer() const
{
    return controller.getLaneMixer();
}

int LaneMixerPanel::laneCount() const
{
    return mixer() != nullptr ? mixer()->getNumLanes() : 0;
}

ui_core::VerticalSlider* LaneMixerPanel::getSlider(int lane) const
{
    return lane >= 0 && lane < (int) sliders.size() ? sliders[(std::size_t) lane].get() : nullptr;
}

ui_core::DepthThumb* LaneMixerPanel::getThumb(int lane) const
{
    return lane >= 0 && lane < (int) depthThumbs.size() ? depthThumbs[(std::size_t) lane].get() : nullptr;
}

double LaneMixerPanel::morphValue() const
{
    // While the knob shows a modulated value, that is the one the lane display has to follow.
    return morphKnob->showModulatedValue ? morphKnob->modulatedValue : morphKnob->getValue();
}

void LaneMixerPanel::styleThumb(ui_core::DepthThumb& thumb) const
{
    // The depth colour tells the two depth modes apart, so setDepthMode calls this again after the
    // switch. The check below avoids a repaint when nothing differs.
    const auto line = semantic(18), depth = semantic(depthMode ? 49 : 45);
    if (thumb.lineColour == line && thumb.depthColour == depth && thumb.thumbSize == kThumbHandle
        && thumb.lineWidth == kThumbBar && thumb.spareSize == kThumbMargin)
        return;
    thumb.lineColour = line;
    thumb.depthColour = depth;
    thumb.thumbSize = kThumbHandle;
    thumb.lineWidth = kThumbBar;
    thumb.spareSize = kThumbMargin;
    thumb.repaint();
}

// Appends to the slider and thumb lists, so both must be empty. The lane count it builds for is
// remembered, and syncSlidersWithModel compares it with the model to see when the columns are out
// of date.
void LaneMixerPanel::createColumns()
{
    laneColumnCount = laneCount();
    // The old amounts belong to sliders that are gone; cleared, they make updateSliderTooltips
    // write a text for every new one.
    tooltipAmounts.clear();
    for (int i = 0; i < laneColumnCount; ++i)
    {
        auto slider = VerticalSliderFactory::makeAccentSlider();
        slider->setName("laneSlider" + juce::String(i));
        slider->addListener(this);
        auto style = slider->getStyle();
        style.caption = {};
        slider->setStyle(style);
        slider->setVisible(! scanMode);
        sliders.push_back(std::move(slider));

        auto thumb = std::make_unique<ui_core::DepthThumb>();
        thumb->setName("laneDepth" + juce::String(i));
        thumb->minimum = 0.0;
        thumb->maximum = 1.0;
        // The handle shows and takes a drag at depth 0 too, so a destination can be set.
        thumb->showThumb = true;
        thumb->showAtZero = true;
        styleThumb(*thumb);
        depthThumbs.push_back(std::move(thumb));
    }
}

void LaneMixerPanel::styleScrollBar()
{
    auto& laf = *scrollLookAndFeel;
    const auto thumb = semantic(55);
    laf.thumbColour = thumb.withAlpha(0.25f);
    laf.thumbHoverColour = thumb.withAlpha(0.4f);
    laf.thumbDownColour = thumb.withAlpha(0.6f);
    laf.trackColour = juce::Colours::transparentBlack;
    laf.trackHoverColour = semantic(3).withAlpha(0.05f);
    laf.scrollbarWidth = 8.0f;
    laf.thumbCornerRadius = 2.0f;
    scrollBar->repaint();
}

void LaneMixerPanel::syncScrollBar()
{
    if (viewport == nullptr || container == nullptr || scrollBar == nullptr)
        return;
    const juce::Range<double> limits(0.0, (double) container->getWidth());
    if (scrollBar->getRangeLimit() != limits)
        scrollBar->setRangeLimits(limits);
    const double x = viewport->getViewPositionX();
    // Without notification, so a scroll that began in the viewport does not return through
    // scrollBarMoved.
    scrollBar->setCurrentRange(x, (double) viewport->getWidth(), juce::dontSendNotification);
}

void LaneMixerPanel::updateLaneButtons()
{
    const int n = laneCount();
    const bool hasMixer = mixer() != nullptr;
    addLane->setEnabled(hasMixer && n < dsp_core::LaneMixer::kMaxLanes);
    // The last remaining lane cannot be removed with the button.
    removeLane->setEnabled(hasMixer && n > 1);
}

void LaneMixerPanel::paint(juce::Graphics&) {}

void LaneMixerPanel::resized()
{
    // The card is anchored to a slider that is about to move.
    valueCard->dismiss();
    const auto inner = getLocalBounds().withTrimmedLeft(1).withTrimmedRight(1).withTrimmedBottom(1);
    const int W = inner.getWidth(), H = inner.getHeight();
    const int left = std::min(W, 60);
    const int selectorInset = std::min(W, 4);
    const int selectorHeight = std::min(H, 20);
    modeSelector->setBounds(1 + selectorInset, inner.getBottom() - selectorHeight, left - selectorInset,
                            selectorHeight);
    morphKnob->setBounds(5, modeSelector->getY() - 46, 52, 46);

    const int rest = W - left;
    const int gap = std::min(rest, 4);
    // In a panel 402 wide, the inner width is 400. The knob column takes 60, the gap 4 and the two
    // lane buttons 34, which leaves the lanes 302 pixels from x 65.
    const int R = rest - gap;
    const int buttonY = inner.getBottom() - std::min(H, 16);
    removeLane->setBounds(inner.getRight() - 34, buttonY, 16, 16);
    addLane->setBounds(inner.getRight() - 16, buttonY, 16, 16);

    auto laneArea = juce::Rectangle<int>(1 + left + gap, inner.getY(), R - std::min(R, 34), H);
    // This asks for the visible width, and the container widens itself again if its columns need
    // more. The comparison below therefore tells whether scrolling is needed.
    container->setSize(laneArea.getWidth(), H);
    if (container->getWidth() > laneArea.getWidth())
    {
        scrollBar->setBounds(laneArea.removeFromTop(std::min(H, 8)));
        laneArea.removeFromTop(std::min(laneArea.getHeight(), DesignTokens::Semantic::space().xs));
        scrollBar->setVisible(true);
    }
    else
    {
        scrollBar->setVisible(false);
    }
    viewport->setBounds(laneArea);
    // The scroll bar may have taken height from the viewport, so the container is fitted to what
    // remains.
    container->setSize(container->getWidth(), viewport->getHeight());
    syncScrollBar();
}

void LaneMixerPanel::scrollBarMoved(juce::ScrollBar*, double newRangeStart)
{
    viewport->setViewPosition((int) newRangeStart, 0);
    valueCard->dismiss();
}

// Used in place of a plain setVisible(false). In blend-depth mode the hover report is what takes
// the highlight off the Morph knob, and a thumb hidden under the pointer could leave it lit.
void LaneMixerPanel::hideThumb(ui_core::DepthThumb& thumb)
{
    // A hovered thumb reports the end of its hover before it goes.
    if (thumb.isVisible() && thumb.isMouseOver() && thumb.onHoverChange)
        thumb.onHoverChange(false);
    thumb.setVisible(false);
}

// Switches the thumbs between blend depth and the depth of the current modulation slot. The flag
// is set first, because the styling and the thumb callbacks read it.
void LaneMixerPanel::setDepthMode(bool on)
{
    if (depthMode == on)
        return;
    depthMode = on;
    for (auto& t : depthThumbs)
        styleThumb(*t);
    if (container != nullptr)
        container->syncDepthsFromModel(-1, depthMode, modulationSlot);
    // The thumbs stay hidden in scan mode. updateMixerModeUI shows them on the way out if the
    // depth mode is still on.
    if (scanMode)
        return;
    for (auto& t : depthThumbs)
    {
        // The handles stay on when the mode ends: the blend-depth thumbs are dragged by them
        // while the lane or the Morph knob is hovered.
        if (on && ! t->showThumb)
        {
            t->showThumb = true;
            t->repaint();
        }
        if (on)
            t->setVisible(true);
        else
            hideThumb(*t);
    }
}

void LaneMixerPanel::setModulationSlot(int slot)
{
    if ((slot != 0 && slot != 1) || slot == modulationSlot)
        return;
    // Outside depth mode it is enough to store the slot: setDepthMode reads the depths when the
    // mode is turned on.
    modulationSlot = slot;
    if (depthMode && container != nullptr)
        container->syncDepthsFromModel(-1, true, modulationSlot);
}

// Brings the panel into line with the mode selector. It also runs after a rebuild or a theme
// change with the mode unchanged, so the callback at the end is tied to a real change of scan
// mode.
void LaneMixerPanel::updateMixerModeUI()
{
    const bool wasScan = scanMode;
    scanMode = modeSelector->getSelectedId() == 2;
    // The sliders are switched first, since the container's layout reads the mode from their
    // visibility.
    for (auto& s : sliders)
        s->setVisible(! scanMode);
    morphKnob->setVisible(true);
    updateMorphKnobTooltip();
    morphCaption->setVisible(false);

    if (! scanMode)
    {
        container->scanHighlightActive = false;
        container->updateScanHighlight();
        applyBlendModulationToUI(morphValue(), -1);
        if (depthMode)
            for (auto& t : depthThumbs)
                t->setVisible(true);
        // Called directly, because the container's size may be unchanged, and then JUCE would not
        // lay it out again.
        container->resized();
    }
    else
    {
        for (auto& t : depthThumbs)
            hideThumb(*t);
        // Scan mode draws no modulated positions; leaving it computes them afresh.
        for (auto& s : sliders)
            if (s->showModulatedValue)
            {
                s->showModulatedValue = false;
                s->repaint();
            }
        container->scanPosition = morphKnob->getValue();
        container->scanHighlightActive = true;
        container->updateScanHighlight();
        container->resized();
    }

    resized();
    if (scanMode != wasScan)
    {
        if (onScanModeChanged)
            onScanModeChanged(scanMode);
        else if (auto* parent = getParentComponent())
            parent->resized();
    }
}

void LaneMixerPanel::setMixerModeFromExternal(int mode)
{
    // The handler is taken out during the selection, so a mode that came from the owner is not
    // reported back through onMixerModeChanged. The display is updated even if the mode is the
    // same.
    auto handler = std::move(modeSelector->onChange);
    modeSelector->onChange = nullptr;
    if (modeSelector->getSelectedId() != mode + 1)
        modeSelector->setSelectedId(mode + 1);
    modeSelector->onChange = std::move(handler);
    updateMixerModeUI();
}

juce::String LaneMixerPanel::morphTooltip(double value, int selectorId)
{
    juce::String description = "Blend each curve toward its maximum depth";
    if (selectorId == 2)
        description = "Scan between curves like a wavetable";
    else if (selectorId == 3)
        description = "Modulate each lane's drive gain (via per-lane depth)";
    // Halves round to the even number: a value of 0.125 is 12.5 percent and reads 12%.
    return "Morph: " + juce::String(roundHalfEven(value * 100.0)) + juce::String::fromUTF8("%  \xe2\x80\x94  ")
           + description;
}

void LaneMixerPanel::updateMorphKnobTooltip()
{
    morphKnob->setTooltip(
        morphTooltip(morphKnob->getValue(), modeSelector != nullptr ? modeSelector->getSelectedId() : 0));
}

// Gathers what the lane display is computed from, so that the poll can skip a sync when nothing
// moved. A value that syncSlidersWithModel comes to depend on must be added here, or the poll will
// miss its changes.
LaneMixerPanel::SyncInputs LaneMixerPanel::currentSyncInputs() const
{
    SyncInputs in;
    if (auto* m = controller.getLaneMixer())
    {
        in.mixerVersion = m->getVersion();
        in.lanes = m->getNumLanes();
        in.modulation0 = m->getModulationValue(0);
        in.modulation1 = m->getModulationValue(1);
    }
    in.columns = (int) sliders.size();
    in.draggedLane = draggedSliderLane;
    in.slot = modulationSlot;
    in.morph = morphValue();
    in.depths = depthMode;
    in.scan = scanMode;
    return in;
}

void LaneMixerPanel::syncSlidersWithModel()
{
    // rebuildSliders calls this method again, but with the counts equal by then, so it goes no
    // deeper.
    if (laneCount() != laneColumnCount)
    {
        rebuildSliders();
        return;
    }
    // Recorded before the copying, so a change that arrives during the pass still differs at the
    // next poll.
    lastSync = currentSyncInputs();
    const int viewX = viewport->getViewPositionX();
    for (int j = 0; j < (int) sliders.size(); ++j)
    {
        // The slider being dragged keeps the user's value instead of being set back by the sync.
        if (j == draggedSliderLane)
            continue;
        const double amplitude = j < laneCount() ? mixer()->getLaneAmplitude(j) : 0.0;
        // With a notification, sliderValueChanged would write the value straight back to the
        // model.
        sliders[(std::size_t) j]->setValue(amplitude, juce::dontSendNotification);
    }
    container->syncDepthsFromModel(draggedSliderLane, depthMode, modulationSlot);
    if (! scanMode)
        applyBlendModulationToUI(morphValue(), draggedSliderLane);
    if (viewport->getViewPositionX() != viewX)
        viewport->setViewPosition(viewX, 0);
    updateSliderTooltips();
}

// Finds the controls by lane index, so it has to run while the sliders and thumbs that were
// tracked still exist.
void LaneMixerPanel::detachTrackers()
{
    for (auto& tracker : trackers)
    {
        const int lane = tracker->laneIndex();
        if (auto* s = getSlider(lane))
            s->removeMouseListener(tracker.get());
        if (auto* t = getThumb(lane))
            t->removeMouseListener(tracker.get());
    }
    trackers.clear();
}

// Expects an empty tracker list, so callers detach first; otherwise a lane would report its hover
// twice.
void LaneMixerPanel::attachTrackers()
{
    for (int i = 0; i < laneColumnCount; ++i)
    {
        trackers.push_back(std::make_unique<SliderMouseTracker>(*this, i));
        sliders[(std::size_t) i]->addMouseListener(trackers.back().get(), false);
        depthThumbs[(std::size_t) i]->addMouseListener(trackers.back().get(), false);
    }
}

// Replaces all columns after the lane count has changed. Pointers to the old controls are given up
// first, then the controls are deleted, and the new ones go through the same steps as in the
// constructor.
void LaneMixerPanel::rebuildSliders()
{
    valueCard->dismiss();
    detachTrackers();
    for (auto& s : sliders)
        s->removeListener(this);
    // These indices may name lanes that are gone, and a drag cannot outlive its control.
    draggedSliderLane = -1;
    draggedThumbLane = -1;
    hoveredLane = -1;
    // The container's children go first, then the controls it points at.
    container->removeAllChildren();
    sliders.clear();
    depthThumbs.clear();

    createColumns();
    container->rebuildLabels();
    container->resized();
    wireSliderDepthCallbacks();
    if (depthMode && ! scanMode)
        for (auto& t : depthThumbs)
            t->setVisible(true);
    // The display exists between activate and deactivate, so it tells here whether hover tracking
    // is wanted.
    if (balanceDisplay != nullptr)
        attachTrackers();
    if (getMixerMode)
        setMixerModeFromExternal(getMixerMode());
    else
        for (auto& s : sliders)
            s->setVisible(! scanMode);
    syncSlidersWithModel();
    updateLaneButtons();
    resized();
}

void LaneMixerPanel::timerCallback()
{
    pollModel();
}

void LaneMixerPanel::leavePollingToOwner()
{
    // From now on the owner must call pollModel: activate no longer starts the timer.
    ownerPolls = true;
    stopTimer();
}

void LaneMixerPanel::pollModel()
{
    // The cheap comparison runs on every tick; the full sync runs only after an input has changed.
    if (active && currentSyncInputs() != lastSync)
        syncSlidersWithModel();
}

void LaneMixerPanel::activate(const transfer_function_editor::Snapshot&)
{
    // The token is held until deactivate, while the subscriptions made in the constructor stay for
    // the panel's life.
    harmonicsToken = controller.subscribeHarmonicsChanged(
        [this](const tfe::events::HarmonicsChanged&) { syncSlidersWithModel(); });

    balanceDisplay = std::make_unique<ui_components::HarmonicBalanceDisplay>();
    auto label = std::make_unique<ui_core::DynamicLabel>();
    label->justification = juce::Justification::centred;
    label->font = ui_core::FontCatalog::ui(ui_core::FontWeight::Bold, 14.0f);
    label->textColour = semantic(8);
    label->highlightColour = semantic(7);
    label->text = "Harmonic Balance";
    // The display owns the label and this is a plain pointer to it, so deactivate clears it before
    // the display goes.
    balanceLabel = label.get();
    balanceDisplay->setChild(std::move(label));
    addChildComponent(*balanceDisplay);

    // A second activate without deactivate finds trackers in place, so they are removed before new
    // ones are added.
    detachTrackers();
    attachTrackers();
    resized();
    syncSlidersWithModel();
    active = true;
    // With the owner polling, a timer of its own would only repeat the work.
    if (! ownerPolls)
        startTimer(kPollMilliseconds);
}

void LaneMixerPanel::deactivate()
{
    active = false;
    stopTimer();
    valueCard->dismiss();
    harmonicsToken = {};
    detachTrackers();
    balanceLabel = nullptr;
    balanceDisplay.reset();
}

// Updates the balance text and the thumb for the lane under the pointer. Entering lane 0 shows
// "Wavetable Mix" and lane 3 "Harmonic 3 Mix"; leaving restores "Harmonic Balance". The label is
// absent while the panel is inactive, hence the null check.
void LaneMixerPanel::setHover(int lane, bool entered)
{
    hoveredLane = entered ? lane : -1;
    if (balanceLabel != nullptr)
    {
        const bool highlighted = entered && lane >= 0;
        const juce::String text = ! entered   ? juce::String("Harmonic Balance")
                                  : lane == 0 ? juce::String("Wavetable Mix")
                                              : "Harmonic " + juce::String(lane) + " Mix";
        if (balanceLabel->highlighted != highlighted || balanceLabel->text != text)
        {
            balanceLabel->highlighted = highlighted;
            balanceLabel->text = text;
            balanceLabel->repaint();
        }
    }
    if (scanMode)
        return;
    if (auto* thumb = getThumb(lane))
    {
        // In modulation-depth mode the thumbs are shown without a hover, so leaving must not hide
        // this one.
        if (entered || depthMode)
            thumb->setVisible(true);
        else
            hideThumb(*thumb);
    }
}

juce::String LaneMixerPanel::getContextualDragInfo() const
{
    // The first match wins: the knob drag, the knob's own drag tooltip, a thumb drag, then a
    // slider drag. A thumb at depth 0.25 on lane 2 reads "Lane 2 Morph Depth: 25%" outside
    // modulation-depth mode.
    if (morphKnobDragging)
        return morphKnob->getTooltip();
    if (auto text = morphKnob->getActiveDragTooltip(); text.isNotEmpty())
        return text;
    if (draggedSliderLane < 0)
        if (auto* thumb = getThumb(draggedThumbLane))
            return juce::String::formatted("Lane %d %s: %d%%", draggedThumbLane,
                                           depthMode ? "Modulation Depth" : "Morph Depth",
                                           juce::roundToInt(std::round(thumb->depth * 100.0)));
    if (draggedSliderLane >= 0)
    {
        const double amplitude = draggedSliderLane < laneCount() ? mixer()->getLaneAmplitude(draggedSliderLane) : 0.0;
        return juce::String::formatted("Lane %d Amount: %.2f", draggedSliderLane, amplitude);
    }
    return {};
}

void LaneMixerPanel::updateSliderTooltips()
{
    // The poll calls this 30 times a second: a tooltip is formatted only when its amount moved.
    const int lanes = laneCount();
    // New entries start as NaN, which equals nothing, so a new slider gets its text on the first
    // pass.
    tooltipAmounts.resize(sliders.size(), std::numeric_limits<double>::quiet_NaN());
    for (int j = 0; j < (int) sliders.size(); ++j)
    {
        const double amount = j < lanes ? mixer()->getLaneAmplitude(j) : 0.0;
        const double shown = tooltipAmounts[(std::size_t) j];
        // Zero and minus zero compare equal but print as 0.00 and -0.00, so the sign is compared
        // as well.
        if (amount == shown && std::signbit(amount) == std::signbit(shown))
            continue;
        tooltipAmounts[(std::size_t) j] = amount;
        sliders[(std::size_t) j]->setTooltip(juce::String::formatted("Lane %d Amount: %.2f", j, amount));
    }
}

double LaneMixerPanel::ghostValue(double amplitude, double blendDepth, double morph, double mod0, double depth0,
                                  double mod1, double depth1)
{
    const double g = morph * blendDepth + amplitude + mod0 * depth0 + mod1 * depth1;
    return juce::jlimit(0.0, 1.0, std::max(g, 0.0));
}

// Shows the lane's modulated position on its slider while the slider's own value stays as it is.
// Both modulation slots count, whichever one is being edited. Lanes outside the model or without a
// slider are left alone.
void LaneMixerPanel::applyBlendModulationToLane(int lane, double morph)
{
    auto* slider = getSlider(lane);
    if (slider == nullptr || lane >= laneCount())
        return;
    auto* m = mixer();
    const double g = ghostValue(m->getLaneAmplitude(lane), m->getLaneBlendDepth(lane), morph, m->getModulationValue(0),
                                m->getLaneModulationDepth(lane, 0), m->getModulationValue(1),
                                m->getLaneModulationDepth(lane, 1));
    const double clamped = juce::jlimit(slider->getMinimum(), slider->getMaximum(), g);
    if (! slider->showModulatedValue || slider->modulatedValue != clamped)
    {
        slider->showModulatedValue = true;
        slider->modulatedValue = clamped;
        slider->repaint();
    }
}

void LaneMixerPanel::applyBlendModulationToUI(double morph, int exceptLane)
{
    if (scanMode)
        return;
    const int n = std::min(laneCount(), (int) sliders.size());
    for (int i = 0; i < n; ++i)
        if (i != exceptLane)
            applyBlendModulationToLane(i, morph);
}

void LaneMixerPanel::sliderDragStarted(juce::Slider* slider)
{
    // The lane is found by comparing pointers, as the listener is told only which slider moved.
    // Until the drag ends, the index keeps syncs away from that column.
    draggedSliderLane = -1;
    for (int j = 0; j < laneColumnCount && j < (int) sliders.size(); ++j)
        if (sliders[(std::size_t) j].get() == slider)
            draggedSliderLane = j;
    controller.beginGesture("Adjust Harmonics");
}

// Runs for the user's changes, since model syncs set the sliders without notification. The value
// goes to the model first, so the modulated position that follows is computed from the new
// amplitude.
void LaneMixerPanel::sliderValueChanged(juce::Slider* slider)
{
    for (int j = 0; j < (int) sliders.size(); ++j)
    {
        if (sliders[(std::size_t) j].get() != slider)
            continue;
        const double value = slider->getValue();
        if (j < laneCount())
            controller.setLaneAmplitude(j, value);
        if (auto* thumb = getThumb(j); thumb != nullptr && setIfChanged(thumb->baseValue, value))
            thumb->repaint();
        if (! scanMode)
            applyBlendModulationToLane(j, morphValue());
        break;
    }
    updateSliderTooltips();
}

void LaneMixerPanel::sliderDragEnded(juce::Slider*)
{
    draggedSliderLane = -1;
    controller.commitGesture("Adjust Harmonics");
}

// Connects new thumbs and sliders, so it must follow each rebuild. The callbacks read the depth
// mode and the slot when they run, not when they are made, so switching either needs no new
// wiring.
void LaneMixerPanel::wireSliderDepthCallbacks()
{
    container->syncDepthsFromModel(-1, depthMode, modulationSlot);
    for (int j = 0; j < (int) depthThumbs.size(); ++j)
    {
        auto& thumb = *depthThumbs[(std::size_t) j];
        thumb.onDragStarted = [this, j] {
            draggedThumbLane = j;
            controller.beginGesture(depthStepName(depthMode, modulationSlot));
        };
        thumb.onDepthChange = [this, j](double d) {
            if (! depthMode)
            {
                controller.setLaneBlendDepth(j, d);
                if (! scanMode)
                    applyBlendModulationToLane(j, morphValue());
            }
            else if (j < laneCount() && (modulationSlot == 0 || modulationSlot == 1))
            {
                controller.setLaneModulationDepth(j, modulationSlot, d);
            }
        };
        thumb.onDragEnded = [this] {
            draggedThumbLane = -1;
            controller.commitGesture(depthStepName(depthMode, modulationSlot));
        };
        thumb.onHoverChange = [this](bool hovered) {
            // The link between thumb and Morph knob holds for blend depths alone, so the other
            // modes leave the highlight untouched.
            if (scanMode || depthMode || morphKnob->externalHighlight == hovered)
                return;
            morphKnob->externalHighlight = hovered;
            morphKnob->repaint();
        };
        thumb.onDoubleClick = [this, j] { openValueCard(j, LaneValueEditCard::Field::Depth); };
    }
    for (int k = 0; k < (int) sliders.size(); ++k)
        sliders[(std::size_t) k]->onDoubleClick = [this, k] { openValueCard(k, LaneValueEditCard::Field::Base); };
}

// Opens the typed-value card beside a lane's slider, filled from the model with the amplitude and
// with the depth that the thumb stands for in the current mode. A lane that has a slider but is
// missing from the model shows zeros.
void LaneMixerPanel::openValueCard(int lane, LaneValueEditCard::Field field)
{
    auto* slider = getSlider(lane);
    if (valueCard == nullptr || slider == nullptr)
        return;
    auto* top = getTopLevelComponent();
    // The card becomes a child of the top-level component so that this panel's edges do not clip
    // it. The anchor is converted to that component's coordinates for the same reason.
    if (valueCard->getParentComponent() != top)
        top->addChildComponent(*valueCard);
    const auto anchor = top->getLocalArea(slider, slider->getLocalBounds());
    const bool hasLane = lane < laneCount();
    const double base = hasLane ? mixer()->getLaneAmplitude(lane) : 0.0;
    double depth = 0.0;
    if (hasLane)
        depth = depthMode ? (modulationSlot == 0 || modulationSlot == 1
                                 ? mixer()->getLaneModulationDepth(lane, modulationSlot)
                                 : 0.0)
                          : mixer()->getLaneBlendDepth(lane);
    valueCard->showFor(lane, field, anchor, juce::String(lane), base, depth, ! scanMode);
}

void LaneMixerPanel::onLabelRightClicked(int lane)
{
    const int n = laneCount();
    if (scanMode)
    {
        // The inverse of scanWeights: lane 2 of 5 gives 0.5, and 0.5 * 4 is lane 2 at full weight.
        // A single lane has nothing to divide by and gives 0.
        const double position = n >= 2 ? (double) lane / (double) (n - 1) : 0.0;
        if (onScanPositionRequested)
            onScanPositionRequested(position);
        return;
    }
    if (lane >= 0 && lane < n)
        controller.soloLane(lane);
    syncSlidersWithModel();
    // At morph 0 the blend depths add nothing, so the soloed amplitudes are not shifted by them.
    // The synchronous notification updates the modulated positions before this returns.
    morphKnob->setValue(0.0, juce::sendNotificationSync);
}

// A dismissed menu returns 0, which matches neither item and changes nothing.
void LaneMixerPanel::runMorphMenuItem(int itemId)
{
    if (mixer() == nullptr)
        return;
    if (itemId == 1)
    {
        controller.clearAllMorphDestinations();
        syncSlidersWithModel();
        if (! scanMode)
            applyBlendModulationToUI(morphValue(), -1);
    }
    else if (itemId == 2)
    {
        // The gestures are cleared before the morph value is applied to the anchors. The value
        // comes from the controller, not from the knob, which may be showing a modulated one.
        controller.clearAllMorphGesturesAllLanes();
        controller.applyMorphValueToAnchors(controller.getMorphValue());
    }
}

void LaneMixerPanel::showMorphKnobContextMenu()
{
    popupLookAndFeel->setStyle(ComboBoxRoles::NeutralDark().popup);
    juce::PopupMenu menu;
    menu.setLookAndFeel(popupLookAndFeel.get());
    menu.addItem(1, "Clear All Morph Destinations");
    menu.addItem(2, "Clear All Morph Gestures (all lanes)");
    // The menu answers later, and the panel may be gone by then; the weak reference turns that
    // into a null check.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(morphKnob.get()),
                       [weak = juce::WeakReference<LaneMixerPanel>(this)](int result) {
        if (auto* panel = weak.get())
            panel->runMorphMenuItem(result);
    });
}

void LaneMixerPanel::refreshStyles()
{
    for (auto& s : sliders)
    {
        auto style = VerticalSliderFactory::makeAccentSlider()->getStyle();
        style.caption = {};
        s->setStyle(style);
    }
    for (auto& t : depthThumbs)
        styleThumb(*t);
    styleScrollBar();
    // The labels take their colours when they are made, so they are made again, and the new ones
    // need bounds right after.
    container->rebuildLabels();
    container->resized();
    auto icon = IconRoles::NeutralMicro();
    icon.padding = 2;
    icon.iconSize = 12;
    addLane->setStyle(icon);
    removeLane->setStyle(icon);
    modeSelector->setStyle(InlineComboBoxRoles::Minimal());
    morphKnob->setStyle(Rotary3DRoles::Accent());
    auto ring = ModDepthRingRoles::AccentSecondary();
    ring.trackColour = semantic(18);
    ring.depthColour = semantic(49);
    morphKnob->setDepthRingStyle(ring);
    morphCaption->setStyle(TextLabelRoles::ControlCaption());
    if (balanceDisplay != nullptr)
        balanceDisplay->repaint();
    // Comes last because the new labels have lost the scan highlight: in scan mode this lights
    // them again.
    updateMixerModeUI();
}
