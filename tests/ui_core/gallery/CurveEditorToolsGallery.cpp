// Gallery pages of the editing tools' controls: the Harmonic tool's step buttons and boxes,
// the Equation tool's field and switch with its error overlay, and the Preset tool's bar in
// its name, search and inactive states, each as the tool area shows it.
#include "Gallery.h"

#include "curve_editor/EquationTool.h"
#include "curve_editor/HarmonicTool.h"
#include "curve_editor/PresetTool.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "ui_core/DesignTokens.h"

#include "support/MessagePump.h"

namespace
{
using grs_gallery::Page;
using transfer_function_editor::Controllers::CurveEditorController;

// The tools edit through a controller over a lane model of their own.
struct ToolModel
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
};

// The tool area's inset surface behind a tool, as the editor panel draws it.
class ToolArea : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.setColour(DesignTokens::Semantic::color().surfaceInset);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), DesignTokens::Semantic::shape().radiusPanel);
    }
};

GRS_GALLERY_PAGES(harmonic_tool)
{
    ToolModel model;
    pages.emplace_back("curve-editor-harmonic-tool", 2);
    ToolArea area;
    HarmonicTool tool(model.controller);
    area.addAndMakeVisible(tool);
    window.add(area, { 10, 10, 260, 40 });
    tool.setBounds(area.getLocalBounds().reduced(0, 4));
    auto snapshot = model.controller.captureSnapshot();
    tool.activate(snapshot);
    pages.back().add("a fresh lane: harmonic 3 at 100 %", area);

    model.mixer.fillLaneWithHarmonic(1, 7, -0.35);
    tool.activate(model.controller.captureSnapshot());
    pages.back().add("harmonic 7 at -35 %", area);
    window.moveTo(tool.stepUpButton);
    pages.back().add("hover on step up", area);
    window.moveTo(tool.harmonicBox);
    pages.back().add("hover on the harmonic box", area);
    window.moveAway();
    tool.harmonicBox.startTextEditing();
    pages.back().add("typing the harmonic", area);
    grs_test::pumpMessages(5);
}

GRS_GALLERY_PAGES(equation_tool)
{
    ToolModel model;
    pages.emplace_back("curve-editor-equation-tool", 2);
    ToolArea area;
    EquationTool tool(model.controller);
    area.addAndMakeVisible(tool);
    window.add(area, { 10, 10, 300, 40 });
    tool.setBounds(area.getLocalBounds().reduced(0, 4));
    tool.activate(model.controller.captureSnapshot());
    pages.back().add("default formula, norm on", area);
    tool.formulaField.setText({}, false);
    tool.normaliseSwitch.setToggleState(false, juce::dontSendNotification);
    pages.back().add("empty (placeholder), norm off", area);
    tool.formulaField.setText("sin(3x) * 0.8", false);
    tool.deactivate();
    pages.back().add("inactive", area);

    // The error overlay as it covers the editor window.
    pages.emplace_back("curve-editor-equation-error", 1);
    tool.activate(model.controller.captureSnapshot());
    tool.formulaField.setText("x +* 2", false);
    tool.commitExpression();
    if (auto* overlay = tool.getErrorOverlay())
    {
        overlay->setBounds(0, 0, 460, 240);
        pages.back().add("invalid formula", *overlay);
    }
    tool.dismissErrorOverlay();
    grs_test::pumpMessages(10);
}

GRS_GALLERY_PAGES(preset_tool)
{
    ToolModel model;
    pages.emplace_back("curve-editor-preset-tool", 2);
    ToolArea area;
    PresetTool tool(model.controller);
    area.addAndMakeVisible(tool);
    window.add(area, { 10, 10, 320, 32 });
    tool.setBounds(area.getLocalBounds());
    tool.activate(model.controller.captureSnapshot());
    pages.back().add("no preset", area);
    tool.setPresetName("Warm Fold");
    pages.back().add("a curve preset", area);
    window.moveTo(tool.nameButton);
    pages.back().add("hover on the name", area);
    window.moveTo(tool.saveButton);
    pages.back().add("hover on save", area);
    window.moveAway();
    tool.setSearchMode(true);
    pages.back().add("search mode, empty", area);
    tool.searchField.setText("tape", false);
    pages.back().add("search mode, typed", area);
    tool.deactivate();
    pages.back().add("inactive", area);
    area.setSize(60, 32);
    tool.setBounds(area.getLocalBounds());
    pages.back().add("narrow: the name gives way", area);
}
} // namespace
