// The settings strip: oversampling, DC blocking, the two modulator slot chips, hysteresis,
// the overflow mode and the IN / OUT / MIX readout, with the pop-up cards around it. Every control writes through
// the processor's settings operations or the parameter tree, each change one undo step.
#include "editor/EditorStyles.h"
#include "editor/PluginProcessorEditor.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetFactories.h"

#include <IconData.h>

#include <cmath>

namespace
{
namespace ids = plugin_core::param_ids;

int textWidth(const juce::Font& font, const juce::String& text)
{
    // Rounded up, so that a fraction of a pixel does not cut the last letter: a width of 40.2
    // gives 41.
    return (int) std::ceil(font.getStringWidthFloat(text));
}

// Asked on every tick: neither check goes to the window system.
bool containsMouse(juce::Component* component)
{
    // A null component counts as not hovered, so callers may pass a widget that is not built yet.
    // The tests stop at the first that fails.
    return component != nullptr && ui_core::isPointerOver(*component) && ui_core::isShownInWindow(*component);
}

bool isKnobHeld(ui_core::Rotary3DKnob* knob)
{
    if (knob == nullptr)
        return false;
    // The argument includes child components, so a press that landed on a child of the knob counts
    // as holding the knob.
    return knob->isMouseButtonDown(true);
}

ui_core::TextButtonStyle normaliseButtonStyle()
{
    // Starts from the shared role and changes just the font, the alignment and the padding; the
    // rest of the look stays that of the role.
    auto s = TextButtonRoles::NeutralDark();
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f).withExtraKerningFactor(0.1f);
    s.justification = juce::Justification::centred;
    // The button is 16 high: the text takes the whole height.
    s.paddingX = 4;
    s.paddingY = 0;
    return s;
}

ui_core::MixerIndicatorPillboxStyle pillStyle()
{
    const auto& c = DesignTokens::Semantic::color();
    ui_core::MixerIndicatorPillboxStyle s;
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 10.0f).withExtraKerningFactor(0.1f);
    // Text, outline and divider share one token while inactive. When active, fill and outline
    // share another, and the text changes with them so that it stands out from the fill.
    s.textColour = c.at(12);
    s.activeTextColour = c.at(1);
    s.outlineColour = c.at(12).withAlpha(0.72f);
    s.activeOutlineColour = c.at(45).withAlpha(0.72f);
    s.activeFillColour = c.at(45);
    s.dividerColour = c.at(12).withAlpha(0.72f);
    s.lineThickness = DesignTokens::Semantic::thickness().hairline;
    s.cornerRadius = DesignTokens::Semantic::shape().radiusControl;
    s.paddingX = DesignTokens::Semantic::space().xs;
    s.paddingY = 1;
    return s;
}
} // namespace

// Turns a whole drag into one undo step: the value is noted when the drag starts, and the pair of
// old and new values is pushed when it ends. A drag from 0.5 through many values to 0.8 gives the
// single step 0.5 to 0.8.
PluginProcessorEditor::ApvtsParamDragListener::ApvtsParamDragListener(PluginProcessorEditor& e, const char* id,
                                                                      juce::String name)
    : editor(e), parameterId(id), undoName(std::move(name))
{
}

void PluginProcessorEditor::ApvtsParamDragListener::sliderDragStarted(juce::Slider*)
{
    // getValue() is the normalised value from 0 to 1, not the one shown on the knob. Both ends of
    // the undo step use this scale.
    if (auto* parameter = editor.pluginProcessor.getValueTreeState().getParameter(parameterId))
        startValue = parameter->getValue();
}

void PluginProcessorEditor::ApvtsParamDragListener::sliderDragEnded(juce::Slider*)
{
    // The attachment has already carried the drag's changes into the parameter, so its present
    // value is the end of the step. An id missing from the tree pushes nothing.
    if (auto* parameter = editor.pluginProcessor.getValueTreeState().getParameter(parameterId))
        editor.pluginProcessor.pushApvtsParamUndo(parameterId, startValue, parameter->getValue(), undoName);
}

