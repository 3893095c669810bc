// Gallery pages of the foundation widgets: buttons, labels, text editor, inline combo with
// its popup, overlays and scroll bars, each in every state, styled from the design tokens.
#include "Gallery.h"

#include "ui_core/CustomScrollBarLookAndFeel.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/RolePresets.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"
#include "ui_core/TooltipDisplayPanel.h"

#include "support/MessagePump.h"
#include "support/OwnerLooks.h"

#include <IconData.h>

namespace
{
namespace looks = grs_test::owner_looks;
using grs_gallery::Page;

// One look of a button: the mouse state it pretends to be in, its toggle and whether it is
// enabled.
struct ButtonState
{
    const char* caption;
    juce::Button::ButtonState state;
    bool toggled, enabled;
};

// The buttons page picks entries by index (0, 1, 2, 3 and 6), so inserting or reordering entries
// changes which states it shows there.
const ButtonState kButtonStates[] = {
    { "normal", juce::Button::buttonNormal, false, true },
    { "hover", juce::Button::buttonOver, false, true },
    { "pressed", juce::Button::buttonDown, false, true },
    { "toggled", juce::Button::buttonNormal, true, true },
    { "toggled hover", juce::Button::buttonOver, true, true },
    { "toggled pressed", juce::Button::buttonDown, true, true },
    { "disabled", juce::Button::buttonNormal, false, false },
    { "disabled toggled", juce::Button::buttonNormal, true, false },
};

// Adds one cell per entry of kButtonStates, eight in all, which fills two rows of a four-column
// page. The button's style, text or icon and size are left alone, so the caller sets them first.
void addButtonStates(Page& page, juce::Button& button, const juce::String& prefix)
{
    for (const auto& s : kButtonStates)
    {
        // The mouse state comes last because juce::Button works its state out again when its
        // enablement changes, which would undo a hover or pressed state set earlier.
        button.setEnabled(s.enabled);
        button.setToggleState(s.toggled, juce::dontSendNotification);
        button.setState(s.state);
        page.add(prefix + s.caption, button);
    }
    // The button is reused for later pictures, so it goes back to enabled, untoggled and normal
    // instead of staying in the table's last state, disabled and toggled.
    button.setEnabled(true);
    button.setToggleState(false, juce::dontSendNotification);
    button.setState(juce::Button::buttonNormal);
}

// Parses the six layer drawings into the logo's public layer slots. The caches are rebuilt only
// after all six are in place.
void fillLogo(ui_core::MultiLayerLogoButton& logo)
{
    const char* layers[] = { IconData::logolayer1_svg, IconData::logolayer2_svg, IconData::logolayer3_svg,
                             IconData::logolayer4_svg, IconData::logolayer5_svg, IconData::logolayer6_svg };
    // The bound has to match the number of entries in the array above.
    for (size_t k = 0; k < 6; ++k)
        logo.layers[k] = ui_core::IconButton::createDrawableFromSVG(layers[k]);
    logo.rebuildLayerCaches();
    logo.repaint();
}

// One text button, one icon button and one logo are restyled from picture to picture. A style,
// icon or size therefore stays until a later step replaces it.
GRS_GALLERY_PAGES(buttons)
{
    pages.emplace_back("buttons-text", 4);
    ui_core::TextButton text("saveBtn");
    window.add(text, { 10, 10, 96, 32 });
    text.setStyle(TextButtonRoles::NeutralDark());
    text.setText("Save");
    addButtonStates(pages.back(), text, "");
    // Narrowed from 96 to 72 px while the caption grows, to show how the button handles text that
    // does not fit.
    text.setSize(72, 32);
    text.setText("Save preset as");
    pages.back().add("caption too wide", text);
    auto upper = TextButtonRoles::NeutralDark();
    upper.upperCase = true;
    text.setStyle(upper);
    text.setSize(96, 32);
    // The text is given in mixed case, so any capitals in the picture come from the style's flag.
    text.setText("Cancel");
    pages.back().add("upper-case", text);

    pages.emplace_back("buttons-icon-states", 4);
    ui_core::IconButton icon("drawEditor");
    window.add(icon, { 120, 10, 28, 28 });
    icon.setStyle(IconRoles::NeutralCompact());
    icon.setSVG(IconData::modepaint_svg);
    addButtonStates(pages.back(), icon, "");
    auto focusStyle = IconRoles::NeutralCompact();
    // The ring needs both the style flag and real keyboard focus, so the button is made focusable
    // before the window focuses it.
    focusStyle.showFocusRing = true;
    icon.setStyle(focusStyle);
    icon.setWantsKeyboardFocus(true);
    window.focus(icon);
    pages.back().add("focused", icon);
    // Text that is no SVG, to show what the button draws when parsing fails. The focus style from
    // the picture before still applies.
    icon.setSVG("not svg");
    pages.back().add("unparsable svg", icon);

    // Every icon role in the states that tell them apart.
    pages.emplace_back("buttons-icon-roles", 6);
    // Replaces the unparsable text with a real icon before the roles are drawn.
    icon.setSVG(IconData::link_svg);
    icon.setWantsKeyboardFocus(false);
    // Each role is kept as a function pointer, so the loop builds its style at the moment it is
    // applied.
    const std::pair<const char*, ui_core::IconButtonStyle (*)()> roles[] = {
        { "micro", IconRoles::NeutralMicro },
        { "micro 2nd", IconRoles::NeutralMicroSecondary },
        { "subtle 2nd", IconRoles::NeutralSubtleSecondary },
        { "compact", IconRoles::NeutralCompact },
        { "link", IconRoles::NeutralLink },
        { "attention", IconRoles::AccentAttentionSecondary },
    };
    // Normal, hover and toggled come from the table by index, as does disabled (6). Toggled with
    // hover is written out to give it a shorter caption.
    const ButtonState roleStates[] = { kButtonStates[0],
                                       kButtonStates[1],
                                       kButtonStates[3],
                                       { "toggled+hover", juce::Button::buttonOver, true, true },
                                       kButtonStates[6] };
    // States are the outer loop and roles the inner one. With six roles on a six-column page each
    // row is one state and each column one role, 5 x 6 = 30 cells.
    for (const auto& s : roleStates)
        for (const auto& [name, role] : roles)
        {
            icon.setStyle(role());
            icon.setEnabled(s.enabled);
            icon.setToggleState(s.toggled, juce::dontSendNotification);
            icon.setState(s.state);
            pages.back().add(juce::String(name) + ", " + s.caption, icon);
        }
    // The last role state left the button disabled, which would dim the whole icon set below.
    icon.setEnabled(true);
    icon.setToggleState(false, juce::dontSendNotification);
    icon.setState(juce::Button::buttonNormal);

    // Fifteen icons in eight columns make two rows, the second with seven cells.
    pages.emplace_back("buttons-icon-set", 8);
    icon.setStyle(IconRoles::NeutralCompact());
    const std::pair<const char*, const char*> icons[] = {
        { "menu", IconData::menu_svg },
        { "undo", IconData::undo_svg },
        { "redo", IconData::redo_svg },
        { "plus", IconData::plus_svg },
        { "minus", IconData::minus_svg },
        { "link", IconData::link_svg },
        { "edit", IconData::edit_svg },
        { "trash", IconData::trash_svg },
        { "cloud down", IconData::clouddownload_svg },
        { "cloud up", IconData::cloudupload_svg },
        { "paint", IconData::modepaint_svg },
        { "spline", IconData::modespline_svg },
        { "equation", IconData::modeequation_svg },
        { "preset", IconData::modepreset_svg },
        { "harmonic", IconData::modeharmonic_svg },
    };
    for (const auto& [name, svg] : icons)
    {
        icon.setSVG(svg);
        pages.back().add(name, icon);
    }

    pages.emplace_back("buttons-logo", 4);
    ui_core::MultiLayerLogoButton logo("logo");
    window.add(logo, { 160, 10, 58, 58 });
    fillLogo(logo);
    logo.setStyle(MultiLayerLogoButtonRoles::KorvelPortrait(54, 2));
    // Only the first three entries are used, so the logo is shown without toggled or disabled
    // states.
    for (const auto& s : { kButtonStates[0], kButtonStates[1], kButtonStates[2] })
    {
        logo.setState(s.state);
        pages.back().add(s.caption, logo);
    }
    // Starts from the same role as before, so the backdrop fields are the only difference from the
    // plain hover picture.
    auto backdrop = MultiLayerLogoButtonRoles::KorvelPortrait(54, 2);
    backdrop.hoverBackdropColour = DesignTokens::Semantic::color().surfaceHigh;
    backdrop.hoverBackdropAlpha = 0.5f;
    logo.setStyle(backdrop);
    // The loop above left the logo pressed, and the backdrop is to be shown on hover.
    logo.setState(juce::Button::buttonOver);
    pages.back().add("hover with backdrop", logo);
}

// Labels first, then one text editor taken through its states; the editor's text, focus and style
// carry over from each picture to the next.
GRS_GALLERY_PAGES(text_widgets)
{
    pages.emplace_back("labels", 4);
    ui_core::TextLabel caption("Morph");
    window.add(caption, { 10, 10, 72, 18 });
    caption.setStyle(TextLabelRoles::ControlCaption());
    pages.back().add("caption", caption);
    caption.setEnabled(false);
    pages.back().add("caption disabled", caption);
    caption.setEnabled(true);
    // The control caption role is the base, so background and ring are the only changes to the
    // look.
    auto framed = TextLabelRoles::ControlCaption();
    framed.backgroundColour = DesignTokens::Semantic::color().surfaceTrack;
    framed.showFocusRing = true;
    framed.focusRingColour = DesignTokens::Semantic::color().accent;
    caption.setStyle(framed);
    // The label is made focusable before it is given the focus that the ring shows.
    caption.setWantsKeyboardFocus(true);
    window.focus(caption);
    pages.back().add("background, focused", caption);

    ui_core::DynamicLabel dynamic;
    window.add(dynamic, { 10, 40, 140, 20 });
    // This label is set up through public fields instead of a style. Taking a snapshot paints the
    // component, so the new values show without a repaint call.
    dynamic.text = "Harmonic Balance";
    dynamic.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 14.0f);
    dynamic.textColour = DesignTokens::Semantic::color().textSecondary;
    dynamic.highlightColour = DesignTokens::Semantic::color().textPrimary;
    pages.back().add("dynamic", dynamic);
    dynamic.highlighted = true;
    pages.back().add("dynamic highlighted", dynamic);
    // Down from 140 to 80 px with the same text, to show how a label that is too narrow copes.
    dynamic.setSize(80, 20);
    pages.back().add("dynamic too narrow", dynamic);

