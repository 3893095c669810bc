/*
 * Checks the attachments that tie combo boxes to choice parameters, in both directions, against a
 * real parameter tree. A user's choice is imitated by calling the combo's callback, which the
 * attachment turns into a parameter gesture; a host change is imitated by setting the parameter,
 * after which the combo is read. Combos count ids from 1 while parameters hold a value from 0 to
 * 1, so the mapping between them has its own test. Listeners on the parameters show whether a
 * write took place.
 */
#include "panels/ChoiceAttachments.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Gives n distinct names, "c1" up to "cn".
juce::StringArray choicesOf(int n)
{
    juce::StringArray names;
    for (int i = 1; i <= n; ++i)
        names.add("c" + juce::String(i));
    return names;
}

// Counts the gestures and value changes of one parameter.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool starting) override { gestures += starting ? 1 : 0; }
    int gestures = 0;
    int changes = 0;
};

// A real parameter tree with choice parameters of 1, 2, 4 and 7 choices and a float one.
struct ChoiceTree : ::testing::Test
{
    // Static, because it runs while the `tree` member is still being constructed. The count picks
    // the id: 7 is "div", 3 is "flavor", and the others are "choice1", "choice2" and "choice4".
    // Each choice parameter starts at index 0, which is id 1.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout params;
        for (int n : { 1, 2, 4, 7, 3 })
            params.add(std::make_unique<juce::AudioParameterChoice>(
                juce::ParameterID { n == 7 ? "div" : (n == 3 ? "flavor" : "choice" + juce::String(n)), 1 }, "Choice",
                choicesOf(n), 0));
        params.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { "level", 1 }, "Level",
                                                               juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f));
        return params;
    }

    // The id must be one from layout(): an unknown one yields a null pointer, which is
    // dereferenced here.
    juce::RangedAudioParameter& param(const char* id) { return *tree.getParameter(id); }

    // Declared before the tree, which is built on the processor and has to be destroyed before it.
    grs_test::BareProcessor processor;
    juce::AudioProcessorValueTreeState tree { processor, nullptr, "state", layout() };
};

TEST_F(ChoiceTree, EveryIdRoundTripsThroughItsNormalisedValue)
{
    for (int n : { 2, 4 })
    {
        const auto id = "choice" + juce::String(n);
        auto& parameter = param(id.toRawUTF8());
        ui_core::InlineComboBox combo("Test");
        ui_panels::InlineComboBoxAttachment attachment(tree, id, combo);
        // Runs downwards because the parameter starts at id 1: choosing 1 first would change
        // nothing and prove nothing.
        for (int k = n; k >= 1; --k)
        {
            SCOPED_TRACE(id + " id " + juce::String(k));
            combo.onChange(k);
            EXPECT_FLOAT_EQ(parameter.getValue(), ui_panels::choice_ids::normalisedForId(k, n));
            // Back from the host: another id first, so the combo has to move.
            parameter.setValueNotifyingHost(k == 1 ? 1.0f : 0.0f);
            EXPECT_NE(combo.getSelectedId(), k);
            parameter.setValueNotifyingHost(ui_panels::choice_ids::normalisedForId(k, n));
            EXPECT_EQ(combo.getSelectedId(), k);
        }
    }
}

// With one choice the span n - 1 is 0, so the mapping can't simply divide by it: the value stays 0
// and the id 1. Choosing id 1 is then no change, hence no gesture and no callback.
TEST_F(ChoiceTree, ASingleChoiceAlwaysShowsIdOneAndWritesNothing)
{
    ui_core::InlineComboBox combo("Test");
    ui_panels::InlineComboBoxAttachment attachment(tree, "choice1", combo);
    int callbacks = 0;
    attachment.onValueChanged = [&](float, float) { ++callbacks; };
    GestureLog log;
    param("choice1").addListener(&log);
    EXPECT_EQ(combo.getSelectedId(), 1);
    combo.onChange(1);
    EXPECT_EQ(combo.getSelectedId(), 1);
    EXPECT_EQ(log.gestures, 0);
    EXPECT_EQ(callbacks, 0);
    param("choice1").removeListener(&log);
}