void PluginProcessorEditor::addDragListener(juce::Slider& slider, const char* parameterId, const juce::String& undoName)
{
    // The slider keeps only a raw pointer to its listener, so the vector owns it. Holding
    // unique_ptr means that a growing vector moves the pointers and leaves the listeners where
    // they are.
    paramDragListeners.push_back(std::make_unique<ApvtsParamDragListener>(*this, parameterId, undoName));
    slider.addListener(paramDragListeners.back().get());
}

// Builds the strip from left to right. Each item follows one pattern: it is set up through a local
// unique_ptr, its raw pointer is kept in a member, and then the strip takes ownership. The members
// are therefore valid only while the strip holds the items.
void PluginProcessorEditor::createSettingsPanel()
{
    logoButton = std::make_unique<ui_core::MultiLayerLogoButton>("logo");
    logoButton->setStyle(MultiLayerLogoButtonRoles::KorvelPortrait(54, 2));
    const char* layers[] = { IconData::logolayer1_svg, IconData::logolayer2_svg, IconData::logolayer3_svg,
                             IconData::logolayer4_svg, IconData::logolayer5_svg, IconData::logolayer6_svg };
    // The loop runs over the button's own layer array, so that array must not be longer than the
    // six drawings listed above.
    for (size_t k = 0; k < logoButton->layers.size(); ++k)
        logoButton->layers[k] = ui_core::IconButton::createDrawableFromSVG(layers[k]);
    // The drawings were put straight into the layer array, so the caches and the layout have to be
    // brought up to date by hand.
    logoButton->rebuildLayerCaches();
    logoButton->layoutLayers();
    logoButton->setTooltip("Korvel Grisan Vazododavi v" + kVersionText);
    logoButton->setSize(kLogoSize, kLogoSize);
    logoComponent = logoButton.get();
    addAndMakeVisible(*logoButton);

    settingsStrip = std::make_unique<ui_panels::HorizontalStrip>();
    settingsStrip->setName("settingsStrip");
    settingsStrip->setSize(600, 40);
    settingsStrip->setStyle(editor_styles::settingsStrip());
    comboPopupLookAndFeel.setStyle(ComboBoxRoles::NeutralDark().popup);

    auto& settings = pluginProcessor.getSettings();

    // Oversampling: ids 1 to 5 for the indices 0 to 4.
    auto oversampling = InlineComboBoxFactory::makeOversamplingCombo();
    oversampling->setName("oversampling");
    // Set before onChange is assigned, so the starting value cannot reach the processor as a
    // change by the user.
    oversampling->setSelectedId(settings.oversamplingIndex.load() + 1);
    oversampling->onChange = [this](int id) {
        // Ids outside the range are clamped: id 0 would give index -1 and becomes 0. The
        // comparison below drops a choice equal to the current setting, so a selection that merely
        // follows the processor adds no undo step.
        const auto index = juce::jlimit(0, PluginSettings::kMaxOversamplingIndex, id - 1);
        if (index != pluginProcessor.getSettings().oversamplingIndex.load())
            pluginProcessor.setOversamplingIndexWithUndo(index);
    };
    oversamplingCombo = oversampling.get();
    settingsStrip->addItem(std::move(oversampling), false, true, ui_core::GroupAlignment::Left, false);

    auto dc = std::make_unique<ui_core::InlineToggleButton>("DC");
    dc->setStyle(InlineToggleButtonRoles::DCCompensation());
    {
        // The style must be set before this, since its font and padding give the width. With a
        // text width of 16 and a padding of 8 the button is 16 + 16 + 6 = 38 wide.
        const auto& s = dc->getStyle();
        dc->setSize(textWidth(s.labelFont, juce::String("DC").toUpperCase()) + 2 * s.paddingX + 6, 40);
    }
    dc->setTooltip("DC blocking filter. Removes DC offset from the audio signal\nusing a high-pass filter with a very "
                   "low cutoff frequency.\n\nRecommended: ON for all applications.");
    dc->setToggleState(settings.dcBlocking.load(), juce::dontSendNotification);
    // The state is read through the member, because the local pointer is empty once the strip has
    // taken the button. The member is assigned on the next line, before a click can arrive.
    dc->onClick = [this] { pluginProcessor.setDCBlockingEnabledWithUndo(dcBlockToggle->getToggleState()); };
    dcBlockToggle = dc.get();
    settingsStrip->addItem(std::move(dc), false, false, ui_core::GroupAlignment::Left, true);

    // The slot chips: a click opens or closes the slot's card, a right click its menu.
    for (int s = 0; s < 2; ++s)
    {
        auto chip = ModSourceChipFactory::makeModulatorChip(
            s == 0 ? "Env" : "LFO", "Click to configure modulator. Right-click for type and reset options.");
        chip->setName("modulatorChip" + juce::String(s + 1));
        // The comparison is made at the time of the click. With slot 0 open, a click on chip 0
        // asks to close slot 0, and a click on chip 1 asks to open slot 1.
        chip->onClick = [this, s] { setSlotPanelOpen(s, s != openSlot); };
        chip->onRightClick = [this, s](const juce::MouseEvent& e) { showSlotChipContextMenu(s, e); };
        modulatorChips[(size_t) s] = chip.get();
        settingsStrip->addItem(std::move(chip), false, false, ui_core::GroupAlignment::Left, true);
    }

    auto hysteresis = std::make_unique<ui_core::InlineToggleButton>("Hysteresis");
    hysteresis->setStyle(InlineToggleButtonRoles::HysteresisWithBar());
    {
        const auto& s = hysteresis->getStyle();
        hysteresis->setSize(textWidth(s.labelFont, juce::String("Hysteresis").toUpperCase()) + 2 * s.paddingX, 40);
    }
    hysteresis->setTooltip("Magnetic hysteresis physical modeling. Click to toggle on/off.");
    hysteresis->setToggleState(settings.hysteresis.load(), juce::dontSendNotification);
    hysteresis->onClick = [this] {
        const auto on = hysteresisToggle->getToggleState();
        pluginProcessor.setHysteresisEnabledWithUndo(on);
        // The card has its own active state, which must be set along with the setting. The card is
        // built further down, in createSettingsCards(), before a click can arrive.
        hysteresisPanel->setHysteresisActive(on);
    };
    hysteresisToggle = hysteresis.get();
    settingsStrip->addItem(std::move(hysteresis), false, true, ui_core::GroupAlignment::Center, false);

    auto clip = InlineComboBoxFactory::makeClipCombo();
    clip->setName("clip");
    clip->setSelectedId((int) settings.overflowMode.load() + 1);
    clip->onChange = [this](int id) {
        // Unlike the oversampling ids, ids outside 1 to 5 are refused, not clamped, so the cast
        // below gets 0 to 4. Id 3, for example, sets the mode with value 2. The current mode is
        // dropped too, to avoid an empty undo step.
        if (id == (int) pluginProcessor.getSettings().overflowMode.load() + 1 || id < 1 || id > 5)
            return;
        pluginProcessor.setOverflowModeWithUndo((OverflowMode) (id - 1));
    };
    clipCombo = clip.get();
    settingsStrip->addItem(std::move(clip), false, false, ui_core::GroupAlignment::Center, true);

    // The cards must be built before wireMixerReadout(), which uses the mixer card and the
    // indicator without null checks.
    createSettingsCards();
    createModulatorSlots();

    auto display = std::make_unique<ui_core::MixerDisplay>();
    display->setName("mixerDisplay");
    display->setStyle(MixerDisplayRoles::NeutralDark());
    display->setTooltip("Mixer controls.");
    mixerDisplay = display.get();
    mixerReadoutFeed = std::make_unique<MixerReadoutFeed>(pluginProcessor.getValueTreeState(), *mixerDisplay);
    // The window's tick picks up the readout's parameter changes.
    display->leavePollingToOwner();
    settingsStrip->addItem(std::move(display), false, true, ui_core::GroupAlignment::Right, false);

    // Needs the readout, the mixer card and the indicator, so it comes after all three have been
    // made.
    wireMixerReadout();

    // The rings start bound to slot 1, hidden while no slot is open.
    rebindDepthAttachmentsForSlot(0);
    applyModSurfaceState();

    addAndMakeVisible(*mixerIndicatorPillbox);
    addAndMakeVisible(*settingsStrip);
}

