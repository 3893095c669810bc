/*
 * Builds the name card and routes its buttons and the editor's commit and cancel events to the
 * callbacks. Saving and cancelling each go through one private method, so keyboard and mouse take
 * the same path. The dialog never closes itself; that is left to the callbacks. Painting reads
 * title and message afresh each time, while resized picks the button row from what is visible.
 */
#include "gui/ArtistNameDialog.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/Typography.h"
#include "ui_core/WidgetFactories.h"

ArtistNameDialog::ArtistNameDialog()
{
    auto editorStyle = TextEditorRoles::Standard();
    editorStyle.font = ui_core::typography::make(DesignTokens::Typography::body()).font;
    nameEditor.setStyle(editorStyle);
    nameEditor.onCommit = [this] { save(); };
    nameEditor.onCancel = [this] { cancel(); };
    addAndMakeVisible(nameEditor);

    saveButton = TextButtonFactory::makeNeutralDarkButton("saveBtn", "Save");
    cancelButton = TextButtonFactory::makeNeutralDarkButton("cancelBtn", "Cancel");
    dontAskAgainButton = TextButtonFactory::makeNeutralDarkButton("dnaBtn", "Don't Ask Again");
    skipButton = TextButtonFactory::makeNeutralDarkButton("skipBtn", "Skip");
    saveButton->onClick = [this] { save(); };
    cancelButton->onClick = [this] { cancel(); };
    // Skip reports through onCancel, so the creator cannot tell it from Cancel by the callback.
    skipButton->onClick = [this] { cancel(); };
    dontAskAgainButton->onClick = [this] {
        if (onDontAskAgain)
            onDontAskAgain();
    };
    addAndMakeVisible(*saveButton);
    addAndMakeVisible(*cancelButton);
    // These two start hidden, so the first layout uses the Save and Cancel row.
    addChildComponent(*dontAskAgainButton);
    addChildComponent(*skipButton);

    setWantsKeyboardFocus(true);
    // The size is set last because it runs resized() at once, and that dereferences the buttons.
    setSize(kWidth, kHeight);
}

ArtistNameDialog::~ArtistNameDialog() = default;

void ArtistNameDialog::save()
{
    if (onSave)
        onSave(nameEditor.getText());
}

void ArtistNameDialog::cancel()
{
    if (onCancel)
        onCancel();
}

void ArtistNameDialog::focusGained(FocusChangeType)
{
    // Focus given to the dialog is passed on, so typing goes straight into the name field.
    nameEditor.grabKeyboardFocus();
}

void ArtistNameDialog::paint(juce::Graphics& g)
{
    namespace card = Gui::dialog_card;
    const auto& c = DesignTokens::Semantic::color();
    card::paintCard(g, getLocalBounds(), c.surface);
    auto area = card::contentArea(getLocalBounds());
    card::paintTitle(g, area, title, card::titleFont(), c.textPrimary);
    card::paintMessage(g, area,
                       card::layOutMessage(message, card::messageFont(), c.textSecondary, (float) area.getWidth()));
}

void ArtistNameDialog::resized()
{
    const auto content = Gui::dialog_card::contentArea(getLocalBounds());
    Gui::DialogButtonRow row(content);

    // The editor sits at the bottom of the room above the row, one gap above it.
    const auto above = row.getAreaAbove();
    // The gap is limited to the height there is, so room cannot go negative. With 60 px above the
    // row and a gap of 8, room is 52 and the 28 px editor starts 24 px down; with less than 28 px
    // of room the editor shrinks instead of overlapping the row.
    const int room = above.getHeight() - juce::jmin(DesignTokens::Semantic::space().sm, above.getHeight());
    const int editorHeight = juce::jmin(room, 28);
    nameEditor.setBounds(above.getX(), above.getY() + room - editorHeight, above.getWidth(), editorHeight);

    row.placeFromRight(*saveButton, 70);
    // Only this button's visibility chooses the row. Showing or hiding it does not run resized(),
    // so a change needs a new layout.
    if (dontAskAgainButton->isVisible())
    {
        row.placeFromRight(*skipButton, 70);
        row.placeFromRight(*dontAskAgainButton, 140);
    }
    else
    {
        row.placeFromRight(*cancelButton, 80);
    }
}
