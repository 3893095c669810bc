/*
 * Sizes, draws and wires up the update card from public text fields. The fields do not notify the
 * card: after writing the texts the owner calls recalculateSize, and after writing downloadUrl,
 * updateDownloadButton. recalculateSize adds up the same fonts, gaps and text layouts that paint
 * steps through from top to bottom, so a change to one needs the same change in the other.
 */
#include "gui/UpdateCheckDialog.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/WidgetFactories.h"

#include <cmath>

namespace
{
namespace card = Gui::dialog_card;

juce::String changeLine(const juce::String& change)
{
    // CharPointer_UTF8 tells juce::String how to read the bytes above 127, which a plain char
    // literal must not contain.
    return juce::String(juce::CharPointer_UTF8("\xe2\x80\xa2 ")) + change;
}

int layoutHeight(const juce::TextLayout& layout)
{
    // Rounded up, since a layout 30.2 high would not fit in 30.
    return (int) std::ceil(layout.getHeight());
}
} // namespace

UpdateCheckDialog::UpdateCheckDialog()
{
    closeButton = TextButtonFactory::makeNeutralDarkButton("closeBtn", "Close");
    downloadButton = TextButtonFactory::makeNeutralDarkButton("downloadBtn", "Download");
    closeButton->onClick = [this] {
        if (onClose != nullptr)
            onClose();
    };
    downloadButton->onClick = [this] {
        // The address is read at the click, so the latest downloadUrl is passed on.
        if (onDownload != nullptr)
            onDownload(downloadUrl);
    };
    addAndMakeVisible(*closeButton);
    // Added without being shown; updateDownloadButton decides on its visibility.
    addChildComponent(*downloadButton);
    setName("updateDialog");
    // Must follow the creation of the buttons, because setSize calls resized(), which dereferences
    // both.
    setSize(kWidth, kHeight);
}

void UpdateCheckDialog::updateDownloadButton()
{
    downloadButton->setVisible(downloadUrl.isNotEmpty());
    // A change of visibility does not lay out the card again, and Close has to move when Download
    // comes or goes.
    resized();
}

void UpdateCheckDialog::recalculateSize()
{
    const auto& space = DesignTokens::Semantic::space();
    const auto titleFont = card::titleFont();
    const auto textFont = card::messageFont();
    const auto colour = DesignTokens::Semantic::color().textSecondary;

    auto height = 2 * card::kMargin + card::titleHeight(titleFont, title) + space.sm;
    if (message.isNotEmpty())
        height += layoutHeight(card::layOutMessage(message, textFont, colour, (float) kTextWidth));
    if (! changes.isEmpty())
    {
        height += space.xs;
        // The 2 matches the gap paint skips after each change: three changes of 17 each add 3 * 19
        // = 57.
        for (const auto& change : changes)
            height += layoutHeight(card::layOutMessage(changeLine(change), textFont, colour, (float) kTextWidth)) + 2;
    }
    height += space.sm + card::kButtonHeight;
    setSize(kWidth, height);
}

void UpdateCheckDialog::paint(juce::Graphics& g)
{
    const auto& colours = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();

    card::paintCard(g, getLocalBounds(), colours.surface);
    auto area = card::contentArea(getLocalBounds());
    // recalculateSize wraps at kTextWidth (380 - 48 = 332) instead. The two widths must agree, or
    // the texts could break into more lines than the height has room for.
    const auto width = (float) area.getWidth();

    const auto titleFont = card::titleFont();
    card::drawLine(g, area, title, titleFont, colours.textPrimary, card::titleHeight(titleFont, title),
                   juce::Justification::centredLeft);
    card::skip(area, space.sm);

    const auto textFont = card::messageFont();
    if (message.isNotEmpty())
        card::paintMessage(g, area, card::layOutMessage(message, textFont, colours.textSecondary, width));
    if (! changes.isEmpty())
    {
        card::skip(area, space.xs);
        for (const auto& change : changes)
        {
            card::paintMessage(g, area,
                               card::layOutMessage(changeLine(change), textFont, colours.textSecondary, width));
            card::skip(area, 2);
        }
    }
}

void UpdateCheckDialog::resized()
{
    Gui::DialogButtonRow row(card::contentArea(getLocalBounds()));
    if (downloadButton->isVisible())
        row.placeFromRight(*downloadButton, 110);
    row.placeFromRight(*closeButton, 70);
}

//==============================================================================
UpdateCheckOverlay::UpdateCheckOverlay() : DialogOverlayOf({ UpdateCheckDialog::kWidth, UpdateCheckDialog::kHeight })
{
    setName("updateOverlay");
}
