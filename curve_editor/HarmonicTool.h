#pragma once

#include "panels/EditingToolBase.h"
#include "ui_core/IconButton.h"
#include "ui_core/NumberBox.h"

// The harmonic number (1 to 200) and strength (-100 to 100 %) of the selected lane, with
// step buttons for the number. Each change that differs is one undoable step.
class HarmonicTool : public EditingToolBase
{
public:
    static constexpr int kMinHarmonic = 1;
    static constexpr int kMaxHarmonic = 200;

    explicit HarmonicTool(transfer_function_editor::Controllers::CurveEditorController& controller);

    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    void refreshStyles() override;
    void resized() override;

    int getHarmonicNumber() const noexcept { return harmonicNumber; }
    double getStrengthPercent() const noexcept { return strengthPercent; }

    ui_core::IconButton stepUpButton { "harmonicUp" };
    ui_core::IconButton stepDownButton { "harmonicDown" };
    ui_core::NumberBox harmonicBox { "Harmonic" };
    ui_core::NumberBox strengthBox { "Strength" };

private:
    void applyHarmonic(int n);
    void applyStrength(double percent);

    int harmonicNumber = 1;
    double strengthPercent = 100.0;

    JUCE_DECLARE_NON_COPYABLE(HarmonicTool)
};