    pages.emplace_back("text-editor", 3);
    ui_core::TextEditor editor("presetSearch");
    window.add(editor, { 10, 80, 200, 28 });
    editor.setStyle(TextEditorRoles::Standard());
    pages.back().add("empty", editor);
    editor.setText("Warm tape", false);
    pages.back().add("text", editor);
    // The editor gets the focus first, so that the selection and then the caret are pictured as in
    // an editor in use.
    window.focus(editor);
    editor.selectAll();
    pages.back().add("focused, selected", editor);
    // An empty range clears the selection, which leaves just the caret to be seen.
    editor.setHighlightedRegion({});
    editor.moveCaretToEnd();
    pages.back().add("focused, caret", editor);
    // Focus moves to the window's content so that the placeholder is pictured in an editor without
    // it. The text is emptied too, since a placeholder shows only in an empty editor.
    window.focus(window.content());
    editor.setText({}, false);
    editor.setTextToShowWhenEmpty("Search presets", DesignTokens::Semantic::color().textSecondary);
    pages.back().add("placeholder", editor);
    auto readOnly = TextEditorRoles::Standard();
    readOnly.readOnly = true;
    editor.setStyle(readOnly);
    editor.setText("Read only", false);
    pages.back().add("read-only", editor);
    // Starts from the standard role again, so the read-only flag of the previous style is not
    // carried along.
    auto multi = TextEditorRoles::Standard();
    multi.multiLine = true;
    multi.scrollbarThumbColour = DesignTokens::Semantic::color().accent.withAlpha(0.5f);
    editor.setStyle(multi);
    editor.setSize(200, 64);
    editor.setScrollbarsShown(true);
    // Five lines in a height of 64 px leave under 13 px for each, so that the text outgrows the
    // editor and there is something to scroll.
    editor.setText("sin(x * pi)\n+ 0.25 * tanh(4 * x)\n- 0.1 * x^3\n+ 0.05\n* abs(x)", false);
    pages.back().add("multi-line with scroll bar", editor);
}