void PluginProcessorEditor::createSettingsCards()
{
    auto& tree = pluginProcessor.getValueTreeState();
    const auto cardStyle = MixerControlsRoles::NeutralDark();

    hysteresisPanel = std::make_unique<ui_panels::HysteresisControlsPanel>();
    hysteresisPanel->setName("hysteresisPanel");
    hysteresisPanel->setStyle(cardStyle);
    // The strip is added to the window after the cards and would otherwise lie in front of them.
    hysteresisPanel->setAlwaysOnTop(true);
    // Added without being shown: updateHoverPopups() decides when this card appears, and the surge
    // card works the same way.
    addChildComponent(*hysteresisPanel);
    hysteresisPanel->setHysteresisActive(pluginProcessor.getSettings().hysteresis.load());
    hysteresisKnob = &hysteresisPanel->getWidthKnob();
    hysteresisKnob->setName("hysteresisWidthKnob");
    // The parameter is dereferenced unchecked, so the id must exist in the tree; the same holds
    // for the attachments below. The undo manager is null because the drag listener records the
    // undo step. With both, one drag would be recorded twice.
    hysteresisAttachment = std::make_unique<juce::SliderParameterAttachment>(*tree.getParameter(ids::kHysteresisWidth),
                                                                             *hysteresisKnob, nullptr);
    addDragListener(*hysteresisKnob, ids::kHysteresisWidth, "Adjust Hysteresis Width");

    surgePanel = std::make_unique<ui_panels::SurgeControlsPanel>();
    surgePanel->setName("surgePanel");
    surgePanel->setStyle(cardStyle);
    surgePanel->setAlwaysOnTop(true);
    addChildComponent(*surgePanel);
    surgeKnob = &surgePanel->getDurationKnob();
    surgeKnob->setName("surgeDurationKnob");
    surgeAttachment = std::make_unique<juce::SliderParameterAttachment>(*tree.getParameter(ids::kSurgeDuration),
                                                                        *surgeKnob, nullptr);
    addDragListener(*surgeKnob, ids::kSurgeDuration, "Adjust Surge Duration");

    mixerControlsPanel = std::make_unique<ui_panels::MixerControlsPanel>();
    mixerControlsPanel->setName("mixerControlsPanel");
    mixerControlsPanel->setStyle(cardStyle);
    mixerControlsPanel->setAlwaysOnTop(true);
    addChildComponent(*mixerControlsPanel);
    // The three knobs belong to the card. These pointers are shortcuts for the attachments, the
    // drag listeners and the test for a held knob.
    inputGainKnob = &mixerControlsPanel->getInputKnob();
    outputGainKnob = &mixerControlsPanel->getOutputKnob();
    mixKnob = &mixerControlsPanel->getMixKnob();
    inputGainKnob->setName("inputGainKnob");
    outputGainKnob->setName("outputGainKnob");
    mixKnob->setName("mixKnob");
    inputGainAttachment = std::make_unique<juce::SliderParameterAttachment>(*tree.getParameter(ids::kInputGain),
                                                                            *inputGainKnob, nullptr);
    outputGainAttachment = std::make_unique<juce::SliderParameterAttachment>(*tree.getParameter(ids::kOutputGain),
                                                                             *outputGainKnob, nullptr);
    mixAttachment = std::make_unique<juce::SliderParameterAttachment>(*tree.getParameter(ids::kDryWetMix), *mixKnob,
                                                                      nullptr);
    addDragListener(*inputGainKnob, ids::kInputGain, "Adjust Input Gain");
    addDragListener(*outputGainKnob, ids::kOutputGain, "Adjust Output Gain");
    addDragListener(*mixKnob, ids::kDryWetMix, "Adjust Dry/Wet Mix");
    for (auto* knob : { hysteresisKnob, surgeKnob, inputGainKnob, outputGainKnob, mixKnob })
        knob->setDepthRingStyle(ModDepthRingRoles::AccentSecondary());

    auto& settings = pluginProcessor.getSettings();
    gainLinkButton = std::make_unique<ui_core::IconButton>("gainLink");
    gainLinkButton->setStyle(IconRoles::NeutralLink());
    gainLinkButton->setSVG(IconData::link_svg);
    gainLinkButton->setClickingTogglesState(true);
    gainLinkButton->setTooltip(
        "Link: input gain changes are compensated by output gain. Output remains independently adjustable.");
    gainLinkButton->setSize(18, 18);
    gainLinkButton->setToggleState(settings.gainLink.load(), juce::dontSendNotification);
    // A click on the button updates the indicator directly. In the other direction, a click on the
    // indicator sets only the processor here, and followPluginSettings() brings the button and the
    // card into line.
    gainLinkButton->onClick = [this] {
        const auto on = gainLinkButton->getToggleState();
        pluginProcessor.setGainLinkEnabledWithUndo(on);
        mixerIndicatorPillbox->setLinkActive(on);
    };
    gainLinkToggle = gainLinkButton.get();
    // The card gets a raw pointer while the window keeps ownership, so the button must stay alive
    // as long as the card uses it. The normalise button below is handed over in the same way.
    mixerControlsPanel->setLinkComponent(gainLinkButton.get());
    mixerControlsPanel->setLinked(settings.gainLink.load());

    autoNormalizeButton = std::make_unique<ui_core::TextButton>("autoNormalize");
    autoNormalizeButton->setText("NORM");
    autoNormalizeButton->setStyle(normaliseButtonStyle());
    autoNormalizeButton->setSize(44, 16);
    autoNormalizeButton->setClickingTogglesState(true);
    autoNormalizeButton->setTooltip(
        "Normalize input and apply inverse to output to restore the dynamics. Allows hitting the waveshaper at a "
        "consistent level regardless of input dynamics.so the waveshaper hits the same internal level regardless "
        "of input dynamics.");
    autoNormalizeButton->setToggleState(settings.autoNormalize.load(), juce::dontSendNotification);
    autoNormalizeButton->onClick = [this] {
        const auto on = autoNormalizeButton->getToggleState();
        pluginProcessor.setAutoEnabledWithUndo(on);
        mixerIndicatorPillbox->setNormalizeActive(on);
    };
    autoNormalizeToggle = autoNormalizeButton.get();
    mixerControlsPanel->setUpperComponent(autoNormalizeButton.get());

    mixerIndicatorPillbox = std::make_unique<ui_core::MixerIndicatorPillbox>();
    mixerIndicatorPillbox->setName("mixerIndicator");
    mixerIndicatorPillbox->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    if (! (mixerIndicatorPillbox->getStyle() == pillStyle()))
        mixerIndicatorPillbox->setStyle(pillStyle());
    // The width is asked for after the style is set, because font and padding decide it.
    // layOutSettingsPopups() later gives the indicator its final place and height.
    mixerIndicatorPillbox->setSize(mixerIndicatorPillbox->getIntrinsicWidth(), 14);
    mixerIndicatorPillbox->setTooltip("Click N to toggle Auto-Normalize, L to toggle Gain Link.");
    mixerIndicatorPillbox->setNormalizeActive(settings.autoNormalize.load());
    mixerIndicatorPillbox->setLinkActive(settings.gainLink.load());
    // Calls the same processor operation as the NORM button, so either control makes the same kind
    // of undo step.
    mixerIndicatorPillbox->onNormalizeClicked = [this](bool on) { pluginProcessor.setAutoEnabledWithUndo(on); };
    mixerIndicatorPillbox->onLinkClicked = [this](bool on) { pluginProcessor.setGainLinkEnabledWithUndo(on); };
}

