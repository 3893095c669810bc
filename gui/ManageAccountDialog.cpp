/*
 * Builds, lays out and paints the account card, and names its overlay. User actions leave through
 * the owner's callbacks, each tested before it is called, and the account state comes in through
 * showAccount. The fixed texts are painted while the editor and buttons are child components, so
 * paint and resized walk down the same content area separately and must use the same heights and
 * gaps.
 */
#include "gui/ManageAccountDialog.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/Typography.h"
#include "ui_core/WidgetFactories.h"

#include <cmath>

namespace
{
namespace card = Gui::dialog_card;

const juce::String kTitle { "Artist Settings" };
const juce::String kNameLabel { "Artist Name" };

int labelHeight(const juce::Font& font)
{
    // Rounded up to whole pixels so that the line is never lower than the font; both paint and
    // resized measure the label with it.
    return (int) std::ceil(font.getHeight());
}
} // namespace

ManageAccountDialog::ManageAccountDialog()
{
    auto style = TextEditorRoles::Standard();
    style.font = ui_core::typography::make(DesignTokens::Typography::body()).font;
    nameEditor.setStyle(style);
    // Committing in the editor does the same as the Save button, and cancelling the same as Close.
    // Neither closes the card by itself; that is left to the owner.
    nameEditor.onCommit = [this] {
        if (onSaveName != nullptr)
            onSaveName(nameEditor.getText());
    };
    nameEditor.onCancel = [this] {
        if (onClose != nullptr)
            onClose();
    };
    addAndMakeVisible(nameEditor);

    saveButton = TextButtonFactory::makeNeutralDarkButton("manageAcctSave", "Save");
    closeButton = TextButtonFactory::makeNeutralDarkButton("manageAcctClose", "Close");
    authButton = TextButtonFactory::makeNeutralDarkButton("manageAcctAuth", "Sign In");
    saveButton->onClick = [this] {
        if (onSaveName != nullptr)
            onSaveName(nameEditor.getText());
    };
    closeButton->onClick = [this] {
        if (onClose != nullptr)
            onClose();
    };
    // The state decides, not the caption.
    authButton->onClick = [this] {
        const auto& action = signedIn ? onSignOut : onSignIn;
        if (action != nullptr)
            action();
    };
    for (auto* button : { saveButton.get(), closeButton.get(), authButton.get() })
        addAndMakeVisible(*button);
    setName("accountDialog");
    // Setting the size makes the framework call resized, which dereferences the three buttons, so
    // this has to come after they are created.
    setSize(kWidth, kHeight);
}

void ManageAccountDialog::showAccount(bool isSignedIn, const juce::String& handle)
{
    signedIn = isSignedIn;
    accountHandle = handle;
    authButton->setText(signedIn ? "Sign Out" : "Sign In");
    authButton->setTooltip(signedIn ? "Sign Out" : "Sign In");
    repaint();
}

juce::String ManageAccountDialog::accountLine() const
{
    return signedIn ? "Korvel Account: @" + accountHandle : juce::String("Korvel Account: Not signed in");
}

void ManageAccountDialog::focusGained(FocusChangeType)
{
    // Focus given to the card itself is handed on to the name field, so the user can type at once.
    nameEditor.grabKeyboardFocus();
}

void ManageAccountDialog::paint(juce::Graphics& g)
{
    const auto& colours = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();

    card::paintCard(g, getLocalBounds(), colours.surface);
    auto area = card::contentArea(getLocalBounds());

    const auto titleFont = card::titleFont();
    card::drawLine(g, area, kTitle, titleFont, colours.textPrimary, card::titleHeight(titleFont, kTitle),
                   juce::Justification::centredLeft);
    card::skip(area, space.sm);

    const auto textFont = card::messageFont();
    card::drawLine(g, area, kNameLabel, textFont, colours.textSecondary, labelHeight(textFont),
                   juce::Justification::centredLeft);
    // Jumps over the editor, which resized places space.xs below the label and up to 28 high, and
    // then leaves space.md before the account line. A change to the editor's position or height
    // must be made in both methods.
    card::skip(area, space.xs + juce::jmin(area.getHeight(), space.md + card::kButtonHeight));

    card::drawLine(g, area, accountLine(), textFont, signedIn ? colours.textPrimary : colours.textSecondary,
                   labelHeight(textFont), juce::Justification::centredLeft);
}

void ManageAccountDialog::resized()
{
    const auto& space = DesignTokens::Semantic::space();
    const auto content = card::contentArea(getLocalBounds());
    Gui::DialogButtonRow row(content);
    // The order of the calls sets the order on screen. At 400 wide the content runs from 24 to
    // 376, so Save takes 306 to 376, Close 232 to 302 after the 4-pixel gap, and the account
    // button 24 to 114.
    row.placeFromRight(*saveButton, 70);
    row.placeFromRight(*closeButton, 70);
    row.placeFromLeft(*authButton, 90);

    auto area = row.getAreaAbove();
    area.removeFromBottom(juce::jmin(space.sm, area.getHeight()));
    // From here the skips repeat those of paint down to the name label, so that the editor lands
    // right under it.
    card::skip(area, card::titleHeight(card::titleFont(), kTitle));
    card::skip(area, space.sm);
    card::skip(area, labelHeight(card::messageFont()));
    card::skip(area, space.xs);
    nameEditor.setBounds(area.withHeight(juce::jmin(area.getHeight(), card::kButtonHeight)));
}

//==============================================================================
ManageAccountOverlay::ManageAccountOverlay()
    : DialogOverlayOf({ ManageAccountDialog::kWidth, ManageAccountDialog::kHeight })
{
    setName("accountOverlay");
}