// The closed combo is drawn in its states first and the popup last, because the open menu is modal
// and has to be gone before the combo is destroyed.
GRS_GALLERY_PAGES(inline_combo)
{
    pages.emplace_back("inline-combo", 4);
    ui_core::InlineComboBox combo("Oversampling");
    window.add(combo, { 10, 10, 96, 40 });
    // Ids run from 1 to 5 and are not the factors themselves: id 3 selects "4x".
    for (auto [text, id] : { std::pair { "1x", 1 }, { "2x", 2 }, { "4x", 3 }, { "8x", 4 }, { "16x", 5 } })
        combo.addOption(text, id);
    combo.setStyle(InlineComboBoxRoles::Minimal());
    combo.setSelectedId(3);
    pages.back().add("normal", combo);
    window.moveTo(combo);
    pages.back().add("hover", combo);
    window.moveAway();
    combo.setEnabled(false);
    pages.back().add("disabled", combo);
    combo.setEnabled(true);
    // No option has id 9, so this shows the combo with a selection it cannot match.
    combo.setSelectedId(9);
    pages.back().add("no matching option", combo);

    ui_core::InlineComboBox clip("Clip");
    window.add(clip, { 120, 10, 72, 40 });
    clip.setStyle(InlineComboBoxRoles::Minimal());
    clip.addOption("Hard", 1);
    // The third argument is a shorter text for the closed combo, "Lin" for "Linear". The ids 1 and
    // 3 leave a gap, so selection goes by id and not by position.
    clip.addOption("Linear", 3, "Lin");
    clip.setSelectedId(3);
    pages.back().add("short text", clip);
    ui_core::InlineComboBox unlabelled("");
    window.add(unlabelled, { 200, 10, 72, 40 });
    unlabelled.setStyle(InlineComboBoxRoles::Minimal());
    unlabelled.addOption("Blend", 1);
    unlabelled.setSelectedId(1);
    pages.back().add("empty label", unlabelled);

    // The open popup, drawn with the combo's own look.
    combo.setSelectedId(3);
    // The menu may appear only after messages have run, so the test pumps them until a component
    // is modal, for up to 2000 ms. If none appears, the check below skips the picture and the page
    // keeps its other cells.
    window.click(combo);
    grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000);
    if (auto* menu = juce::Component::getCurrentlyModalComponent())
    {
        // The key goes through the menu's window as a real key press would, to highlight an entry;
        // the pumping lets the menu react before it is drawn.
        menu->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
        grs_test::pumpMessages(30);
        pages.back().add("popup menu", *menu);
    }
    // Dismissal also needs messages to run. Waiting here lets the menu close while the combo that
    // opened it still exists, and keeps it from blocking later pages.
    juce::PopupMenu::dismissAllActiveMenus();
    grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000);
}