// The id is 1 plus the value times (choices - 1), rounded with ties to even. For 0.75 of 3
// choices, 1.5 rounds to 2 and gives id 3. The reverse is (id - 1) / (choices - 1): id 3 of 4 is
// 2/3.
TEST(ChoiceIds, NormalisedValuesMapToIds)
{
    struct Case
    {
        float normalised;
        int choices, id;
    };
    const Case cases[] = {
        { 0.0f, 1, 1 },        { 1.0f, 1, 1 }, { 0.0f, 4, 1 }, { 1.0f / 3.0f, 4, 2 },
        { 2.0f / 3.0f, 4, 3 }, { 1.0f, 4, 4 }, { 0.5f, 2, 1 }, // 0.5 ties to the even 0
        { 0.75f, 3, 3 },                                       // 1.5 ties to the even 2
        { 0.25f, 3, 1 },                                       // 0.5 ties to the even 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui_panels::choice_ids::idForNormalised(c.normalised, c.choices), c.id)
            << c.normalised << " of " << c.choices;
    EXPECT_FLOAT_EQ(ui_panels::choice_ids::normalisedForId(3, 4), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(ui_panels::choice_ids::normalisedForId(1, 1), 0.0f);
}

// The parameter is at id 1, so choosing 1 again has to leave no trace in the host's undo or
// automation. Choosing 3 makes one gesture and reports the old and new values in normalised form,
// 0 and 2/3.
TEST_F(ChoiceTree, ChoosingTheCurrentIdMakesNoGestureAndNoCallback)
{
    ui_core::InlineComboBox combo("Test");
    ui_panels::InlineComboBoxAttachment attachment(tree, "choice4", combo);
    std::vector<std::pair<float, float>> reported;
    attachment.onValueChanged = [&](float o, float n) { reported.emplace_back(o, n); };
    GestureLog log;
    param("choice4").addListener(&log);

    combo.onChange(1);
    EXPECT_EQ(log.gestures, 0);
    EXPECT_TRUE(reported.empty());

    combo.onChange(3);
    EXPECT_EQ(log.gestures, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FLOAT_EQ(reported[0].first, 0.0f);
    EXPECT_FLOAT_EQ(reported[0].second, 2.0f / 3.0f);
    param("choice4").removeListener(&log);
}

// The combo is read straight after the change without running the message loop, so the attachment
// has to update it at once on this thread.
TEST_F(ChoiceTree, AHostChangeMovesTheComboAndWritesNothingBack)
{
    ui_core::InlineComboBox combo("Test");
    ui_panels::InlineComboBoxAttachment attachment(tree, "choice4", combo);
    int callbacks = 0;
    attachment.onValueChanged = [&](float, float) { ++callbacks; };
    EXPECT_EQ(combo.getSelectedId(), 1);
    GestureLog log;
    param("choice4").addListener(&log);
    param("choice4").setValueNotifyingHost(1.0f);
    EXPECT_EQ(combo.getSelectedId(), 4);
    // A write back from the combo would show up as a second change.
    EXPECT_EQ(log.changes, 1);
    EXPECT_EQ(log.gestures, 0);
    EXPECT_EQ(callbacks, 0);
    param("choice4").removeListener(&log);
}

// A float parameter has no choices to map, so the combo keeps its empty selection of -1 and a
// chosen id never reaches the parameter.
TEST_F(ChoiceTree, ANonChoiceParameterIsLeftAloneBothWays)
{
    ui_core::InlineComboBox combo("Test");
    ui_panels::InlineComboBoxAttachment attachment(tree, "level", combo);
    EXPECT_EQ(combo.getSelectedId(), -1);
    combo.onChange(2);
    EXPECT_FLOAT_EQ(param("level").getValue(), 0.0f);
}

TEST_F(ChoiceTree, DivisionAndFlavourAreTwoGesturesWithTheirOwnCallbacks)
{
    ui_components::LfoDivFlavorCombo combo("Div");
    // Set before the attachment exists, to show that the combo takes over the current values on
    // construction and not just later changes.
    param("div").setValueNotifyingHost(ui_panels::choice_ids::normalisedForId(3, 7));
    ui_panels::LfoDivFlavorAttachment attachment(tree, "div", "flavor", combo);
    EXPECT_EQ(combo.getDivision(), 3);
    EXPECT_EQ(combo.getFlavor(), 1);

    int divisionCalls = 0, flavourCalls = 0;
    attachment.onDivisionChanged = [&](float, float) { ++divisionCalls; };
    attachment.onFlavourChanged = [&](float, float) { ++flavourCalls; };
    GestureLog divisionLog, flavourLog;
    param("div").addListener(&divisionLog);
    param("flavor").addListener(&flavourLog);

    combo.onDivisionChanged(5);
    combo.onFlavorChanged(2);
    // The same flavour again: the counts below stay at 1 because it changes nothing.
    combo.onFlavorChanged(2);
    EXPECT_EQ(divisionLog.gestures, 1);
    EXPECT_EQ(flavourLog.gestures, 1);
    EXPECT_EQ(divisionCalls, 1);
    EXPECT_EQ(flavourCalls, 1);
    // Division 5 of 7 is (5 - 1) / 6, and flavour 2 of 3 is (2 - 1) / 2 = 0.5.
    EXPECT_FLOAT_EQ(param("div").getValue(), 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(param("flavor").getValue(), 0.5f);

    // Back from the host, without a write.
    param("flavor").setValueNotifyingHost(1.0f);
    EXPECT_EQ(combo.getFlavor(), 3);
    EXPECT_EQ(flavourLog.gestures, 1);
    param("div").removeListener(&divisionLog);
    param("flavor").removeListener(&flavourLog);
}

// The combos are declared outside the inner block so that they outlive the attachments. A callback
// left behind would still refer to a destroyed attachment, so each destructor has to clear the
// ones it set.
TEST_F(ChoiceTree, DestroyingTheAttachmentLeavesTheComboWithoutCallbacks)
{
    ui_components::LfoDivFlavorCombo div("Div");
    ui_core::InlineComboBox combo("Test");
    {
        ui_panels::LfoDivFlavorAttachment a(tree, "div", "flavor", div);
        ui_panels::InlineComboBoxAttachment b(tree, "choice2", combo);
    }
    EXPECT_FALSE(div.onDivisionChanged);
    EXPECT_FALSE(div.onFlavorChanged);
    EXPECT_FALSE(combo.onChange);
}
} // namespace
