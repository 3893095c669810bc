// The overlays of the editor window: the status line's sources, the style refresh after a
// theme change, the logo menu and the colour editor.
#include "editor/EditorStyles.h"
#include "editor/PluginProcessorEditor.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "gui/PresetBrowserPanel.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/RolePresets.h"
#include "ui_core/RetireComponent.h"
#include "ui_core/WidgetFactories.h"

namespace
{
// The tooltip of the slot card's number box held with the mouse, among the boxes of the
// panel it shows.
juce::String heldSlotBoxText(ui_panels::ModulatorSlotPanel& panel)
{
    // Both sides are fetched through the panel, but only the boxes of the side it shows now are
    // asked. A held box on the other side gives no text.
    auto& env = panel.getEnvelopePanel();
    auto& lfo = panel.getLfoPanel();
    const auto boxes = panel.showsLfo ? std::vector<juce::Component*> { &lfo.getRateBox(), &lfo.getPhaseBox() }
                                      : std::vector<juce::Component*> { &env.getGainBox(), &env.getRiseBox(),
                                                                        &env.getFallBox(), &env.getHpfBox() };
    // heldTooltipOf() returns a function, which is called at once. The first box with a non-empty
    // text wins, in list order, and the rest are not asked.
    for (auto* box : boxes)
        if (auto text = status_line::heldTooltipOf(*box)(); text.isNotEmpty())
            return text;
    // An empty string means that none of the listed boxes had a text to give.
    return {};
}
} // namespace

// The card sources are made from widgets that exist at the time of this call, so the cards have to
// be built first: a null one is skipped and gets no source here. The sources further down capture
// only the window and look their panels up when polled, so those panels may come later.
void PluginProcessorEditor::addStatusSources()
{
    using status_line::Slot;
    if (hysteresisPanel != nullptr && hysteresisKnob != nullptr)
        statusSources.set(Slot::HysteresisCard,
                          status_line::cardSource(*hysteresisPanel, { status_line::dragTextOf(*hysteresisKnob) }));
    if (surgePanel != nullptr && surgeKnob != nullptr)
        statusSources.set(Slot::SurgeCard,
                          status_line::cardSource(*surgePanel, { status_line::dragTextOf(*surgeKnob) }));
    // The source dereferences the card and its three knobs, so one missing pointer leaves the
    // whole card without a source.
    if (mixerControlsPanel != nullptr && inputGainKnob != nullptr && outputGainKnob != nullptr && mixKnob != nullptr)
        statusSources.set(Slot::MixerCard,
                          status_line::cardSource(*mixerControlsPanel, { status_line::dragTextOf(*inputGainKnob),
                                                                         status_line::dragTextOf(*outputGainKnob),
                                                                         status_line::dragTextOf(*mixKnob) }));
    // Index 0 goes to ModulatorSlot1 and index 1 to ModulatorSlot2. The lambda keeps the raw panel
    // pointer, so the panel must live as long as this source can be polled.
    for (size_t s = 0; s < slotUis.size(); ++s)
        if (auto* panel = slotUis[s].slotPanel.get())
            statusSources.set(s == 0 ? Slot::ModulatorSlot1 : Slot::ModulatorSlot2,
                              status_line::cardSource(*panel, { [panel] { return heldSlotBoxText(*panel); } }));
    // The browsers are built when first opened: the sources look them up at every poll.
    statusSources.set(Slot::TopBrowser,
                      status_line::whileShowing([this] { return topBrowserPanel.get(); },
                                                [this] { return topBrowserPanel->getContextualInfo(); }));
    // As with the top browser, the second lambda dereferences the panel without a check. It may
    // run only after the first lambda has returned a non-null pointer.
    statusSources.set(Slot::LaneBrowser,
                      status_line::whilePointerInside([this] { return laneBrowserPanel.get(); },
                                                      [this] { return laneBrowserPanel->getContextualInfo(); }));
    // The curve area's three, looked up at every poll as well.
    statusSources.set(Slot::LaneMixer, status_line::whenNotEmpty([this] {
                          // A missing panel and a lane mixer with nothing to tell give the same
                          // empty string, so whenNotEmpty() treats them alike.
                          return transferFunctionPanel != nullptr
                                     ? transferFunctionPanel->getLaneMixerPanel().getContextualDragInfo()
                                     : juce::String();
                      }));
    statusSources.set(Slot::EditingTool, status_line::whenNotEmpty([this] {
                          if (transferFunctionPanel == nullptr)
                              return juce::String();
                          // The tool is found anew from the current mode at each poll, so a change
                          // of mode shows at the next one. A mode may have no tool, hence the null
                          // test below.
                          auto& coordinator = transferFunctionPanel->getToolCoordinator();
                          const auto* tool = coordinator.getTool(coordinator.getCurrentMode());
                          return tool != nullptr ? tool->getContextualDragInfo() : juce::String();
                      }));
    statusSources.set(Slot::CurvePlot, [this]() -> status_line::Answer {
        if (transferFunctionPanel == nullptr)
            return std::nullopt;
        // The plot source is built and called within one poll, so no reference to the visualizer
        // is kept for the next.
        return status_line::plotSource(transferFunctionPanel->getVisualizer())();
    });
}

