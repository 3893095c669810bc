/*
 * Two number boxes and two step buttons edit the harmonic number and strength of the selected
 * lane. Activation loads both from a snapshot without notifying. After that an edit goes through
 * applyHarmonic or applyStrength, which drop a value equal to the one held, store a new one, show
 * it in the box and then pass it to the controller. The held values decide what counts as a
 * change, so they must be reloaded when another lane is edited.
 */
#include "curve_editor/HarmonicTool.h"

#include "ui_core/ChevronIcons.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

#include <cmath>

namespace chevrons = ui_core::chevron_icons;

HarmonicTool::HarmonicTool(transfer_function_editor::Controllers::CurveEditorController& c) : EditingToolBase(c)
{
    stepUpButton.setSVG(chevrons::kUp);
    stepDownButton.setSVG(chevrons::kDown);
    // From 199 the step gives 200; at 200 it gives 200 again, which applyHarmonic drops as no
    // change.
    stepUpButton.onClick = [this] {
        // Past the top it wraps to 1 rather than staying out of range.
        const int next = harmonicNumber >= kMaxHarmonic ? kMaxHarmonic : harmonicNumber + 1;
        applyHarmonic(next < kMinHarmonic ? kMinHarmonic : next);
    };
    stepDownButton.onClick = [this] { applyHarmonic(std::max(harmonicNumber - 1, kMinHarmonic)); };

    harmonicBox.setName("Harmonic");
    harmonicBox.setRange(kMinHarmonic, kMaxHarmonic, 1.0);
    harmonicBox.setValue(1.0, juce::dontSendNotification);
    harmonicBox.setTooltip("Harmonic number (1-200). Click to type, drag to change.");
    harmonicBox.onValueChange = [this] {
        const double v = harmonicBox.getValue();
        if (! std::isfinite(v))
            return;
        // The value is held within a million either way first, because casting a double beyond the
        // int range is undefined. Then 7.9 becomes 7 and 350 becomes 200.
        applyHarmonic(juce::jlimit(kMinHarmonic, kMaxHarmonic, (int) std::trunc(juce::jlimit(-1.0e6, 1.0e6, v))));
    };

    strengthBox.setName("Strength");
    strengthBox.setRange(-100.0, 100.0, 0.0);
    strengthBox.setValue(100.0, juce::dontSendNotification);
    strengthBox.setTooltip("Harmonic strength. Negative values invert the waveform.");
    strengthBox.onValueChange = [this] { applyStrength(strengthBox.getValue()); };

    refreshStyles();
    addAndMakeVisible(stepUpButton);
    addAndMakeVisible(stepDownButton);
    addAndMakeVisible(harmonicBox);
    addAndMakeVisible(strengthBox);
}

void HarmonicTool::activate(const transfer_function_editor::Snapshot& s)
{
    // These defaults show when no lane is selected or the lane is not a harmonic one, so the
    // previous lane's values do not linger.
    harmonicNumber = 1;
    strengthPercent = 100.0;
    if (s.selectedLane >= 0 && s.selectedLane < (int) s.lanes.size())
    {
        const auto& lane = s.lanes[(std::size_t) s.selectedLane];
        if (lane.contentType == (int) dsp_core::LaneContentType::Harmonic && lane.harmonicNumber >= 1)
        {
            harmonicNumber = lane.harmonicNumber;
            // The lane stores a fraction: 0.35 shows as 35, and applyStrength divides by 100 on
            // the way back.
            strengthPercent = juce::jlimit(-100.0, 100.0, lane.harmonicStrength * 100.0);
        }
    }
    harmonicBox.setValue(harmonicNumber, juce::dontSendNotification);
    strengthBox.setValue(strengthPercent, juce::dontSendNotification);
}

void HarmonicTool::applyHarmonic(int n)
{
    if (n == harmonicNumber)
        return;
    harmonicNumber = n;
    harmonicBox.setValue(n, juce::dontSendNotification);
    if (controller.getLaneMixer() != nullptr)
        controller.setSelectedLaneHarmonic(n);
}

void HarmonicTool::applyStrength(double percent)
{
    if (! std::isfinite(percent))
        return;
    const double clamped = juce::jlimit(-100.0, 100.0, percent);
    if (std::abs(clamped - strengthPercent) < 1.0e-6)
        return;
    strengthPercent = clamped;
    strengthBox.setValue(clamped, juce::dontSendNotification);
    controller.setSelectedLaneHarmonicStrength(juce::jlimit(-1.0, 1.0, clamped / 100.0));
}

void HarmonicTool::refreshStyles()
{
    stepUpButton.setStyle(IconRoles::NeutralMicroSecondary());
    stepDownButton.setStyle(IconRoles::NeutralMicroSecondary());
    auto box = NumberBoxRoles::NeutralDark();
    box.valueColour = DesignTokens::Semantic::color().accentSecondary;
    box.borderEditColour = DesignTokens::Semantic::color().accentSecondary;
    harmonicBox.setStyle(box);
    // Set after the harmonic box has its style, so that the percent sign is for the strength box
    // alone.
    box.suffix = "%";
    strengthBox.setStyle(box);
    repaint();
}

void HarmonicTool::resized()
{
    const int w = getWidth(), h = getHeight();
    // 193 is the full row: buttons 25, gaps 2 and 6, two boxes of 80. With w 293 it starts at 50;
    // with w 100 it starts at 0 and the boxes shrink to 73 and 0.
    const int x0 = juce::jlimit(0, std::max(w, 0), (w - 193) / 2);
    const int d = (h - 25) / 2;
    const int buttonWidth = std::min(25, std::max(0, w - x0));
    stepUpButton.setBounds(x0, d, buttonWidth, 10);
    stepDownButton.setBounds(x0, d + 15, buttonWidth, 10);
    auto row = juce::Rectangle<int>(x0 + buttonWidth, 0, std::max(0, w - x0 - buttonWidth), std::max(0, h));
    row.removeFromLeft(std::min(2, row.getWidth()));
    harmonicBox.setBounds(row.removeFromLeft(std::min(80, row.getWidth())));
    row.removeFromLeft(std::min(6, row.getWidth()));
    strengthBox.setBounds(row.removeFromLeft(std::min(80, row.getWidth())));
}
