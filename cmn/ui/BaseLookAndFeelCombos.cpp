/*
 * Paints combo boxes and labels in the theme's style and makes the label that shows a combo box's
 * text. The font methods shrink text to fit the height and never enlarge it, and the drawing and
 * positioning code goes through them so that text and hint match. The box itself is painted by
 * drawComboBoxBody.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"
#include "cmn/ui/OwnerDrawComboBox.h"

namespace cmn
{
using namespace colours;

void BaseLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                    int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // The hover look belongs to AppComboBox's own painting.
    drawComboBoxBody (g, width, height, isButtonDown, false, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font BaseLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // With a base font of 15, a box 16 high gives 13.6, while one 24 high keeps 15.
    return baseFont.withHeight (juce::jmin (0.85f * (float)box.getHeight(), baseFont.getHeight()));
}

// The caller takes ownership of the label. Owner-drawn boxes need their own label type, which is
// tied to the box it was made for.
juce::Label* BaseLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    if (auto* ownerDrawn = dynamic_cast<OwnerDrawComboBox*> (&box))
        return new OwnerDrawComboBox::ComboLabel (*ownerDrawn);

    return new AppLabel();
}

void BaseLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves a nearly square space for the arrow on the right: a box of 120 by 24 gets a label 99
    // wide, ending at x = 100.
    label.setBounds (1, 1, box.getWidth() + 3 - box.getHeight(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void BaseLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (alphaTimes (findColour (juce::ComboBox::textColourId, nullptr), 0.5f));

    // Asks the label's own look and feel, so the hint has the size that real text would have
    // there.
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);

    // The label's area in the box, inside its border.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getBounds());
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

//==============================================================================
void BaseLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The theme ignores a label's own colours, except a text colour set fully transparent: JUCE's alert
    // windows lay such a label over their message as a copy for screen readers, never to be seen.
    const auto hidden = label.isColourSpecified (juce::Label::textColourId) &&
                        label.findColour (juce::Label::textColourId).isTransparent();

    if (! label.isBeingEdited() && ! hidden)
    {
        g.setColour (alphaTimes (textColour, label.isEnabled() ? 1.0f : 0.5f));

        const auto font = getLabelFont (label);
        g.setFont (font);

        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        // As many lines as fit in the height inside the border, but at least one, even when the
        // label is lower than its font.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }
    else if (label.isBeingEdited() && label.isEnabled())
    {
        g.setColour (outlineColour);
        g.drawRect (0, 0, label.getWidth(), label.getHeight(), 1);
    }
}

juce::Font BaseLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    return font.withHeight (juce::jmin (0.85f * (float)label.getHeight(), font.getHeight()));
}

juce::BorderSize<int> BaseLookAndFeel::getLabelBorderSize (juce::Label& label) { return label.getBorderSize(); }
} // namespace cmn
