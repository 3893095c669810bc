/*
 * Keeps one compiled equation per lane index together with a copy of the last table rendered from
 * it. An equation is stored first, then its render is remembered, and later the lane's curve is
 * compared with that copy to tell whether rendering again can be skipped. Indices outside the
 * slots are ignored or answered with null or false.
 */
#include "editor_model/handlers/ExpressionOperationHandler.h"

namespace transfer_function_editor::Handlers
{
ExpressionOperationHandler::ExpressionOperationHandler(dsp_core::LaneMixer& m, std::function<int()> selectedLane,
                                                       std::function<double()> morph)
    : mixer(m),
      selectedLaneIndex(std::move(selectedLane)),
      morphValue(std::move(morph)),
      harmonicLayer(dsp_core::HarmonicLayer::shared())
{
}

dsp_core::Services::CompiledLaneEquation* ExpressionOperationHandler::getEquation(int lane) noexcept
{
    // The -1 that getSelectedLane() gives without a selection source ends here as null.
    if (lane < 0 || lane >= kNumSlots)
        return nullptr;
    return equations[static_cast<size_t>(lane)].get();
}

void ExpressionOperationHandler::setEquation(int lane,
                                             std::unique_ptr<dsp_core::Services::CompiledLaneEquation> equation)
{
    if (lane < 0 || lane >= kNumSlots)
        return;
    equations[static_cast<size_t>(lane)] = std::move(equation);
    // Without this reset, a table rendered by the old equation could pass as current for the new
    // one.
    lastRenders[static_cast<size_t>(lane)] = {};
}

void ExpressionOperationHandler::rememberRender(int lane, double morph, const std::vector<double>& table)
{
    if (lane < 0 || lane >= kNumSlots || equations[static_cast<size_t>(lane)] == nullptr)
        return;
    auto& last = lastRenders[static_cast<size_t>(lane)];
    last.table = table;
    last.morph = morph;
    last.valid = true;
}

bool ExpressionOperationHandler::isRenderCurrent(int lane, double morph, const std::vector<double>& laneCurve) const
{
    if (lane < 0 || lane >= kNumSlots)
        return false;
    const auto* equation = equations[static_cast<size_t>(lane)].get();
    const auto& last = lastRenders[static_cast<size_t>(lane)];
    if (equation == nullptr || equation->evaluator == nullptr || ! last.valid)
        return false;
    // Morph values are compared exactly, so even a tiny change makes an equation that uses the
    // morph stale.
    const bool sameMorph = ! equation->evaluator->usesMorph() || last.morph == morph;
    return sameMorph && laneCurve == last.table;
}
} // namespace transfer_function_editor::Handlers
