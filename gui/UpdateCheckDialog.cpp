#include "gui/UpdateCheckDialog.h"

#include "gui/DialogCard.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/WidgetFactories.h"

#include <cmath>

namespace
{
juce::String changeLine(const juce::String& change)
{
    return juce::String(juce::CharPointer_UTF8("\xe2\x80\xa2 ")) + change;
}

int layoutHeight(const juce::TextLayout& layout)
{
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
        if (onDownload != nullptr)
            onDownload(downloadUrl);
    };
    addAndMakeVisible(*closeButton);
    addChildComponent(*downloadButton);
    setName("updateDialog");
    setSize(kWidth, kHeight);
}

void UpdateCheckDialog::updateDownloadButton()
{
    downloadButton->setVisible(downloadUrl.isNotEmpty());
    resized();
}

void UpdateCheckDialog::recalculateSize()
{
    namespace card = Gui::dialog_look;
    const auto& space = DesignTokens::Semantic::space();
    const auto titleFont = card::titleFont();
    const auto textFont = card::textFont();
    const auto colour = DesignTokens::Semantic::color().textSecondary;

    auto height = 2 * card::kPadding + card::glyphHeight(titleFont, title) + space.sm;
    if (message.isNotEmpty())
        height += layoutHeight(card::wrapped(message, textFont, colour, (float) kTextWidth));
    if (! changes.isEmpty())
    {
        height += space.xs;
        for (const auto& change : changes)
            height += layoutHeight(card::wrapped(changeLine(change), textFont, colour, (float) kTextWidth)) + 2;
    }
    height += space.sm + card::kButtonHeight;
    setSize(kWidth, height);
}

void UpdateCheckDialog::paint(juce::Graphics& g)
{
    namespace card = Gui::dialog_look;
    const auto& colours = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();

    card::paintCard(g, getLocalBounds(), colours.surface);
    auto area = getLocalBounds().reduced(card::kPadding);
    const auto width = (float) area.getWidth();

    const auto titleFont = card::titleFont();
    card::drawLine(g, area, title, titleFont, colours.textPrimary, card::glyphHeight(titleFont, title),
                   juce::Justification::centredLeft);
    card::skip(area, space.sm);

    const auto textFont = card::textFont();
    if (message.isNotEmpty())
        card::drawLayout(g, area, card::wrapped(message, textFont, colours.textSecondary, width));
    if (! changes.isEmpty())
    {
        card::skip(area, space.xs);
        for (const auto& change : changes)
        {
            card::drawLayout(g, area, card::wrapped(changeLine(change), textFont, colours.textSecondary, width));
            card::skip(area, 2);
        }
    }
}

void UpdateCheckDialog::resized()
{
    const auto gap = DesignTokens::Semantic::space().xs;
    auto area = getLocalBounds().reduced(Gui::dialog_look::kPadding);
    auto row = area.removeFromBottom(juce::jmin(area.getHeight(), Gui::dialog_look::kButtonHeight));

    if (downloadButton->isVisible())
    {
        downloadButton->setBounds(row.removeFromRight(juce::jmin(row.getWidth(), 110)));
        row.removeFromRight(juce::jmin(row.getWidth(), gap));
    }
    closeButton->setBounds(row.removeFromRight(juce::jmin(row.getWidth(), 70)));
}

//==============================================================================
UpdateCheckOverlay::UpdateCheckOverlay()
{
    setName("updateOverlay");
    setInterceptsMouseClicks(true, true);
    addAndMakeVisible(dialog);
}

void UpdateCheckOverlay::mouseDown(const juce::MouseEvent& event)
{
    if (event.eventComponent == this && dialog.onClose != nullptr)
        dialog.onClose();
}

void UpdateCheckOverlay::resized()
{
    Gui::dialog_look::centre(*this, dialog, UpdateCheckDialog::kWidth, UpdateCheckDialog::kHeight);
}