// One scroll bar painted in one state by the thin look.
class ScrollBarSample : public juce::Component
{
public:
    // Takes the mouse flags as given, so hover and pressed can be drawn without a pointer. The
    // look is held by reference and has to outlive the sample.
    ScrollBarSample(ui_core::CustomScrollBarLookAndFeel& lookToUse, bool over, bool down)
        : look(lookToUse), mouseOver(over), mouseDown(down)
    {
        setSize(60, 120);
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(DesignTokens::Semantic::color().surfaceInset);
        g.fillRect(getLocalBounds());
        g.setColour(DesignTokens::Semantic::color().textSecondary);
        g.setFont(ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f));
        // Rows of text stand in for scrolled content, so the bar can be judged beside it. At a
        // height of 120 they start at 4, 20 and so on to 116, where the eighth is cut off.
        for (int y = 4; y < getHeight(); y += 16)
            g.drawText("Lane", 4, y, 40, 14, juce::Justification::centredLeft);
        const int width = look.getDefaultScrollbarWidth();
        // Calls the look directly with a fixed thumb, start 20 and length 40, instead of deriving
        // it from a scroll range. The bar sits 2 px from the right edge: with a width of 8 it
        // starts at 60 - 8 - 2 = 50.
        look.drawScrollbar(g, bar, getWidth() - width - 2, 2, width, getHeight() - 4, true, 20, 40, mouseOver,
                           mouseDown);
    }

