// The foundation widgets: one paint of each at twice the display scale (a HiDPI screen;
// each should stay well under 0.2 ms), and a restyle of 100 widgets after a theme change
// (the token records rebuild, every widget takes its new style and re-tints its icons).
#include "MessageThreadBenchMain.h"
#include "SummaryReporter.h"

#include "tests/support/OwnerLooks.h"
#include "ui_core/RolePresets.h"
#include "ui_core/ThemeOverrides.h"

#include <IconData.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
namespace looks = grs_test::owner_looks;

// Paints the widget with its children into an image of twice its width and height, so a 96 x 32
// button fills 192 x 64 pixels. The caller's setup is done by then and isn't timed.
void paintTwiceScaled(benchmark::State& state, juce::Component& widget)
{
    juce::Image image(juce::Image::ARGB, widget.getWidth() * 2, widget.getHeight() * 2, true);
    for (auto _ : state)
    {
        // Without the clear, translucent edges would pile up from one paint to the next. It is
        // inside the timing, so the figure includes it.
        image.clear(image.getBounds());
        // A new context for each paint keeps the scale at 2; adding the transform to the same one
        // again would make it 4, then 8.
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        widget.paintEntireComponent(g, false);
    }
}

void benchTextButton(benchmark::State& state)
{
    ui_core::TextButton button("saveBtn");
    button.setBounds(0, 0, 96, 32);
    button.setStyle(TextButtonRoles::NeutralDark());
    button.setText("Save");
    // The hover state is forced, so the timed paint is that of a button under the mouse.
    button.setState(juce::Button::buttonOver);
    paintTwiceScaled(state, button);
}
BENCHMARK(benchTextButton)->Unit(benchmark::kMicrosecond);

void benchIconButton(benchmark::State& state)
{
    ui_core::IconButton button("drawEditor");
    button.setBounds(0, 0, 28, 28);
    button.setStyle(IconRoles::NeutralCompact());
    button.setSVG(IconData::modepaint_svg);
    button.setToggleState(true, juce::dontSendNotification);
    paintTwiceScaled(state, button);
}
BENCHMARK(benchIconButton)->Unit(benchmark::kMicrosecond);

void benchLogoButton(benchmark::State& state)
{
    ui_core::MultiLayerLogoButton logo("logo");
    logo.setBounds(0, 0, 58, 58);
    const char* layers[] = { IconData::logolayer1_svg, IconData::logolayer2_svg, IconData::logolayer3_svg,
                             IconData::logolayer4_svg, IconData::logolayer5_svg, IconData::logolayer6_svg };
    // The six drawables are in place before rebuildLayerCaches runs, which has to see them all.
    // The count here must match the list above.
    for (size_t k = 0; k < 6; ++k)
        logo.layers[k] = ui_core::IconButton::createDrawableFromSVG(layers[k]);
    logo.rebuildLayerCaches();
    logo.setStyle(MultiLayerLogoButtonRoles::KorvelPortrait(54, 2));
    paintTwiceScaled(state, logo);
}
BENCHMARK(benchLogoButton)->Unit(benchmark::kMicrosecond);

void benchTextLabel(benchmark::State& state)
{
    ui_core::TextLabel label("Morph");
    label.setBounds(0, 0, 72, 18);
    label.setStyle(TextLabelRoles::ControlCaption());
    paintTwiceScaled(state, label);
}
BENCHMARK(benchTextLabel)->Unit(benchmark::kMicrosecond);

void benchDynamicLabel(benchmark::State& state)
{
    ui_core::DynamicLabel label;
    // This label is set up through its public fields and takes no role style, unlike the text
    // label above.
    label.setBounds(0, 0, 140, 20);
    label.text = "Harmonic Balance";
    label.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 14.0f);
    paintTwiceScaled(state, label);
}
BENCHMARK(benchDynamicLabel)->Unit(benchmark::kMicrosecond);

void benchTextEditor(benchmark::State& state)
{
    ui_core::TextEditor editor("presetSearch");
    editor.setBounds(0, 0, 200, 28);
    editor.setStyle(TextEditorRoles::Standard());
    editor.setText("Warm tape saturation", false);
    paintTwiceScaled(state, editor);
}
BENCHMARK(benchTextEditor)->Unit(benchmark::kMicrosecond);

void benchInlineComboBox(benchmark::State& state)
{
    ui_core::InlineComboBox combo("Oversampling");
    combo.setBounds(0, 0, 96, 40);
    // Only the first entry names std::pair; it fixes the list's type as pairs of const char* and
    // int, which the bare braces after it then take.
    for (auto [text, id] : { std::pair { "1x", 1 }, { "2x", 2 }, { "4x", 3 }, { "8x", 4 }, { "16x", 5 } })
        combo.addOption(text, id);
    combo.setStyle(InlineComboBoxRoles::Minimal());
    // The number is an option id, not a factor: 3 selects "4x". The options have to exist before
    // one can be selected.
    combo.setSelectedId(3);
    paintTwiceScaled(state, combo);
}
BENCHMARK(benchInlineComboBox)->Unit(benchmark::kMicrosecond);

void benchErrorOverlay(benchmark::State& state)
{
    ui_core::ErrorOverlayPanel overlay;
    overlay.setBounds(0, 0, 360, 220);
    looks::errorOverlay(overlay);
    overlay.title = "Invalid Expression";
    overlay.message = "Undefined symbol 'q' at position 4. Expressions use x and the functions sin, cos, tanh, abs.";
    paintTwiceScaled(state, overlay);
}
BENCHMARK(benchErrorOverlay)->Unit(benchmark::kMicrosecond);