//==============================================================================
void PluginProcessorEditor::refreshModulatorAndDepthRingStyles()
{
    for (auto* chip : modulatorChips)
        if (chip != nullptr)
            ModSourceChipFactory::applyModulatorChipStyles(*chip);
    for (auto& ui : slotUis)
        if (ui.slotPanel != nullptr)
            ui.slotPanel->setStyle(MixerControlsRoles::NeutralDark());
    // modulatableKnobs() may hold null entries and knobs without a ring; both are passed over. The
    // role is the one createSettingsCards() gives the rings at the start.
    for (auto* knob : modulatableKnobs())
        if (knob != nullptr && knob->hasDepthRing())
            knob->setDepthRingStyle(ModDepthRingRoles::AccentSecondary());
}

void PluginProcessorEditor::refreshOverlayAndTooltipStyles()
{
    if (mixerControlsPanel != nullptr)
        mixerControlsPanel->setStyle(MixerControlsRoles::NeutralDark());
    if (gainLinkButton != nullptr)
        gainLinkButton->setStyle(IconRoles::NeutralLink());
    if (tooltipPanel != nullptr)
        editor_styles::applyStatusLineLook(*tooltipPanel);
    // The overlay is open while its own onChange runs the restyling, so it has to be restyled
    // along with the window it covers.
    if (themeOverlay != nullptr)
        themeOverlay->setStyle(ThemeOverlayRoles::Dark());
    for (auto* browser : { topBrowserPanel.get(), laneBrowserPanel.get() })
        if (browser != nullptr)
            browser->refreshStyles();
}

// The roles are read again here, so theme_settings::apply() must come first, as it does in the
// three callbacks of showThemeOverlay().
void PluginProcessorEditor::restyleForTheme()
{
    refreshTopAndSettingsStyles();
    refreshModulatorAndDepthRingStyles();
    refreshOverlayAndTooltipStyles();
    repaint();
}

//==============================================================================
void PluginProcessorEditor::showLogoMenu()
{
    // menuPanel is about to be assigned again. The old menu is retired first, because the
    // assignment would otherwise delete it on the spot.
    if (menuPanel != nullptr)
        closeLogoMenu();

    // Each item closes the menu first: the menu then goes on a later turn of the message
    // loop, after the click that closed it has been handled.
    auto closingFirst = [this](std::function<void()> action) {
        // The returned lambda owns the action and is held by the menu. It still reads the action
        // after closeLogoMenu(), so the menu must not be deleted inside that call.
        return [this, action = std::move(action)] {
            closeLogoMenu();
            action();
        };
    };
    // The four entries are told apart by position alone: reset the preset, theme, updates,
    // account. Changing their order here changes what the menu's items do.
    menuPanel = MenuPanel::makeLogoMenu(
        { closingFirst([this] { pluginProcessor.initPreset(); }), closingFirst([this] { showThemeOverlay(); }),
          closingFirst([this] { checkForUpdates(); }), closingFirst([this] { showManageAccountDialog(); }) });
    menuPanel->setAlwaysOnTop(true);
    addAndMakeVisible(*menuPanel);
    menuOpen = true;
    // Nothing above gives the menu a position. layOutOverlays() puts it under the menu button,
    // which takes a layout pass once the menu exists.
    resized();
}

void PluginProcessorEditor::closeLogoMenu()
{
    ui_core::retireComponent(menuPanel);
    menuOpen = false;
}

