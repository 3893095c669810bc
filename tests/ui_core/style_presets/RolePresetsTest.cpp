// Role presets: every field of every preset against the ramp step, token or constant it is
// made of (one table per preset); two calls give equal records; after a theme change the
// themed colours move while fonts, metrics and constant colours stay.
#include "ui_core/RolePresets.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"

#include "support/ThemeScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace
{
using ui_core::FontCatalog;
using ui_core::FontWeight;
using Value = std::variant<juce::Colour, float, int, bool, juce::Font, juce::String>;

// Visitor that prints whichever type a Value holds. std::visit needs a call that fits each
// alternative, so a type added to Value needs an overload here too. It keeps a reference to the
// stream and must not outlive it.
struct Describe
{
    std::ostream& out;
    // The true asks for the alpha as well; without it a colour and its half transparent version
    // would print alike in a failure message.
    void operator()(juce::Colour c) const { out << c.toDisplayString(true); }
    // The trailing f tells a float from an int, which matters because 2 and 2.0f are different to
    // a Value and do not compare equal.
    void operator()(float f) const { out << f << "f"; }
    void operator()(int i) const { out << i; }
    void operator()(bool b) const { out << (b ? "true" : "false"); }
    void operator()(const juce::Font& f) const
    {
        // Face, style, height and kerning are printed together so that a failure shows which part
        // of the font is off.
        out << f.getTypefaceName() << " " << f.getTypefaceStyle() << " " << f.getHeight() << " kerning "
            << f.getExtraKerningFactor();
    }
    void operator()(const juce::String& s) const { out << '"' << s << '"'; }
};

// One field of a record: its value, the value it is made of, and whether that value follows
// the theme (a ramp colour) or stays (fonts, metrics, constant colours).
struct Row
{
    // A std::string and not a pointer, because logoRows passes names built on the fly whose
    // buffers are gone once the row is made.
    std::string field;
    // Two variants are equal only if they hold the same type and the same value. The expected
    // literal must therefore have the field's own type, such as 2 for an int padding and 2.0f for
    // a float one.
    Value actual, expected;
    bool themed;
};

// Used for failure messages only; the comparisons work on the values themselves. Two unequal
// floats can therefore print alike if they differ beyond the six digits a stream writes by
// default.
std::string describe(const Value& v)
{
    std::ostringstream out;
    std::visit(Describe { out }, v);
    return out.str();
}

// Takes colours only, so a number or a font cannot be marked as themed by mistake.
Row tok(const char* field, juce::Colour actual, juce::Colour expected)
{
    return { field, actual, expected, true };
}
// Takes any Value, including colours that are constants. Marking one of those with tok would make
// the theme test demand a change that does not come.
Row lit(const char* field, Value actual, Value expected)
{
    return { field, std::move(actual), std::move(expected), false };
}

// Turns one word into two arguments, the field's name as text and its value, so the record in
// scope has to be called s. Nested fields work too: popup.font gives that path as the name and
// s.popup.font as the value.
#define F(field) #field, s.field

// The three ramp helpers ask for their step on each call. A stored colour would keep the old
// theme, while the theme test's last comparison needs expected values of the new one.
juce::Colour N(unsigned int step)
{
    return DesignTokens::Scale::neutral(step);
}
juce::Colour P(unsigned int step)
{
    return DesignTokens::Scale::primary(step);
}
juce::Colour S(unsigned int step)
{
    return DesignTokens::Scale::secondary(step);
}
// Alpha and colour channels are all zero. It is a constant, so rows that expect it are made with
// lit and must stay the same when the theme changes.
const juce::Colour clear(0x00000000);

juce::Font caption()
{
    return FontCatalog::fontOf(FontCatalog::interMedium(), 11.0f, 0.1f);
}
juce::Font interMedium(float size)
{
    return FontCatalog::fontOf(FontCatalog::interMedium(), size);
}
juce::Font interSemiBold(float size)
{
    return FontCatalog::ui(FontWeight::SemiBold, size);
}
juce::Font mono(float size)
{
    return FontCatalog::fontOf(FontCatalog::monoRegular(), size);
}
// Nunito is set at 1.07 times its nominal size.
juce::Font nunito(const juce::Typeface::Ptr& face, float nominal)
{
    // The product is made in float and the resulting fonts are compared without a tolerance: 16
    // gives about 17.12, 15 about 16.05 and 12 about 12.84.
    return FontCatalog::fontOf(face, nominal * 1.07f);
}

// EXPECT carries on after a failure, so one run lists each wrong field of a preset by name. Values
// are compared exactly, floats included, and describe runs only for a row that fails.
void expectRows(const std::vector<Row>& rows, const char* preset)
{
    for (const auto& row : rows)
        EXPECT_TRUE(row.actual == row.expected)
            << preset << "." << row.field << " is " << describe(row.actual) << ", expected " << describe(row.expected);
}

// The parts the icon presets share.
void iconCommon(std::vector<Row>& rows, const ui_core::IconButtonStyle& s)
{
    // Appends to the caller's table. These six are the same for each icon preset, those with
    // secondary accents included: the focus ring is P(5) there too. The parameter is called s
    // because F needs it.
    rows.insert(rows.end(),
                { tok(F(iconDownColour), N(1)), tok(F(iconDisabledColour), N(4)), lit(F(backgroundColour), clear),
                  tok(F(focusRingColour), P(5)), lit(F(cornerRadius), 8.0f), lit(F(showFocusRing), false) });
}

// Holds what differs between the icon presets. The tables fill it by position, so a field moved or
// inserted here shifts the meaning of the values in each of them.
struct IconExpectation
{
    juce::Colour icon, hover, hoverFill, downFill, toggled, toggledFill;
    std::optional<juce::Colour> toggledBorder; // none: transparent
    // In the order hover, down, toggled, toggled with hover, toggled with down; iconRows picks
    // them by index.
    float alphas[5];
    int padding, iconSize;
};

std::vector<Row> iconRows(const ui_core::IconButtonStyle& s, const IconExpectation& e)
{
    // With a border colour the row is themed; without one it expects the constant clear and must
    // stay put in the theme test. Choosing between tok and lit here keeps the flag in step with
    // the colour. Rows copy the values, so the style passed in may be a temporary.
    std::vector<Row> rows { tok(F(iconColour), e.icon),
                            tok(F(iconHoverColour), e.hover),
                            tok(F(backgroundHoverColour), e.hoverFill),
                            tok(F(backgroundDownColour), e.downFill),
                            tok(F(iconToggledColour), e.toggled),
                            tok(F(backgroundToggledColour), e.toggledFill),
                            e.toggledBorder ? tok(F(toggledBorderColour), *e.toggledBorder)
                                            : lit(F(toggledBorderColour), clear),
                            lit(F(hoverAlpha), e.alphas[0]),
                            lit(F(downAlpha), e.alphas[1]),
                            lit(F(toggledAlpha), e.alphas[2]),
                            lit(F(toggledHoverAlpha), e.alphas[3]),
                            lit(F(toggledDownAlpha), e.alphas[4]),
                            lit(F(padding), e.padding),
                            lit(F(iconSize), e.iconSize) };
    iconCommon(rows, s);
    return rows;
}

std::vector<Row> neutralMicroRows()
{
    // Read by position: the icon is N(8) and turns P(6) on hover and when toggled, the fills are
    // N(4) and the border is P(5). The hover alpha is 0, so the fill first gains opacity on a
    // press, at 0.3.
    return iconRows(IconRoles::NeutralMicro(),
                    { N(8), P(6), N(4), N(4), P(6), N(4), P(5), { 0.0f, 0.3f, 0.1f, 0.2f, 0.25f }, 0, 15 });
}
std::vector<Row> neutralMicroSecondaryRows()
{
    // Hover icon, toggled icon and border come from S where NeutralMicro takes P. The border is
    // S(6), while the primary one is at step 5, so the two tables are not a plain swap of ramps.
    return iconRows(IconRoles::NeutralMicroSecondary(),
                    { N(8), S(6), N(4), N(4), S(6), N(4), S(6), { 0.0f, 0.3f, 0.1f, 0.2f, 0.25f }, 0, 15 });
}
std::vector<Row> neutralSubtleSecondaryRows()
{
    // There is no border colour, hence the nullopt and a clear row. The hover icon stays N(8), and
    // the toggled alpha is 0, which leaves S(6) on the icon to mark the toggled state at rest.
    return iconRows(IconRoles::NeutralSubtleSecondary(),
                    { N(8), N(8), N(4), N(4), S(6), N(4), std::nullopt, { 0.6f, 0.6f, 0.0f, 0.6f, 0.6f }, 2, 20 });
}
std::vector<Row> neutralCompactRows()
{
    return iconRows(IconRoles::NeutralCompact(),
                    { N(8), P(6), N(4), N(4), P(6), N(4), P(5), { 0.6f, 0.6f, 0.4f, 0.6f, 0.6f }, 2, 20 });
}
std::vector<Row> neutralLinkRows()
{
    // Differs from NeutralCompact in two places: the toggled icon is one step up, P(7), and the
    // icon size is 14 where that one has 20.
    return iconRows(IconRoles::NeutralLink(),
                    { N(8), P(6), N(4), N(4), P(7), N(4), P(5), { 0.6f, 0.6f, 0.4f, 0.6f, 0.6f }, 2, 14 });
}
std::vector<Row> accentAttentionRows()
{
    // The colours given here come from the secondary ramp, resting icon and fills included. The
    // rows added by iconCommon still expect neutral and primary steps.
    return iconRows(IconRoles::AccentAttentionSecondary(),
                    { S(6), S(7), S(7), S(5), S(6), S(6), S(6), { 0.2f, 0.3f, 0.1f, 0.2f, 0.25f }, 3, 18 });
}

std::vector<Row> textButtonRows()
{
    const auto s = TextButtonRoles::NeutralDark();
    // The fill is N(0) in each state and its alpha tells the states apart: 0.4 at rest and when
    // toggled, 0.6 on hover and press in both cases. The focus ring is on here, unlike in the icon
    // presets.
    return { lit(F(font), nunito(FontCatalog::nunitoSemiBold(), 16.0f)),
             lit(F(justification), 36),
             lit(F(upperCase), false),
             tok(F(textColour), N(8)),
             tok(F(textHoverColour), N(8)),
             tok(F(textDownColour), P(9)),
             tok(F(textDisabledColour), N(4)),
             tok(F(textToggledColour), P(6)),
             tok(F(backgroundColour), N(0)),
             tok(F(backgroundHoverColour), N(0)),
             tok(F(backgroundDownColour), N(0)),
             tok(F(backgroundToggledColour), N(0)),
             tok(F(borderColour), N(3)),
             tok(F(borderHoverColour), N(3)),
             tok(F(borderDownColour), N(4)),
             tok(F(borderToggledColour), P(5)),
             tok(F(focusRingColour), P(5)),
             lit(F(backgroundAlpha), 0.4f),
             lit(F(hoverAlpha), 0.6f),
             lit(F(downAlpha), 0.6f),
             lit(F(toggledAlpha), 0.4f),
             lit(F(toggledHoverAlpha), 0.6f),
             lit(F(toggledDownAlpha), 0.6f),
             lit(F(cornerRadius), 8.0f),
             lit(F(paddingX), 16),
             lit(F(paddingY), 8),
             lit(F(minWidth), 72),
             lit(F(height), 32),
             lit(F(showFocusRing), true) };
}

std::vector<Row> logoRows()
{
    // The arguments come back in the first two rows, as logoSize 54 and padding 2. The equality
    // check in presets() uses the same pair.
    const auto s = MultiLayerLogoButtonRoles::KorvelPortrait(54, 2);
    std::vector<Row> rows { lit(F(logoSize), 54),
                            lit(F(padding), 2),
                            lit(F(cornerRadius), 6.0f),
                            lit(F(backgroundColour), clear),
                            lit(F(hoverBackdropColour), clear),
                            lit(F(hoverBackdropAlpha), 0.0f) };
    // Layers 2 and 4 are N(0) in both arrays, so hovering leaves them alone. Layers 0 and 3 go one
    // step up to N(9), while 1 and 5 move to the primary ramp.
    const juce::Colour layers[] = { N(8), N(8), N(0), N(8), N(0), N(8) };
    const juce::Colour hover[] = { N(9), P(10), N(0), N(9), N(0), P(6) };
    for (size_t k = 0; k < 6; ++k)
    {
        // F would put the letter k into the name instead of its number, so the text is built here.
        // The pointer from c_str() is valid until the end of the statement, and by then the row
        // has its own copy.
        rows.push_back(tok(("layerColours[" + std::to_string(k) + "]").c_str(), s.layerColours[k], layers[k]));
        rows.push_back(tok(("layerHoverColours[" + std::to_string(k) + "]").c_str(), s.layerHoverColours[k], hover[k]));
    }
    return rows;
}

std::vector<Row> captionRows()
{
    const auto s = TextLabelRoles::ControlCaption();
    // The focus ring is off and its colour is the constant clear, so that row is lit, where the
    // button presets expect P(5) with tok.
    return { lit(F(font), caption()),
             lit(F(justification), 36),
             lit(F(upperCase), true),
             tok(F(textColour), N(5)),
             tok(F(textDisabledColour), N(4)),
             lit(F(backgroundColour), clear),
             lit(F(paddingX), 0),
             lit(F(paddingY), 0),
             lit(F(showFocusRing), false),
             lit(F(focusRingColour), clear),
             lit(F(focusRingThickness), 1.0f),
             lit(F(minHeight), 14) };
}

std::vector<Row> textEditorRows()
{
    const auto s = TextEditorRoles::Standard();
    // The scrollbarThumbColour row compares with a default-made style, which means the preset
    // leaves that field as it is. Should the preset start to set it, the row needs the new value
    // and perhaps tok.
    return { lit(F(font), nunito(FontCatalog::nunitoRegular(), 15.0f)),
             lit(F(justification), 33),
             tok(F(textColour), N(9)),
             tok(F(mutedTextColour), N(4)),
             tok(F(dimTextColour), N(6)),
             tok(F(highlightColour), P(8)),
             tok(F(caretColour), S(6)),
             tok(F(backgroundColour), N(0)),
             tok(F(outlineColour), N(3)),
             tok(F(focusedOutlineColour), P(5)),
             tok(F(shadowColour), N(0)),
             lit(F(scrollbarThumbColour), ui_core::TextEditorStyle().scrollbarThumbColour),
             lit(F(backgroundAlpha), 0.4f),
             lit(F(highlightAlpha), 0.3f),
             lit(F(outlineAlpha), 0.7f),
             lit(F(focusedOutlineAlpha), 0.9f),
             lit(F(shadowAlpha), 0.5f),
             lit(F(cornerRadius), 6.0f),
             lit(F(leftIndent), 8),
             lit(F(topIndent), 4),
             lit(F(height), 28),
             lit(F(multiLine), false),
             lit(F(readOnly), false) };
}

// The hover box of the toggle, chip and inline combo.
template <typename Style>
void hoverBoxRows(std::vector<Row>& rows, const Style& s)
{
    // The template needs only the field names to match, not a common base; a Style without one of
    // them does not compile. Fill and outline are both N(3) and differ by alpha, 0.6 against 0.8.
    rows.insert(rows.end(),
                { tok(F(hoverFillColour), N(3)), lit(F(hoverFillAlpha), 0.6f), tok(F(hoverOutlineColour), N(3)),
                  lit(F(hoverOutlineAlpha), 0.8f), lit(F(hoverOutlineThickness), 1.0f), lit(F(cornerRadius), 4.0f),
                  lit(F(paddingX), 6), lit(F(paddingY), 2) });
}

std::vector<Row> toggleRows(const ui_core::InlineToggleButtonStyle& s)
{
    // The ring colours are the switch colours at alpha 0.72. A ramp colour with another alpha
    // still follows the theme, so these rows are tok. Whether switch or bar is shown is left to
    // the callers, since the two presets differ there.
    std::vector<Row> rows { tok(F(labelColour), N(5)),
                            tok(F(switchOffColour), N(4)),
                            tok(F(switchOnColour), P(6)),
                            tok(F(ringOffColour), N(4).withAlpha(0.72f)),
                            tok(F(ringOnColour), P(6).withAlpha(0.72f)),
                            lit(F(switchSize), 10.0f),
                            lit(F(ringThickness), 1.0f),
                            lit(F(dotInset), 2.0f),
                            lit(F(rowGap), 2),
                            lit(F(backgroundOffColour), clear),
                            lit(F(backgroundOnColour), clear),
                            lit(F(font), interSemiBold(14.0f)),
                            lit(F(labelFont), caption()) };
    hoverBoxRows(rows, s);
    return rows;
}

std::vector<Row> dcCompensationRows()
{
    const auto s = InlineToggleButtonRoles::DCCompensation();
    // A default record supplies the expected values for bar fields that this preset leaves
    // untouched. The two bar colours are lit here, although HysteresisWithBar takes the same
    // fields from the neutral ramp.
    const ui_core::InlineToggleButtonStyle d;
    auto rows = toggleRows(s);
    rows.insert(rows.end(), { lit(F(showSwitch), true), lit(F(showBar), false), lit(F(barHeight), d.barHeight),
                              lit(F(barFillOffColour), d.barFillOffColour), lit(F(barTrackColour), d.barTrackColour) });
    return rows;
}

std::vector<Row> hysteresisRows()
{
    const auto s = InlineToggleButtonRoles::HysteresisWithBar();
    auto rows = toggleRows(s);
    // The reverse of DCCompensation: no switch, but a bar. Its fill and border repeat the switch
    // and ring colours, N(4) when off and P(6) when on, with the border at alpha 0.72.
    rows.insert(rows.end(), { lit(F(showSwitch), false), lit(F(showBar), true), lit(F(barHeight), 10.0f),
                              lit(F(barBorderWidth), 1.0f), lit(F(barPadding), 2.0f), lit(F(barCornerRadius), 6.0f),
                              lit(F(switchBarGap), 4), tok(F(barFillOffColour), N(4)), tok(F(barFillOnColour), P(6)),
                              tok(F(barBorderOffColour), N(4).withAlpha(0.72f)),
                              tok(F(barBorderOnColour), P(6).withAlpha(0.72f)), tok(F(barTrackColour), N(1)) });
    return rows;
}

std::vector<Row> chipRows()
{
    const auto s = ModSourceChipRoles::Default();
    // The bar has the same sizes and colours as the hysteresis toggle's, with Active in the field
    // names where that one has On. A change to one look has to be made in both tables if they are
    // to stay alike.
    std::vector<Row> rows { tok(F(labelColour), N(5)),
                            tok(F(secondaryTextColour), N(4)),
                            tok(F(secondaryActiveTextColour), P(6)),
                            lit(F(rowGap), 2),
                            lit(F(backgroundColour), clear),
                            lit(F(typeFont), interSemiBold(13.0f)),
                            lit(F(labelFont), caption()),
                            lit(F(showBar), true),
                            lit(F(barHeight), 10.0f),
                            lit(F(barBorderWidth), 1.0f),
                            lit(F(barPadding), 2.0f),
                            lit(F(barCornerRadius), 6.0f),
                            tok(F(barFillColour), N(4)),
                            tok(F(barFillActiveColour), P(6)),
                            tok(F(barBorderColour), N(4).withAlpha(0.72f)),
                            tok(F(barBorderActiveColour), P(6).withAlpha(0.72f)),
                            tok(F(barTrackColour), N(1)) };
    hoverBoxRows(rows, s);
    return rows;
}

std::vector<Row> rotaryRows()
{
    const auto s = Rotary3DRoles::Accent();
    // The angles are 3/4 pi and 9/4 pi, or 135 and 405 degrees, which makes a sweep of 270. The
    // spare fields are checked like the others. spareColour11 is black at half alpha, the one
    // colour in this table that is not from a ramp, hence lit.
    return { tok(F(trackColour), N(5).withAlpha(0.2f)),
             tok(F(valueArcColour), P(6)),
             lit(F(trackThickness), 3.0f),
             lit(F(startAngle), 2.3561945f),
             lit(F(endAngle), 7.0685835f),
             lit(F(pointerWidth), 2.0f),
             lit(F(showFocusRing), false),
             tok(F(bodyColour), N(4)),
             tok(F(pointerColour), P(6)),
             tok(F(spareColour1), N(4)),
             tok(F(spareColour2), N(1)),
             tok(F(spareColour3), P(6)),
             tok(F(spareColour4), N(0)),
             lit(F(spareFactor1), 0.14f),
             tok(F(spareColour5), P(6)),
             lit(F(spareFactor2), 0.22f),
             lit(F(spareFactor3), 0.9f),
             tok(F(spareColour6), P(6)),
             lit(F(spareFactor4), 8.0f),
             tok(F(spareColour7), N(3)),
             lit(F(spareFactor5), 1.0f),
             tok(F(spareColour8), P(5)),
             tok(F(spareColour9), N(2)),
             tok(F(spareColour10), N(5)),
             lit(F(spareInset), 1),
             lit(F(spareRadius), 18.0f),
             lit(F(spareFactor6), 1.08f),
             lit(F(spareColour11), juce::Colour(0xff000000).withAlpha(0.5f)) };
}

std::vector<Row> depthRingRows()
{
    const auto s = ModDepthRingRoles::AccentSecondary();
    // The halfSweep is 135 degrees, half of the 270 in the rotary table, so the two belong
    // together. Colour and alpha are separate fields in this record, which is why the colour rows
    // have no withAlpha, unlike the knob's trackColour.
    return { tok(F(trackColour), N(4)), lit(F(trackAlpha), 0.18f),  lit(F(trackThickness), 2.0f),
             tok(F(depthColour), S(6)), lit(F(depthAlpha), 0.85f),  lit(F(depthThickness), 2.5f),
             tok(F(thumbColour), S(6)), lit(F(thumbAlpha), 1.0f),   lit(F(thumbRadius), 4.5f),
             lit(F(minRadius), 22.0f),  lit(F(hitTolerance), 8.0f), lit(F(halfSweep), 2.3561945f) };
}

std::vector<Row> numberBoxRows()
{
    const auto s = NumberBoxRoles::NeutralDark();
    // The background alpha rises from 0 at rest to 0.3 on hover, 0.5 while dragging and 0.8 while
    // editing. The resting background and border are the constant clear and so lit, while the
    // colours of the other states come from the ramps.
    return { lit(F(valueFont), mono(15.0f)),
             lit(F(labelFont), caption()),
             lit(F(justification), 36),
             tok(F(labelColour), N(5)),
             tok(F(valueColour), P(6)),
             tok(F(editTextColour), P(9)),
             lit(F(labelGap), 2),
             lit(F(backgroundColour), clear),
             lit(F(backgroundAlpha), 0.0f),
             tok(F(backgroundHoverColour), N(3)),
             lit(F(hoverAlpha), 0.3f),
             tok(F(backgroundDragColour), N(3)),
             lit(F(dragAlpha), 0.5f),
             tok(F(backgroundEditColour), N(2)),
             lit(F(editAlpha), 0.8f),
             lit(F(borderColour), clear),
             lit(F(borderAlpha), 0.0f),
             tok(F(borderActiveColour), N(2)),
             lit(F(borderActiveAlpha), 0.6f),
             tok(F(borderEditColour), P(6)),
             lit(F(borderEditAlpha), 0.8f),
             lit(F(borderThickness), 1.0f),
             lit(F(cornerRadius), 4.0f),
             lit(F(paddingX), 2),
             lit(F(paddingY), 2),
             lit(F(dragSensitivity), 4.0f),
             lit(F(suffix), juce::String()) };
}

std::vector<Row> inlineComboRows()
{
    const auto s = InlineComboBoxRoles::Minimal();
    // The menu's font and corner radius repeat the combo's own, SemiBold 13 and 4. Its highlighted
    // fill has the hover box's alpha of 0.6, and 1.5 times that gives the 0.9 of the pressed fill.
    std::vector<Row> rows { lit(F(valueFont), interSemiBold(13.0f)), lit(F(labelFont), caption()),
                            lit(F(justification), 36), tok(F(labelColour), N(5)), tok(F(valueColour), P(6)),
                            lit(F(labelValueGap), 2), lit(F(popup.font), interSemiBold(13.0f)),
                            tok(F(popup.backgroundColour), N(1)), tok(F(popup.borderColour), N(3)),
                            tok(F(popup.textColour), N(8)), tok(F(popup.highlightedTextColour), P(6)),
                            tok(F(popup.pressedTextColour), N(8)), tok(F(popup.disabledTextColour), N(4)),
                            tok(F(popup.faintBorderColour), N(3).withAlpha(0.2f)),
                            tok(F(popup.highlightedBackgroundColour), N(0).withAlpha(0.6f)),
                            // 1.5 times the hover alpha, never above 1.
                            tok(F(popup.pressedBackgroundColour), N(0).withAlpha(0.9f)),
                            tok(F(popup.softBorderColour), N(3).withAlpha(0.4f)), lit(F(popup.cornerRadius), 4.0f),
                            lit(F(popup.itemPaddingX), 16), lit(F(popup.itemPaddingY), 6),
                            lit(F(popup.borderSize), 1) };
    hoverBoxRows(rows, s);
    return rows;
}

std::vector<Row> comboBoxRows()
{
    const auto s = ComboBoxRoles::NeutralDark();
    // One font serves the box and its menu, so both rows expect the same value.
    const auto body = nunito(FontCatalog::nunitoRegular(), 15.0f);
    // The menu repeats numbers of the box: highlighted fill at the hover alpha 0.6, pressed fill
    // at the down alpha 0.8, radius 6, paddings 16 and 8. The inline combo's menu is different,
    // with 0.9, radius 4 and a vertical padding of 6.
    return { lit(F(font), body), lit(F(justification), 33), lit(F(upperCase), false), tok(F(textColour), N(8)),
             tok(F(textHoverColour), N(8)), tok(F(textDownColour), P(9)), tok(F(textToggledColour), N(8)),
             tok(F(textDisabledColour), N(4)), tok(F(dimTextColour), N(6)), tok(F(backgroundColour), N(0)),
             tok(F(backgroundHoverColour), N(0)), tok(F(backgroundDownColour), N(0)),
             tok(F(backgroundToggledColour), N(0)), tok(F(borderColour), N(3)), tok(F(borderHoverColour), N(3)),
             tok(F(borderDownColour), N(4)), tok(F(borderToggledColour), N(3)),
             tok(F(placeholderColour), N(4).withAlpha(0.4f)), tok(F(arrowColour), N(8)), tok(F(arrowHoverColour), P(6)),
             tok(F(arrowDownColour), P(6)), tok(F(arrowDisabledColour), N(4)), lit(F(backgroundAlpha), 0.4f),
             lit(F(hoverAlpha), 0.6f), lit(F(downAlpha), 0.8f), lit(F(disabledAlpha), 0.2f), lit(F(borderWidth), 1),
             lit(F(cornerRadius), 6.0f), lit(F(paddingX), 16), lit(F(paddingY), 8), lit(F(minWidth), 72),
             // 0.35 x 32 = 11.2 rounds to 11, below the minimum of 12.
             lit(F(arrowSize), 12), lit(F(height), 32), lit(F(showArrow), true), lit(F(popup.font), body),
             tok(F(popup.backgroundColour), N(1)), tok(F(popup.borderColour), N(3)), tok(F(popup.textColour), N(8)),
             tok(F(popup.highlightedTextColour), P(6)), tok(F(popup.pressedTextColour), N(8)),
             tok(F(popup.disabledTextColour), N(4)), tok(F(popup.faintBorderColour), N(3).withAlpha(0.2f)),
             tok(F(popup.highlightedBackgroundColour), N(0).withAlpha(0.6f)),
             tok(F(popup.pressedBackgroundColour), N(0).withAlpha(0.8f)),
             tok(F(popup.softBorderColour), N(3).withAlpha(0.4f)), lit(F(popup.cornerRadius), 6.0f),
             lit(F(popup.itemPaddingX), 16), lit(F(popup.itemPaddingY), 8), lit(F(popup.borderSize), 1) };
}

std::vector<Row> mixerDisplayRows()
{
    const auto s = MixerDisplayRoles::NeutralDark();
    // At rest the background has alpha 0, so its N(2) is not seen, yet the row is themed and has
    // to move with the theme. The unit colour is the value's P(6) at alpha 0.72.
    return { lit(F(valueFont), mono(14.0f)),
             lit(F(labelFont), caption()),
             lit(F(unitFont), interMedium(11.0f)),
             lit(F(justification), 36),
             tok(F(labelColour), N(5)),
             tok(F(valueColour), P(6)),
             tok(F(unitColour), P(6).withAlpha(0.72f)),
             tok(F(backgroundColour), N(2)),
             tok(F(hoverBackgroundColour), N(3)),
             tok(F(pressedBackgroundColour), N(1)),
             lit(F(backgroundAlpha), 0.0f),
             lit(F(hoverBackgroundAlpha), 0.6f),
             lit(F(pressedBackgroundAlpha), 0.6f),
             tok(F(outlineColour), N(2)),
             tok(F(hoverOutlineColour), N(3)),
             lit(F(outlineAlpha), 0.8f),
             lit(F(outlineThickness), 1.0f),
             lit(F(cornerRadius), 6.0f),
             lit(F(paddingX), 2),
             lit(F(paddingY), 2) };
}

std::vector<Row> mixerControlsRows()
{
    const auto s = MixerControlsRoles::NeutralDark();
    // The link has a look for each state: P(6) at full alpha when active and N(8) at 0.25 when
    // idle. Alphas are fields of their own, so the colour rows expect plain ramp steps.
    return { tok(F(backgroundColour), N(3)),
             lit(F(backgroundAlpha), 0.7f),
             tok(F(borderColour), N(3)),
             lit(F(borderAlpha), 0.8f),
             lit(F(borderThickness), 1.0f),
             lit(F(cornerRadius), 6.0f),
             lit(F(shadowAlpha), 0.14f),
             lit(F(shadowOffsetY), 4),
             lit(F(shadowRadius), 9),
             lit(F(spare), 4),
             lit(F(labelGap), 4),
             lit(F(padding), 2),
             lit(F(linkThickness), 1.5f),
             lit(F(linkCornerRadius), 6.0f),
             lit(F(linkInset), 3.0f),
             tok(F(linkActiveColour), P(6)),
             lit(F(linkActiveAlpha), 1.0f),
             tok(F(linkIdleColour), N(8)),
             lit(F(linkIdleAlpha), 0.25f) };
}

std::vector<Row> themeOverlayRows()
{
    const auto s = ThemeOverlayRoles::Dark();
    const auto small = nunito(FontCatalog::nunitoRegular(), 12.0f);
    // The buttonStyle row is reduced to one bool. Both records are built under the same theme, so
    // the answer stays true after a theme change and the row is lit, although the colours inside
    // the record move.
    return { tok(F(backdropColour), N(0)), lit(F(backdropAlpha), 0.7f), tok(F(panelColour), N(1)),
             tok(F(outlineColour), N(2)), lit(F(cornerRadius), 12.0f), lit(F(outlineThickness), 1.0f),
             lit(F(padding), 24), lit(F(panelWidth), 320), tok(F(titleColour), N(8)),
             lit(F(titleFont), nunito(FontCatalog::nunitoSemiBold(), 16.0f)), tok(F(labelColour), N(5)),
             lit(F(labelFont), small), tok(F(valueColour), N(8)), lit(F(valueFont), small), tok(F(trackColour), N(3)),
             tok(F(thumbColour), N(8)), lit(F(rowHeight), 20), lit(F(rowGap), 8), lit(F(swatchSize), 20),
             lit(F(swatchRadius), 2.0f), lit(F(buttonHeight), 28), lit(F(buttonGap), 4),
             // The buttons' record is the text-button preset's, checked in its own table.
             lit("buttonStyle", s.buttonStyle == TextButtonRoles::NeutralDark(), true) };
}

#undef F

// The presets return records of different types. The two functions hide those types behind rows
// and a bool, so that one list and one test suite can serve all of them.
struct Preset
{
    const char* name;
    // A function and not finished rows: each call reads the preset and the ramps again, so the
    // theme test can build the table before and after the change.
    std::function<std::vector<Row>()> rows;
    std::function<bool()> equalTwice;
};

// googletest finds this function through the namespace of Preset and uses it to print the
// parameter. Without it the output would show the raw bytes of the object.
void PrintTo(const Preset& preset, std::ostream* out)
{
    *out << preset.name;
}

// Wraps a preset that can be called without arguments; KorvelPortrait needs two, so its entry
// passes a lambda. The callable is captured by copy, so the returned function does not depend on
// the parameter's lifetime.
template <typename Fn>
std::function<bool()> twice(Fn preset)
{
    // Relies on the record's own == operator. A field which that operator leaves out would go
    // unnoticed here, whereas the row table compares its fields one by one.
    return [preset] { return preset() == preset(); };
}

// To cover another preset, write its table function and add an entry here; the tests below then
// run for it without further changes.
const std::vector<Preset>& presets()
{
    // Built once, on the first call. The entries only store functions, so no preset is asked for
    // its colours or fonts at this point.
    static const std::vector<Preset> all {
        { "IconRoles::NeutralMicro", neutralMicroRows, twice(IconRoles::NeutralMicro) },
        { "IconRoles::NeutralMicroSecondary", neutralMicroSecondaryRows, twice(IconRoles::NeutralMicroSecondary) },
        { "IconRoles::NeutralSubtleSecondary", neutralSubtleSecondaryRows, twice(IconRoles::NeutralSubtleSecondary) },
        { "IconRoles::NeutralCompact", neutralCompactRows, twice(IconRoles::NeutralCompact) },
        { "IconRoles::NeutralLink", neutralLinkRows, twice(IconRoles::NeutralLink) },
        { "IconRoles::AccentAttentionSecondary", accentAttentionRows, twice(IconRoles::AccentAttentionSecondary) },
        { "TextButtonRoles::NeutralDark", textButtonRows, twice(TextButtonRoles::NeutralDark) },
        { "MultiLayerLogoButtonRoles::KorvelPortrait", logoRows,
          twice([] { return MultiLayerLogoButtonRoles::KorvelPortrait(54, 2); }) },
        { "TextLabelRoles::ControlCaption", captionRows, twice(TextLabelRoles::ControlCaption) },
        { "TextEditorRoles::Standard", textEditorRows, twice(TextEditorRoles::Standard) },
        { "InlineToggleButtonRoles::DCCompensation", dcCompensationRows,
          twice(InlineToggleButtonRoles::DCCompensation) },
        { "InlineToggleButtonRoles::HysteresisWithBar", hysteresisRows,
          twice(InlineToggleButtonRoles::HysteresisWithBar) },
        { "ModSourceChipRoles::Default", chipRows, twice(ModSourceChipRoles::Default) },
        { "Rotary3DRoles::Accent", rotaryRows, twice(Rotary3DRoles::Accent) },
        { "ModDepthRingRoles::AccentSecondary", depthRingRows, twice(ModDepthRingRoles::AccentSecondary) },
        { "NumberBoxRoles::NeutralDark", numberBoxRows, twice(NumberBoxRoles::NeutralDark) },
        { "InlineComboBoxRoles::Minimal", inlineComboRows, twice(InlineComboBoxRoles::Minimal) },
        { "ComboBoxRoles::NeutralDark", comboBoxRows, twice(ComboBoxRoles::NeutralDark) },
        { "MixerDisplayRoles::NeutralDark", mixerDisplayRows, twice(MixerDisplayRoles::NeutralDark) },
        { "MixerControlsRoles::NeutralDark", mixerControlsRows, twice(MixerControlsRoles::NeutralDark) },
        { "ThemeOverlayRoles::Dark", themeOverlayRows, twice(ThemeOverlayRoles::Dark) },
    };
    return all;
}

// Adds nothing to TestWithParam; it gives the suite its name and GetParam() its type.
class RolePresetTest : public ::testing::TestWithParam<Preset>
{
};

TEST_P(RolePresetTest, EveryFieldIsItsToken)
{
    expectRows(GetParam().rows(), GetParam().name);
}

TEST_P(RolePresetTest, TwoCallsGiveEqualRecords)
{
    // Fails if a preset's result depends on earlier calls, since the theme stays the same between
    // the two.
    EXPECT_TRUE(GetParam().equalTwice()) << GetParam().name;
}

TEST_P(RolePresetTest, AThemeChangeRecoloursAndKeepsTheMetrics)
{
    const auto& preset = GetParam();
    // Built before the scope changes anything. The rows hold copies of the values, so the later
    // theme change cannot alter them.
    const auto before = preset.rows();
    grs_test::ThemeScope theme;
    // Both hues and both saturation scales are set, so the primary and the secondary ramp each
    // have a reason to move. Rows from the neutral ramp are marked themed as well and have to
    // change with these four values.
    theme->primaryHue = 0.55f;
    theme->secondaryHue = 0.7f;
    theme->primarySaturationScale = 2.0f;
    theme->secondarySaturationScale = 2.0f;
    // The bump comes after the four writes and before the rows are built again, so that the second
    // table is made from the new theme.
    theme.bump();
    const auto after = preset.rows();
    // ASSERT ends the test here on a mismatch, because the loop uses the index of one table to
    // read the other.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        // Both directions are checked: a themed row that stays and a fixed row that moves each
        // fail. A wrong choice of tok or lit in a table therefore shows up here even when its
        // expected value is right.
        if (after[i].themed)
            EXPECT_FALSE(after[i].actual == before[i].actual)
                << preset.name << "." << after[i].field << " kept its colour " << describe(before[i].actual);
        else
            EXPECT_TRUE(after[i].actual == before[i].actual)
                << preset.name << "." << after[i].field << " changed from " << describe(before[i].actual) << " to "
                << describe(after[i].actual);
    }
    // The recoloured record is still made of the same tokens, now of the new theme.
    expectRows(after, preset.name);
    // Repeats the equality check while the changed theme is in force, so a preset that gives
    // steady results only under the first theme fails too.
    EXPECT_TRUE(preset.equalTwice()) << preset.name;
}

// Runs the three tests once for each entry of presets(), so the 21 entries make 63 test cases.
INSTANTIATE_TEST_SUITE_P(Presets, RolePresetTest, ::testing::ValuesIn(presets()),
                         [](const ::testing::TestParamInfo<Preset>& info) {
    // googletest accepts only letters, digits and underscores in these names and needs them to be
    // unique. IconRoles::NeutralMicro becomes IconRoles_NeutralMicro, and two entries must not
    // share a name.
    return juce::String(info.param.name).replace("::", "_").toStdString();
});
} // namespace
