/*
 * Builds the control rows of two modulation sources, an envelope follower and an LFO, and a slot
 * panel that lays both over the same area with the envelope row visible at first. Each row derives
 * a plain and a secondary set of styles from the theme, creates its controls with the plain set
 * and swaps sets when highlighted. Control widths are measured from the styles in use with fixed
 * sample texts. getPreferredWidth and resized repeat the same measures, so a control or sample
 * changed in one must be changed in the other.
 */
#include "panels/ModulatorSlotPanels.h"

#include "panels/SettingsCards.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

#include <cmath>

namespace ui_panels
{
namespace
{
int textWidth(const juce::Font& font, const juce::String& text)
{
    // Rounded up so that a fractional width isn't cut short: 41.2 becomes 42.
    return (int) std::ceil(font.getStringWidthFloat(text));
}

template <typename Style>
int measureWidth(const Style& style, const juce::String& caption, const juce::String& sample)
{
    // The wider of caption and sample decides, with padding on both sides: a 30 pixel caption and
    // a 42 pixel sample with a padding of 2 give 46. The template accepts any style that has
    // labelFont, valueFont and paddingX.
    return juce::jmax(textWidth(style.labelFont, caption.toUpperCase()), textWidth(style.valueFont, sample))
           + 2 * style.paddingX;
}

ui_core::InlineComboBoxStyle plainComboStyle()
{
    auto s = InlineComboBoxRoles::Minimal();
    s.paddingX = 2;
    return s;
}

ui_core::InlineComboBoxStyle secondaryComboStyle()
{
    // Starts from the plain style and changes the colour only, so highlighting leaves the fonts
    // and padding, and with them the measured width, as they were.
    auto s = plainComboStyle();
    s.valueColour = DesignTokens::Semantic::color().accentSecondary;
    return s;
}

ui_core::NumberBoxStyle plainNumberStyle(const juce::String& suffix)
{
    auto s = NumberBoxRoles::NeutralDark();
    s.suffix = suffix;
    return s;
}

ui_core::NumberBoxStyle secondaryNumberStyle(const juce::String& suffix)
{
    auto s = plainNumberStyle(suffix);
    const auto secondary = DesignTokens::Semantic::color().accentSecondary;
    // The value and the border used while editing take the same accent; everything else, the
    // suffix included, stays as in the plain style.
    s.valueColour = secondary;
    s.borderEditColour = secondary;
    return s;
}

std::unique_ptr<ui_core::InlineComboBox> makeCombo(const juce::String& caption, const ui_core::InlineComboBoxStyle& s)
{
    auto combo = std::make_unique<ui_core::InlineComboBox>(caption);
    combo->setStyle(s);
    return combo;
}

std::unique_ptr<ui_core::NumberBox> makeNumberBox(const juce::String& caption, const ui_core::NumberBoxStyle& s,
                                                  double minimum, double maximum, double interval)
{
    auto box = std::make_unique<ui_core::NumberBox>(caption);
    box->setStyle(s);
    box->setRange(minimum, maximum, interval);
    return box;
}

// Controls in one row from (x, y), each as wide as its measure and rh high.
struct RowPlacer
{
    // x is the left edge of the next control and moves on with each placement; y and rh stay the
    // same for the whole row.
    int x, y, rh;