void PluginProcessorEditor::wireMixerReadout()
{
    // The readout decides when the card opens and closes, and the window carries it out. The card
    // is made visible before resized(), because layOutSettingsPopups() places it only while it is
    // visible.
    mixerDisplay->onShowControls = [this] {
        mixerControlsPanel->setVisible(true);
        resized();
    };
    mixerDisplay->onHideControls = [this] {
        mixerControlsPanel->setVisible(false);
        resized();
    };
    // Tested by position against the card's rectangle, so the pointer counts as inside over the
    // card's knobs and buttons too. A hidden card never counts, or the pointer could hold open a
    // card that is not there.
    mixerDisplay->isControlsHovered = [this] {
        return mixerControlsPanel->isVisible()
               && mixerControlsPanel->getLocalBounds().contains(mixerControlsPanel->getMouseXYRelative());
    };
    // A drag can carry the pointer out of the card. The held knob is reported separately, so that
    // the card need not close under the user's hand.
    mixerDisplay->isControlsInUse = [this] {
        return mixerControlsPanel->isVisible()
               && (isKnobHeld(inputGainKnob) || isKnobHeld(outputGainKnob) || isKnobHeld(mixKnob));
    };
    mixerDisplay->isIndicatorHovered = [this] {
        return mixerIndicatorPillbox->isVisible()
               && mixerIndicatorPillbox->getLocalBounds().contains(mixerIndicatorPillbox->getMouseXYRelative());
    };
    // The card and the readout's own record of it are set together, so both start out as hidden.
    mixerControlsPanel->setVisible(false);
    mixerDisplay->setControlsVisible(false);

    // Entering the indicator opens the card without going through the readout. The readout is
    // therefore told that the card is visible, and its timer is started, so that it can take over
    // closing the card.
    mixerIndicatorPillbox->onMouseEnter = [this](const juce::MouseEvent&) {
        mixerControlsPanel->setVisible(true);
        mixerDisplay->setControlsVisible(true);
        mixerDisplay->startTimer(100);
        mixerDisplay->updateControlsVisibility();
        resized();
    };
    // Leaving the indicator does nothing by itself, since the pointer may be on its way to the
    // card. isIndicatorHovered and isControlsHovered let the readout find out where it went.
    mixerIndicatorPillbox->onMouseExit = nullptr;
}