private:
    ui_core::CustomScrollBarLookAndFeel& look;
    // Vertical, and never added as a child: it is there because the drawing call takes a scroll
    // bar.
    juce::ScrollBar bar { true };
    bool mouseOver, mouseDown;
};

// Error overlay, tooltip line and scroll bar, driven mostly through public fields. Each picture
// changes only what differs from the one before.
GRS_GALLERY_PAGES(overlays)
{
    pages.emplace_back("error-overlay", 3);
    ui_core::ErrorOverlayPanel overlay;
    window.add(overlay, { 0, 0, 360, 220 });
    looks::errorOverlay(overlay);
    overlay.title = "Invalid Expression";
    overlay.message = "Undefined symbol 'q' at position 4. Expressions use x and the functions sin, cos, tanh, abs.";
    pages.back().add("title and message", overlay);
    // The widths lie on either side of the card's limits: 180 is below its 200 px minimum and 620
    // above its 420 px maximum.
    overlay.setSize(180, 220);
    pages.back().add("narrow: the card keeps 200 px", overlay);
    overlay.setSize(620, 220);
    pages.back().add("wide: the card stops at 420 px", overlay);
    // Back to the first width, between the two limits, so that the next pictures differ only in
    // their text.
    overlay.setSize(360, 220);
    overlay.title = {};
    pages.back().add("message only", overlay);
    overlay.title = "Invalid Expression";
    overlay.message = {};
    pages.back().add("title only", overlay);

    pages.emplace_back("tooltip-line", 2);
    ui_core::TooltipDisplayPanel tooltip;
    // With the timer stopped, the scroll state stays as set by hand and the pictures do not depend
    // on timing.
    tooltip.stopTimer();
    window.add(tooltip, { 0, 240, 300, 18 });
    looks::tooltip(tooltip);
    tooltip.text = "Oversampling factor";
    pages.back().add("fits: centred", tooltip);
    tooltip.text = "Detector input bus. Off disables the envelope follower; Main listens to the plugin's input.";
    pages.back().add("overflowing: start", tooltip);
    // How far the text exceeds the room between the paddings. A text of 500 px with padding 4 in
    // the 300 px line gives 500 - 292 = 208, so the halfway picture uses 104 and the last one 208.
    const auto overflow = tooltip.font.getStringWidthFloat(tooltip.text)
                          - (float) (tooltip.getWidth() - 2 * tooltip.padding);
    tooltip.scrolling = true;
    tooltip.scrollOffset = overflow / 2.0f;
    tooltip.repaint();
    pages.back().add("overflowing: scrolling", tooltip);
    tooltip.scrollOffset = overflow;
    pages.back().add("overflowing: end", tooltip);
    tooltip.text = "Link: input gain changes are compensated by output gain.";
    // The offset belonged to the longer text, so it returns to 0 for the new one.
    tooltip.scrollOffset = 0.0f;
    tooltip.cornerRadius = 6.0f;
    tooltip.borderColour = DesignTokens::Semantic::color().borderStrong;
    tooltip.borderWidth = 1.0f;
    tooltip.backgroundAlpha = 0.9f;
    tooltip.setSize(420, 18);
    pages.back().add("rounded with border", tooltip);

    pages.emplace_back("scroll-bar", 4);
    // One look serves all four samples and is declared before them, so it outlives the references
    // they hold.
    ui_core::CustomScrollBarLookAndFeel look;
    looks::scrollBar(look);
    for (const auto& [name, over, down] : { std::tuple { "rest", false, false },
                                            { "hover", true, false },
                                            { "pressed", false, true },
                                            { "pressed and hover", true, true } })
    {
        // The sample needs no window: its snapshot is taken inside add(), before it is destroyed
        // at the end of the pass.
        ScrollBarSample sample(look, over, down);
        pages.back().add(name, sample);
    }
}
} // namespace
