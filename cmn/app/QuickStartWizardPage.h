#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** One page of a quick-start wizard: a picture scaled to fit the page with a hint of up to three
    lines over its top. Derived pages set the text and the picture in their constructors. */
class QuickStartWizardPage : public juce::Component
{
public:
    QuickStartWizardPage();
    ~QuickStartWizardPage() override;

    const juce::String& getText() const noexcept { return text; }
    const juce::Image& getPicture() const noexcept { return picture; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    int getTextHeight() const noexcept { return textHeight; }

    /** The lines the hint is broken into for the given width, in the page's font. */
    juce::StringArray breakIntoLines (int width) const;
    /** The font and colour of the hint. */
    juce::Font getTextFont() const;
    juce::Colour getTextColour() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    int textHeight;
    juce::Rectangle<int> textArea;
    juce::String text;
    juce::Colour backgroundColour{ juce::Colour::fromRGB (232, 232, 232) };
    juce::Image picture;
};
} // namespace cmn
