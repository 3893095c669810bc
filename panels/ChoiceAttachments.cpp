/*
 * Binds inline choice controls to choice parameters in both directions. A parameter change arrives
 * through a juce::ParameterAttachment as a plain value, becomes an option id and is set on the
 * control; a pick goes back through writeChoice. The updating flag separates the two paths: while
 * a parameter's value is being shown, the control's callbacks return early and write nothing. Both
 * classes first create their attachments, then hook the control, and last send the initial update.
 */
#include "panels/ChoiceAttachments.h"

#include <cmath>
#include <limits>

namespace ui_panels
{
namespace
{
juce::AudioParameterChoice* asChoice(juce::RangedAudioParameter* parameter)
{
    return dynamic_cast<juce::AudioParameterChoice*>(parameter);
}

std::unique_ptr<juce::ParameterAttachment> makeAttachment(juce::AudioProcessorValueTreeState& tree,
                                                          juce::RangedAudioParameter* parameter,
                                                          std::function<void(float)> callback)
{
    // An id the tree does not know ends here as a null attachment: the constructors then skip the
    // initial update and comboChanged ignores picks.
    if (parameter == nullptr)
        return nullptr;
    return std::make_unique<juce::ParameterAttachment>(*parameter, std::move(callback), tree.undoManager);
}

// One complete gesture to the choice `id` stands for; the owner's callback on a real change.
void writeChoice(juce::RangedAudioParameter& parameter, juce::ParameterAttachment& attachment, int id,
                 const std::function<void(float, float)>& callback)
{
    // A single choice has nothing to change to (and no range to normalise into).
    auto* choice = asChoice(&parameter);
    if (choice == nullptr || choice->choices.size() < 2)
        return;
    // Old and new values are both read from the parameter, not derived from the id, so the
    // callback hears what it really held before and after the gesture.
    const auto oldValue = parameter.getValue();
    const auto norm = choice_ids::normalisedForId(id, choice->choices.size());
    // The attachment takes plain values, here the choice index: with 5 choices, id 3 gives 2 / 4 =
    // 0.5, which converts to 2.
    attachment.setValueAsCompleteGesture(parameter.convertFrom0to1(norm));
    const auto newValue = parameter.getValue();
    if (callback && ! choice_ids::approximatelyEqual(oldValue, newValue))
        callback(oldValue, newValue);
}
} // namespace

namespace choice_ids
{
int idForNormalised(float normalised, int numChoices)
{
    if (numChoices < 2)
        return 1;
    // With 4 choices, 0.34 gives 1.02, index 1 and id 2. A tie goes to the even index: 0.5 gives
    // 1.5, index 2 and id 3.
    return (int) std::nearbyint((double) (numChoices - 1) * (double) normalised) + 1;
}

float normalisedForId(int id, int numChoices)
{
    if (numChoices < 2)
        return 0.0f;
    // The id is not clamped, so it must lie in 1 to numChoices; id 0 of 5 would give -0.25.
    return (float) (id - 1) / (float) (numChoices - 1);
}

bool approximatelyEqual(float a, float b)
{
    // Two equal infinities differ by NaN, which would fail the tolerance test below; a NaN equals
    // nothing.
    if (! std::isfinite(a) || ! std::isfinite(b))
        return a == b;
    const auto difference = std::abs(a - b);
    // The second test scales with the larger value; the first covers differences too tiny for that
    // near zero.
    return difference < std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}
} // namespace choice_ids

InlineComboBoxAttachment::InlineComboBoxAttachment(juce::AudioProcessorValueTreeState& tree,
                                                   const juce::String& parameterId, ui_core::InlineComboBox& c)
    : combo(c), parameter(tree.getParameter(parameterId))
{
    jassert(parameter != nullptr);
    attachment = makeAttachment(tree, parameter, [this](float v) { parameterChanged(v); });
    combo.onChange = [this](int id) { comboChanged(id); };
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}

InlineComboBoxAttachment::~InlineComboBoxAttachment()
{
    // The control outlives this object and its callback captures this, so it must be cleared here.
    combo.onChange = nullptr;
    attachment.reset();
}

void InlineComboBoxAttachment::parameterChanged(float plainValue)
{
    auto* choice = asChoice(parameter);
    if (choice == nullptr)
        return;
    // The plain index is normalised first, as idForNormalised expects: index 2 of 5 becomes 0.5
    // and then id 3.
    const auto id = choice_ids::idForNormalised(parameter->convertTo0to1(plainValue), choice->choices.size());
    // Should setSelectedId fire onChange, comboChanged sees the flag and returns. The setter
    // restores the old value when the scope ends.
    const juce::ScopedValueSetter<bool> guard(updating, true);
    if (id != combo.getSelectedId())
        combo.setSelectedId(id);
}

void InlineComboBoxAttachment::comboChanged(int id)
{
    if (updating || parameter == nullptr || attachment == nullptr)
        return;
    writeChoice(*parameter, *attachment, id, onValueChanged);
}

LfoDivFlavorAttachment::LfoDivFlavorAttachment(juce::AudioProcessorValueTreeState& tree, const juce::String& divisionId,
                                               const juce::String& flavourId, ui_components::LfoDivFlavorCombo& c)
    : combo(c), divisionParameter(tree.getParameter(divisionId)), flavourParameter(tree.getParameter(flavourId))
{
    jassert(divisionParameter != nullptr && flavourParameter != nullptr);
    divisionAttachment = makeAttachment(tree, divisionParameter,
                                        [this](float v) { parameterChanged(divisionParameter, v, true); });
    flavourAttachment = makeAttachment(tree, flavourParameter,
                                       [this](float v) { parameterChanged(flavourParameter, v, false); });
    // The owner's callback is looked up at each pick, so it may be assigned after construction.
    combo.onDivisionChanged = [this](int id) {
        comboChanged(divisionParameter, divisionAttachment.get(), id, onDivisionChanged);
    };
    combo.onFlavorChanged = [this](int id) {
        comboChanged(flavourParameter, flavourAttachment.get(), id, onFlavourChanged);
    };
    if (divisionAttachment != nullptr)
        divisionAttachment->sendInitialUpdate();
    if (flavourAttachment != nullptr)
        flavourAttachment->sendInitialUpdate();
}

LfoDivFlavorAttachment::~LfoDivFlavorAttachment()
{
    combo.onDivisionChanged = nullptr;
    combo.onFlavorChanged = nullptr;
    flavourAttachment.reset();
    divisionAttachment.reset();
}

void LfoDivFlavorAttachment::parameterChanged(juce::RangedAudioParameter* parameter, float plainValue, bool isDivision)
{
    auto* choice = asChoice(parameter);
    if (choice == nullptr)
        return;
    const auto id = choice_ids::idForNormalised(parameter->convertTo0to1(plainValue), choice->choices.size());
    // One flag serves both halves, so while either is being set, callbacks from the other are
    // ignored too.
    const juce::ScopedValueSetter<bool> guard(updating, true);
    if (isDivision && id != combo.getDivision())
        combo.setDivision(id);
    else if (! isDivision && id != combo.getFlavor())
        combo.setFlavor(id);
}

void LfoDivFlavorAttachment::comboChanged(juce::RangedAudioParameter* parameter, juce::ParameterAttachment* target,
                                          int id, const std::function<void(float, float)>& callback)
{
    if (updating || parameter == nullptr || target == nullptr)
        return;
    writeChoice(*parameter, *target, id, callback);
}
} // namespace ui_panels