void benchTooltipLine(benchmark::State& state)
{
    ui_core::TooltipDisplayPanel tooltip;
    // The timer is stopped so that the scroll state set by hand below holds for the whole run.
    // Each paint then draws the same text at the same 40-pixel offset.
    tooltip.stopTimer();
    tooltip.setBounds(0, 0, 300, 18);
    looks::tooltip(tooltip);
    tooltip.text = "Detector input bus. Off disables the envelope follower; Main listens to the plugin's input.";
    tooltip.scrolling = true;
    tooltip.scrollOffset = 40.0f;
    paintTwiceScaled(state, tooltip);
}
BENCHMARK(benchTooltipLine)->Unit(benchmark::kMicrosecond);

void benchScrollBar(benchmark::State& state)
{
    // The bar only refers to this look, so it is declared first and detached again at the end;
    // JUCE asserts when a LookAndFeel is destroyed while a component still uses it.
    ui_core::CustomScrollBarLookAndFeel look;
    looks::scrollBar(look);
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&look);
    bar.setBounds(0, 0, 8, 200);
    bar.setRangeLimits(0.0, 1000.0);
    // JUCE takes a start and a size here, not a start and an end: the visible range is 100 to 300
    // of 1000, so the thumb covers a fifth of the track.
    bar.setCurrentRange(100.0, 200.0);
    paintTwiceScaled(state, bar);
    bar.setLookAndFeel(nullptr);
}
BENCHMARK(benchScrollBar)->Unit(benchmark::kMicrosecond);

// 100 widgets of a panel (text and icon buttons, captions, combos), restyled after each
// theme change as their owners do: fetch the styles again, setStyle on every widget.
void benchRestyle100(benchmark::State& state)
{
    // Components can't be copied or moved, so the vectors hold pointers to them.
    std::vector<std::unique_ptr<ui_core::TextButton>> texts;
    std::vector<std::unique_ptr<ui_core::IconButton>> icons;
    std::vector<std::unique_ptr<ui_core::TextLabel>> captions;
    std::vector<std::unique_ptr<ui_core::InlineComboBox>> combos;
    // 25 rounds of four widgets make the 100.
    for (int i = 0; i < 25; ++i)
    {
        texts.push_back(std::make_unique<ui_core::TextButton>("text"));
        texts.back()->setBounds(0, 0, 96, 32);
        texts.back()->setText("Save");
        icons.push_back(std::make_unique<ui_core::IconButton>("icon"));
        icons.back()->setBounds(0, 0, 28, 28);
        icons.back()->setSVG(IconData::undo_svg);
        captions.push_back(std::make_unique<ui_core::TextLabel>("Morph"));
        captions.back()->setBounds(0, 0, 72, 18);
        combos.push_back(std::make_unique<ui_core::InlineComboBox>("Clip"));
        combos.back()->addOption("Hard", 1);
    }

    auto& theme = ThemeOverrides::instance();
    // The theme is shared by the whole process, so the hue is saved here and put back after the
    // loop.
    const float savedHue = theme.primaryHue;
    bool flip = false;
    for (auto _ : state)
    {
        // The hue alternates, 0.55 first and then the saved one, so that each iteration has a
        // theme change to follow.
        theme.primaryHue = (flip = ! flip) ? 0.55f : savedHue;
        // The version goes up after the hue is written and before any style is fetched, so that
        // the first fetch sees the new number and rebuilds from the new hue.
        theme.version.fetch_add(1);
        for (auto& w : texts)
            w->setStyle(TextButtonRoles::NeutralDark());
        for (auto& w : icons)
            w->setStyle(IconRoles::NeutralCompact());
        for (auto& w : captions)
            w->setStyle(TextLabelRoles::ControlCaption());
        for (auto& w : combos)
            w->setStyle(InlineComboBoxRoles::Minimal());
    }
    theme.primaryHue = savedHue;
    // The restored hue needs a new version as well; otherwise a later benchmark could go on using
    // records built from 0.55.
    theme.version.fetch_add(1);
}
BENCHMARK(benchRestyle100)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Benchmarks left out of the run, by a filter for example, are missing from times and get no
    // line. The times arrive in microseconds, the registered unit, and × 0.001 makes them
    // milliseconds. name + 5 skips "bench", so benchTextLabel prints as TextLabel.
    return runBenchmarksOnMessageThread(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        std::fprintf(out, "\nPaint at 2x display scale (ms per paint; target well under 0.2 ms)\n");
        for (const char* name :
             { "benchTextButton", "benchIconButton", "benchLogoButton", "benchTextLabel", "benchDynamicLabel",
               "benchTextEditor", "benchInlineComboBox", "benchErrorOverlay", "benchTooltipLine", "benchScrollBar" })
            if (const auto found = reporter.times.find(name); found != reporter.times.end())
                std::fprintf(out, "  %-22s %8.4f\n", name + 5, found->second * 0.001);
        if (const auto found = reporter.times.find("benchRestyle100"); found != reporter.times.end())
            std::fprintf(out, "\nRestyle of 100 widgets after a theme change: %.3f ms\n", found->second * 0.001);
    });
}