void PluginProcessorEditor::closeLogoMenuOnPressElsewhere()
{
    if (menuPanel == nullptr || menuButton == nullptr)
        return;
    // isDragging() is true as long as a mouse button is down, even if the pointer has not moved,
    // so a plain press counts.
    if (! juce::Desktop::getInstance().getMainMouseSource().isDragging())
        return;
    const auto at = getLocalPoint(nullptr, ui_core::TooltipDisplayPanel::pointerOnScreen());
    // A press on the menu is left to its items. One on the menu button is left to the button, or
    // the menu would be closed here before the button handles its click.
    if (menuPanel->getBounds().contains(at) || getLocalArea(menuButton, menuButton->getLocalBounds()).contains(at))
        return;
    closeLogoMenu();
}

void PluginProcessorEditor::layOutOverlays()
{
    // Only the position is set; the menu keeps its size. A button at x 10, y 6 with height 20,
    // seen from the window, puts the menu's corner at 10, 26.
    if (menuPanel != nullptr && menuButton != nullptr)
        menuPanel->setTopLeftPosition(getLocalArea(menuButton, menuButton->getLocalBounds()).getBottomLeft());
    if (themeOverlay != nullptr)
        themeOverlay->setBounds(getLocalBounds());
    // The list's type is written out so that pointers to different overlay classes all become
    // juce::Component pointers.
    for (auto* overlay :
         std::initializer_list<juce::Component*> { accountOverlay.get(), deviceAuthOverlay.get(), updateOverlay.get() })
        if (overlay != nullptr)
            overlay->setBounds(getLocalBounds());
}

//==============================================================================
void PluginProcessorEditor::showThemeOverlay()
{
    // onChange applies colours while the user is still choosing, so the values in force now are
    // kept for Cancel to go back to.
    themeValues = theme_settings::current();
    if (themeOverlay != nullptr)
        closeThemeOverlay();

    themeOverlay = std::make_unique<ui_core::ThemeOverlayPanel>();
    themeOverlay->setName("themeOverlay");
    themeOverlay->setStyle(ThemeOverlayRoles::Dark());
    // The controls are filled before onChange is assigned, so setting them cannot start a preview.
    themeOverlay->setValues(themeValues.primaryHue, themeValues.secondaryHue, themeValues.primarySaturationScale,
                            themeValues.secondarySaturationScale, themeValues.glowEnabled, themeValues.glowIntensity);

    // The callbacks run inside the overlay's own slider and button handlers: OK and Cancel
    // take it off the window at once and leave its deletion to the message loop.
    themeOverlay->onChange = [this](float primaryHue, float secondaryHue, float primarySaturation,
                                    float secondarySaturation, bool glowEnabled, float glowIntensity) {
        // This is a preview: the colours are applied but not written. The braces fill the values
        // by position, so their order must match the members of theme_settings::Values.
        theme_settings::apply(
            { primaryHue, secondaryHue, primarySaturation, secondarySaturation, glowEnabled, glowIntensity });
        restyleForTheme();
    };
    themeOverlay->onApply = [this](float primaryHue, float secondaryHue, float primarySaturation,
                                   float secondarySaturation, bool glowEnabled, float glowIntensity) {
        const theme_settings::Values chosen { primaryHue,          secondaryHue, primarySaturation,
                                              secondarySaturation, glowEnabled,  glowIntensity };
        // Applied here as well, so that OK does not depend on an earlier onChange having run.
        theme_settings::apply(chosen);
        // A file that cannot be saved keeps the colours for this session only.
        theme_settings::write(chosen);
        restyleForTheme();
        closeThemeOverlay();
    };
    themeOverlay->onCancel = [this] {
        // Cancel undoes the previews by applying the kept values. Nothing was written during the
        // previews, so nothing has to be written back.
        theme_settings::apply(themeValues);
        restyleForTheme();
        closeThemeOverlay();
    };

    themeOverlay->setAlwaysOnTop(true);
    addAndMakeVisible(*themeOverlay);
    // The overlay gets its bounds directly, so opening it needs no full layout pass;
    // layOutOverlays() keeps it at the window's size later.
    themeOverlay->setBounds(getLocalBounds());
}

void PluginProcessorEditor::closeThemeOverlay()
{
    // Its callbacks stay: one of them may be running now, and the overlay, out of the window,
    // gets no more events.
    ui_core::retireComponent(themeOverlay);
}
