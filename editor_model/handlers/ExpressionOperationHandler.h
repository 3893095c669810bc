#pragma once

#include "dsp/HarmonicLayer.h"
#include "dsp/services/CompiledLaneEquation.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace dsp_core
{
class LaneMixer;
}

namespace transfer_function_editor::Handlers
{
// The compiled equations of the equation lanes, one cache slot per lane index, and the
// harmonic basis their harmonic form is rendered with (the one the lane mixer reads too). A slot is valid for its lane while
// the equation's source text equals the lane's equation text.
class ExpressionOperationHandler
{
public:
    static constexpr int kNumSlots = 100;
    static constexpr int kMaxHarmonic = dsp_core::HarmonicLayer::kSharedMaxHarmonic;

    ExpressionOperationHandler(dsp_core::LaneMixer& mixer, std::function<int()> selectedLaneIndex,
                               std::function<double()> morphValue);

    dsp_core::LaneMixer& getLaneMixer() noexcept { return mixer; }
    int getSelectedLane() const { return selectedLaneIndex ? selectedLaneIndex() : -1; }
    // 0 when no morph source is installed.
    double getMorphValue() const { return morphValue ? morphValue() : 0.0; }

    // The equation cached for a lane index, or null (also for an index outside the slots).
    dsp_core::Services::CompiledLaneEquation* getEquation(int lane) noexcept;
    // Replaces the slot's equation (destroying the old one) and forgets its last render;
    // nothing for an index outside the slots.
    void setEquation(int lane, std::unique_ptr<dsp_core::Services::CompiledLaneEquation> equation);

    // The deferred morph pass remembers what it wrote into a lane with the slot's equation.
    // A render is current when the lane still holds that table and the equation would give
    // the same one at this morph (it does not use m, or it was rendered at this morph).
    void rememberRender(int lane, double morph, const std::vector<double>& table);
    bool isRenderCurrent(int lane, double morph, const std::vector<double>& laneCurve) const;

    const dsp_core::HarmonicLayer& getHarmonicLayer() const noexcept { return harmonicLayer; }

private:
    dsp_core::LaneMixer& mixer;
    std::function<int()> selectedLaneIndex;
    std::function<double()> morphValue;
    std::array<std::unique_ptr<dsp_core::Services::CompiledLaneEquation>, kNumSlots> equations;
    struct LastRender
    {
        std::vector<double> table;
        double morph = 0.0;
        bool valid = false;
    };
    std::array<LastRender, kNumSlots> lastRenders;
    const dsp_core::HarmonicLayer& harmonicLayer; // the process's shared basis
};
} // namespace transfer_function_editor::Handlers
