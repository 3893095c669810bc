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
}
} // namespace transfer_function_editor::Handlers