// Copies the processor's settings into the controls, for changes made elsewhere, such as an undo.
// The toggles are set without notification and the two combo handlers ignore a value equal to the
// current one, so following a change does not record a new one. Controls not built yet are
// skipped.
void PluginProcessorEditor::followPluginSettings()
{
    const auto& settings = pluginProcessor.getSettings();
    if (oversamplingCombo != nullptr)
        oversamplingCombo->setSelectedId(settings.oversamplingIndex.load() + 1);
    if (dcBlockToggle != nullptr)
        dcBlockToggle->setToggleState(settings.dcBlocking.load(), juce::dontSendNotification);
    if (clipCombo != nullptr)
        clipCombo->setSelectedId((int) settings.overflowMode.load() + 1);
    if (hysteresisToggle != nullptr)
        hysteresisToggle->setToggleState(settings.hysteresis.load(), juce::dontSendNotification);
    // Some settings show in more than one place. Hysteresis has its toggle and its card, while the
    // gain link has its button, the mixer card and the indicator, and all of them must be set
    // together.
    if (hysteresisPanel != nullptr)
        hysteresisPanel->setHysteresisActive(settings.hysteresis.load());
    if (gainLinkToggle != nullptr)
        gainLinkToggle->setToggleState(settings.gainLink.load(), juce::dontSendNotification);
    if (mixerControlsPanel != nullptr)
        mixerControlsPanel->setLinked(settings.gainLink.load());
    if (autoNormalizeToggle != nullptr)
        autoNormalizeToggle->setToggleState(settings.autoNormalize.load(), juce::dontSendNotification);
    if (mixerIndicatorPillbox != nullptr)
    {
        mixerIndicatorPillbox->setNormalizeActive(settings.autoNormalize.load());
        mixerIndicatorPillbox->setLinkActive(settings.gainLink.load());
    }
}