    void place(juce::Component* component, int width)
    {
        // A missing control takes no space, so the next one moves up into its place.
        if (component == nullptr)
            return;
        component->setBounds(x, y, width, rh);
        x += width;
    }
};

int rowHeight(int height)
{
    // Leaves 2 pixels above and below, up to a height of 40: a panel of 30 gives 26, one of 60
    // gives 40, and one under 4 gives 0 instead of a negative height.
    return juce::jlimit(0, 40, height - 4);
}
} // namespace

juce::String formatMsOrSeconds(double v)
{
    // Whole milliseconds below one second, then seconds with one decimal: 150 reads "150 ms", 1000
    // reads "1.0 s" and 1500 reads "1.5 s".
    if (v < 1000.0)
        return juce::String((juce::int64) std::round(v)) + " ms";
    return juce::String(v / 1000.0, 1) + " s";
}

juce::String formatHpfHz(double v)
{
    // Everything below 1 reads as off, not just an exact 0.
    if (v < 1.0)
        return "Off";
    return juce::String((juce::int64) std::round(v)) + " Hz";
}

juce::String formatLfoRateHz(double v)
{
    // Slow rates get more decimals so that small steps stay visible: 0.05 reads "0.050 Hz", 0.5
    // reads "0.50 Hz" and 12.34 reads "12.3 Hz".
    const auto decimals = v < 0.1 ? 3 : (v < 10.0 ? 2 : 1);
    return juce::String(v, decimals) + " Hz";
}

const juce::String& degreeSymbol()
{
    // Built once on the first call and kept, so the returned reference stays valid. fromUTF8 is
    // needed because the symbol lies outside ASCII, which is all that juce::String's plain char
    // constructor expects.
    static const juce::String symbol = juce::String::fromUTF8("\xc2\xb0");
    return symbol;
}

juce::String formatLfoPhaseDeg(double v)
{
    // Rounding to an int first decides the sign: 90 gets a "+", -45 brings its own minus, and -0.4
    // becomes 0 and shows no sign at all.
    const auto n = (int) std::nearbyint(v);
    return (n > 0 ? "+" : "") + juce::String(n) + degreeSymbol();
}

juce::String widestPhaseValue()
{
    // Uses the formatter's own symbol, so the measured sample matches the text shown at the low
    // end of the range.
    return "-180" + degreeSymbol();
}

int measureChoiceComboWidth(const ui_core::InlineComboBoxStyle& style, const juce::String& caption,
                            const juce::String& sample)
{
    return measureWidth(style, caption, sample);
}

int measureGainBoxWidth(const ui_core::NumberBoxStyle& style)
{
    // The low end of the gain range, with its sign and the suffix that the gain style adds.
    return measureWidth(style, "Gain", "-36 dB");
}

int measureTimeBoxWidth(const ui_core::NumberBoxStyle& style, const juce::String& caption)
{
    // Longer than what formatMsOrSeconds returns within the box's range, where 10000 itself reads
    // "10.0 s".
    return measureWidth(style, caption, "10000 ms");
}

int measureHpfHzBoxWidth(const ui_core::NumberBoxStyle& style)
{
    return measureWidth(style, "HPF", "500 Hz");
}

int measureLfoNumberBoxWidth(const ui_core::NumberBoxStyle& style, const juce::String& caption,
                             const juce::String& sample)
{
    return measureWidth(style, caption, sample);
}

ModSourcePanel::ModSourcePanel() : style(defaultCardStyle())
{
    // Must come first, because the controls below are created with these styles.
    buildChildStyles();

    gainBox = makeNumberBox("Gain", gainStyle, -36.0, 36.0, 1.0);
    // The starting values are set without notification, so that building the panel doesn't look
    // like an edit by the user.
    gainBox->setValue(0.0, juce::dontSendNotification);
    gainBox->setTooltip("Modulation source gain in dB. 0 dB = unity; positive boosts, negative attenuates.");
    addAndMakeVisible(*gainBox);

    // Rise and fall share their range, step and formatter; only the caption, start value and
    // tooltip differ.
    const auto makeTimeBox = [this](const juce::String& caption) {
        auto box = makeNumberBox(caption, timeStyle, 0.0, 10000.0, 1.0);
        box->valueFormatter = formatMsOrSeconds;
        return box;
    };
    riseBox = makeTimeBox("Rise");
    riseBox->setValue(5.0, juce::dontSendNotification);
    riseBox->setTooltip(
        "Envelope rise time. Sets how quickly the envelope climbs to peak input level. 0 ms = instant.");
    addAndMakeVisible(*riseBox);
    fallBox = makeTimeBox("Fall");
    fallBox->setValue(150.0, juce::dontSendNotification);
    fallBox->setTooltip("Envelope fall time. Sets how quickly the envelope decays after peaks. 0 ms = instant.");
    addAndMakeVisible(*fallBox);

    inputCombo = makeCombo("Input", comboStyle);
    inputCombo->addOption("Off", 1);
    inputCombo->addOption("Main", 2);
    inputCombo->addOption("Sidechain", 3, "SC");
    inputCombo->setTooltip("Detector input bus. Off disables the envelope follower; Main listens to the plugin's "
                           "audio input (post-input-gain); Sidechain listens to the host's sidechain bus.");
    addAndMakeVisible(*inputCombo);

    hpfBox = makeNumberBox("HPF", hpfStyle, 0.0, 500.0, 1.0);
    hpfBox->valueFormatter = formatHpfHz;
    hpfBox->setValue(0.0, juce::dontSendNotification);
    hpfBox->setTooltip("Sidechain HPF cutoff. 0 disables the filter; values around 80-150 Hz remove the kick/bass "
                       "band so it doesn't dominate the modulation.");
    addAndMakeVisible(*hpfBox);
}

void ModSourcePanel::buildChildStyles()
{
    comboStyle = plainComboStyle();
    comboSecondaryStyle = secondaryComboStyle();
    // Only the gain styles carry a suffix. The time and HPF boxes use formatters that write the
    // unit themselves, so a suffix there would be a second source for it.
    gainStyle = plainNumberStyle(" dB");
    gainSecondaryStyle = secondaryNumberStyle(" dB");
    timeStyle = plainNumberStyle({});
    timeSecondaryStyle = secondaryNumberStyle({});
    hpfStyle = timeStyle;
    hpfSecondaryStyle = timeSecondaryStyle;
}

void ModSourcePanel::setStyle(const ui_core::MixerControlsPanelStyle& newStyle)
{
    style = newStyle;
    // The child styles come from the theme's tokens: a new card style may follow a theme change.
    buildChildStyles();
    // Picks the set by the current highlight, so a theme change while highlighted keeps the accent
    // colours.
    applyChildStyles();
    repaint();
}

void ModSourcePanel::setHighlighted(bool on)
{
    // Repeated calls with the same state stop here and don't restyle the controls.
    if (highlighted == on)
        return;
    highlighted = on;
    applyChildStyles();
}

void ModSourcePanel::applyChildStyles()
{
    const auto on = highlighted;
    inputCombo->setStyle(on ? comboSecondaryStyle : comboStyle);
    gainBox->setStyle(on ? gainSecondaryStyle : gainStyle);
    riseBox->setStyle(on ? timeSecondaryStyle : timeStyle);
    fallBox->setStyle(on ? timeSecondaryStyle : timeStyle);
    hpfBox->setStyle(on ? hpfSecondaryStyle : hpfStyle);
}

int ModSourcePanel::getPreferredWidth() const
{
    // The 4 added at the end is the row's 2 pixel margin on the left and on the right.
    return measureChoiceComboWidth(inputCombo->getStyle(), "Input", "Main") + measureHpfHzBoxWidth(hpfBox->getStyle())
           + measureGainBoxWidth(gainBox->getStyle()) + measureTimeBoxWidth(riseBox->getStyle(), "Rise")
           + measureTimeBoxWidth(fallBox->getStyle(), "Fall") + 4;
}

void ModSourcePanel::resized()
{
    RowPlacer row { 2, 2, rowHeight(getHeight()) };
    // The order of these calls is the order on screen from left to right, since each placement
    // moves the row's x on.
    row.place(inputCombo.get(), measureChoiceComboWidth(inputCombo->getStyle(), "Input", "Main"));
    row.place(hpfBox.get(), measureHpfHzBoxWidth(hpfBox->getStyle()));
    row.place(gainBox.get(), measureGainBoxWidth(gainBox->getStyle()));
    row.place(riseBox.get(), measureTimeBoxWidth(riseBox->getStyle(), "Rise"));
    row.place(fallBox.get(), measureTimeBoxWidth(fallBox->getStyle(), "Fall"));
}

void ModSourcePanel::paint(juce::Graphics& g)
{
    // JUCE paints a parent before its children, so the card ends up behind the controls.
    paintSettingsCard(g, getLocalBounds(), style);
}

LfoSourcePanel::LfoSourcePanel() : style(defaultCardStyle())
{
    // As in the envelope row, the styles have to exist before the first control is made from them.
    buildLfoChildStyles();

    shapeCombo = makeCombo("Shape", comboStyle);
    shapeCombo->addOption("Off", 1);
    shapeCombo->addOption("Sin", 2);
    shapeCombo->addOption("Tri", 3);
    shapeCombo->addOption("Saw", 4);
    shapeCombo->addOption("Sq", 5);
    shapeCombo->addOption("Random", 6, "Rnd");
    shapeCombo->setTooltip(
        "Waveform shape. Off disables the LFO. Random uses 1-D Perlin noise smoothed over the cycle.");
    addAndMakeVisible(*shapeCombo);

    rateBox = makeNumberBox("Rate", numberStyle, 0.01, 20.0, 0.0);
    // The formatter picks the decimals by size, so the start value of 1.0 reads "1.00 Hz".
    rateBox->valueFormatter = formatLfoRateHz;
    rateBox->setValue(1.0, juce::dontSendNotification);
    rateBox->setTooltip("LFO rate in Hz (free-running).");
    addAndMakeVisible(*rateBox);

    unitsCombo = makeCombo("Units", comboStyle);
    unitsCombo->addOption("Hz", 1);
    unitsCombo->addOption("BPM", 2);
    unitsCombo->setTooltip("Hz: free-running at Rate. BPM: locks LFO phase to host transport using Division + Flavor.");
    addAndMakeVisible(*unitsCombo);

    divCombo = std::make_unique<ui_components::LfoDivFlavorCombo>("Div");
    divCombo->setStyle(comboStyle);
    divCombo->setDivision(3);
    divCombo->setFlavor(1);
    divCombo->setTooltip("Period of one LFO cycle in beats (BPM mode only). Use the Flavor submenu to switch "
                         "between Straight, Triplet, and Dotted.");
    addAndMakeVisible(*divCombo);

    phaseBox = makeNumberBox("Phase", numberStyle, -180.0, 180.0, 1.0);
    phaseBox->valueFormatter = formatLfoPhaseDeg;
    phaseBox->setValue(0.0, juce::dontSendNotification);
    phaseBox->setTooltip(
        "Cycle start offset in degrees (BPM mode only). Shifts where the LFO begins relative to the beat.");
    addAndMakeVisible(*phaseBox);
}

void LfoSourcePanel::buildLfoChildStyles()
{
    comboStyle = plainComboStyle();
    comboSecondaryStyle = secondaryComboStyle();
    // No suffix here: the rate and phase formatters add their own units.
    numberStyle = plainNumberStyle({});
    numberSecondaryStyle = secondaryNumberStyle({});
}

void LfoSourcePanel::setStyle(const ui_core::MixerControlsPanelStyle& newStyle)
{
    style = newStyle;
    // The child styles come from the theme's tokens: a new card style may follow a theme change.
    buildLfoChildStyles();
    applyChildStyles();
    repaint();
}

void LfoSourcePanel::setHighlighted(bool on)
{
    if (highlighted == on)
        return;
    highlighted = on;
    applyChildStyles();
}

void LfoSourcePanel::applyChildStyles()
{
    const auto on = highlighted;
    // References are enough, as both sets are members that outlive this call. The three combos
    // share one style and the two number boxes the other.
    const auto& combo = on ? comboSecondaryStyle : comboStyle;
    const auto& number = on ? numberSecondaryStyle : numberStyle;
    shapeCombo->setStyle(combo);
    unitsCombo->setStyle(combo);
    divCombo->setStyle(combo);
    rateBox->setStyle(number);
    phaseBox->setStyle(number);
}

int LfoSourcePanel::getPreferredWidth() const
{
    // Fixed samples keep the width steady while values change. "20.00 Hz" has one digit more than
    // the formatter's "20.0 Hz" and as many characters as a slow rate such as "0.050 Hz".
    return measureChoiceComboWidth(shapeCombo->getStyle(), "Shape", "Random")
           + measureLfoNumberBoxWidth(rateBox->getStyle(), "Rate", "20.00 Hz")
           + measureChoiceComboWidth(unitsCombo->getStyle(), "Units", "BPM")
           + measureChoiceComboWidth(divCombo->getStyle(), "Div", "4 Bar.")
           + measureLfoNumberBoxWidth(phaseBox->getStyle(), "Phase", widestPhaseValue()) + 4;
}

void LfoSourcePanel::resized()
{
    const auto area = getLocalBounds();
    // Local bounds start at (0, 0), so the row begins at (2, 2), in line with the envelope row.
    RowPlacer row { area.getX() + 2, area.getY() + 2, rowHeight(getHeight()) };
    row.place(shapeCombo.get(), measureChoiceComboWidth(shapeCombo->getStyle(), "Shape", "Random"));
    row.place(rateBox.get(), measureLfoNumberBoxWidth(rateBox->getStyle(), "Rate", "20.00 Hz"));
    row.place(unitsCombo.get(), measureChoiceComboWidth(unitsCombo->getStyle(), "Units", "BPM"));
    row.place(divCombo.get(), measureChoiceComboWidth(divCombo->getStyle(), "Div", "4 Bar."));
    row.place(phaseBox.get(), measureLfoNumberBoxWidth(phaseBox->getStyle(), "Phase", widestPhaseValue()));
}

void LfoSourcePanel::paint(juce::Graphics& g)
{
    paintSettingsCard(g, getLocalBounds(), style);
}

ModulatorSlotPanel::ModulatorSlotPanel()
{
    envelopePanel = std::make_unique<ModSourcePanel>();
    lfoPanel = std::make_unique<LfoSourcePanel>();
    // addChildComponent doesn't show the child, so visibility is set separately below. Both panels
    // cover the same area, and just one of them is meant to show.
    addChildComponent(*envelopePanel);
    addChildComponent(*lfoPanel);
    envelopePanel->setVisible(true);
    lfoPanel->setVisible(false);
}

void ModulatorSlotPanel::setStyle(const ui_core::MixerControlsPanelStyle& newStyle)
{
    // The hidden panel is styled as well, so it is up to date whenever it becomes visible.
    envelopePanel->setStyle(newStyle);
    lfoPanel->setStyle(newStyle);
}

void ModulatorSlotPanel::resized()
{
    // Both get the full area whether visible or not, so showing the other one needs no new layout.
    for (auto* panel : std::initializer_list<juce::Component*> { envelopePanel.get(), lfoPanel.get() })
        panel->setBounds(0, 0, getWidth(), getHeight());
}
} // namespace ui_panels
