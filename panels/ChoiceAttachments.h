#pragma once

// Two-way bindings between the plug-in's choice parameters and the inline choice controls
// of the modulator slots. Option id k stands for the parameter's k-th choice (from 1).
// Host changes reach the control on the message thread and are never written back; a
// pick in the control is one complete gesture, and none when it changes nothing. The
// owner's callbacks hear only real changes, with the old and new normalised values.
// Message thread only; an attachment must be destroyed before its control.

#include "ui_core/ChoiceCombos.h"
#include "ui_core/InlineComboBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace ui_panels
{
namespace choice_ids
{
// The option id that shows the normalised value of an n-choice parameter (halves to even).
int idForNormalised(float normalised, int numChoices);
// The normalised value that option id `id` of an n-choice parameter stands for.
float normalisedForId(int id, int numChoices);
// Equal within the framework's float tolerance; non-finite values only when identical.
bool approximatelyEqual(float a, float b);
} // namespace choice_ids

class InlineComboBoxAttachment
{
public:
    InlineComboBoxAttachment(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                             ui_core::InlineComboBox& combo);
    ~InlineComboBoxAttachment();

    std::function<void(float oldValue, float newValue)> onValueChanged;

private:
    void parameterChanged(float plainValue);
    void comboChanged(int id);

    ui_core::InlineComboBox& combo;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE(InlineComboBoxAttachment)
};

class LfoDivFlavorAttachment
{
public:
    LfoDivFlavorAttachment(juce::AudioProcessorValueTreeState& tree, const juce::String& divisionId,
                           const juce::String& flavourId, ui_components::LfoDivFlavorCombo& combo);
    ~LfoDivFlavorAttachment();

    std::function<void(float oldValue, float newValue)> onDivisionChanged;
    std::function<void(float oldValue, float newValue)> onFlavourChanged;

private:
    void parameterChanged(juce::RangedAudioParameter* parameter, float plainValue, bool isDivision);
    void comboChanged(juce::RangedAudioParameter* parameter, juce::ParameterAttachment* target, int id,
                      const std::function<void(float, float)>& callback);

    ui_components::LfoDivFlavorCombo& combo;
    juce::RangedAudioParameter* divisionParameter = nullptr;
    juce::RangedAudioParameter* flavourParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> divisionAttachment;
    std::unique_ptr<juce::ParameterAttachment> flavourAttachment;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE(LfoDivFlavorAttachment)
};
} // namespace ui_panels