void PluginProcessorEditor::updateHoverPopups()
{
    if (hysteresisToggle != nullptr && hysteresisPanel != nullptr)
    {
        // The toggle opens the card, but the card can only keep itself open: hovering the place of
        // a hidden card does nothing. When the pointer moves from the toggle onto the visible
        // card, the second half holds. A held knob keeps the card open when the pointer leaves it.
        const auto wanted = containsMouse(hysteresisToggle)
                            || (hysteresisPanel->isVisible()
                                && (containsMouse(hysteresisPanel.get()) || hysteresisKnob->isMouseButtonDown(true)));
        // Acts only on a change, so a steady hover does not cause a layout pass at each call.
        if (wanted != hysteresisPanel->isVisible())
        {
            hysteresisPanel->setVisible(wanted);
            resized();
        }
    }
    if (clipCombo != nullptr && surgePanel != nullptr)
    {
        const auto surgeMode = pluginProcessor.getSettings().overflowMode.load() == OverflowMode::Surge;
        // Outside surge mode with the card hidden there is nothing to open or close. This leaves
        // the whole function, so code added after this block would be skipped too.
        if (! surgeMode && ! surgePanel->isVisible())
            return;
        // The mode comes before the hover tests: if surge mode ends while the card is open, the
        // card closes even with the pointer on it or its knob held.
        const auto wanted = surgeMode
                            && (containsMouse(clipCombo)
                                || (surgePanel->isVisible()
                                    && (containsMouse(surgePanel.get()) || surgeKnob->isMouseButtonDown(true))));
        if (wanted != surgePanel->isVisible())
        {
            surgePanel->setVisible(wanted);
            resized();
        }
    }
}

void PluginProcessorEditor::layOutSettingsPopups()
{
    if (mixerIndicatorPillbox != nullptr && tooltipPanel != nullptr)
    {
        // The indicator cell: the right 58 columns of the status row, 6 in from each side.
        const auto row = tooltipPanel->getBounds().expanded(kStatusLineInset, 0);
        // The cell begins where the widened status row ends. With a width of 58 and an inset of 6
        // on both sides, 46 are left for the indicator.
        const auto cell = juce::Rectangle<int>(row.getRight(), row.getY(), kIndicatorCellWidth, row.getHeight())
                              .reduced(kIndicatorCellInset, 0);
        const auto w = mixerIndicatorPillbox->getIntrinsicWidth();
        // Centred on the cell: with the centre at 500, an indicator 40 wide starts at 480.
        mixerIndicatorPillbox->setBounds(cell.getCentreX() - w / 2, cell.getY() + 1, w, 12);
    }
    if (mixerControlsPanel != nullptr && mixerDisplay != nullptr && mixerControlsPanel->isVisible())
    {
        // The readout's bounds are relative to the strip, so the strip's position is added to get
        // window coordinates. With the strip at 20, 560, a readout at 420, 0 lies at 440, 560. The
        // card then starts at y 434 and its lower edge meets the readout.
        const auto readout = mixerDisplay->getBounds() + settingsStrip->getPosition();
        mixerControlsPanel->setBounds(readout.getX(), readout.getY() - 126, readout.getWidth(), 126);
    }
    if (mixerControlsPanel == nullptr || hysteresisPanel == nullptr || surgePanel == nullptr)
        return;

    // The mixer card sets the dial size for the other two cards, so that the knobs match. It is
    // asked even while hidden, which is why the test above needs the card to exist but not to be
    // visible.
    const auto dial = mixerControlsPanel->calculateOptimalDialSize();
    hysteresisPanel->setDialSize(dial);
    surgePanel->setDialSize(dial);
    // The surge card takes its width from this combo, so the combo must be wide enough for the
    // dial and the padding. With a dial of 60 and a padding of 8 the least width is 76: a combo of
    // 64 grows to 76, and a wider one is left alone.
    if (clipCombo != nullptr && clipCombo->getWidth() < dial + 2 * surgePanel->getStyle().padding)
    {
        clipCombo->setSize(dial + 2 * surgePanel->getStyle().padding, clipCombo->getHeight());
        // The strip has to move its items after the combo has grown, and before the cards below
        // read the positions of their anchors.
        settingsStrip->updateLayout();
    }

    const auto placeOn = [this](juce::Component& popup, juce::Component& anchor, int dialSize,
                                const ui_core::MixerControlsPanelStyle& style, int captionHeight) {
        const auto a = anchor.getBounds() + settingsStrip->getPosition();
        // The height is the sum of the card's parts: a caption of 14, twice a padding of 8, a gap
        // of 4 and a dial of 60 make 94. The card's top is then 94 above the anchor, so it sits
        // directly on it with the same width.
        const auto h = captionHeight + 2 * style.padding + style.labelGap + dialSize;
        popup.setBounds(a.getX(), a.getY() - h, a.getWidth(), h);
    };
    // Hidden cards are not placed, so code that shows one must ask for a layout pass afterwards,
    // as updateHoverPopups() does.
    if (hysteresisPanel->isVisible() && hysteresisToggle != nullptr)
        placeOn(*hysteresisPanel, *hysteresisToggle, hysteresisPanel->getDialSize(), hysteresisPanel->getStyle(),
                hysteresisPanel->getCaption().getPreferredHeight());
    layOutSlotPanels();
    if (surgePanel->isVisible() && clipCombo != nullptr)
        placeOn(*surgePanel, *clipCombo, surgePanel->getDialSize(), surgePanel->getStyle(),
                surgePanel->getCaption().getPreferredHeight());
}
