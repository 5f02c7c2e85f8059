#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Base of the welcome view's panels: opaque, filled with the window background colour. Also the
    layout unit and palette colours the panels share. */
class PlimHrdwWelcomePanelBase : public juce::Component
{
public:
    PlimHrdwWelcomePanelBase();

    void paint (juce::Graphics&) override;
    void resized() override {}

    /** The panel margin m: the base font height / 3.3, rounded. */
    static int getMargin();
    /** A palette colour as the theme answers it for this panel. */
    juce::Colour colour (int colourId) const;
    juce::Colour windowColour() const;
    juce::Colour textColour() const;
    juce::Colour outlineColour() const;
    juce::Colour highlightColour() const;

    /** The title row of the list panels: the stompbox icon and the text followed by ":", in the
        inner area 2m in from the edges, shifted right by xOffset. */
    void paintTitleRow (juce::Graphics&, const juce::String& text, int xOffset) const;
    /** The area under that title row, with gaps of m above and below it. */
    juce::Rectangle<int> getAreaBelowTitle() const;

    /** The title text's height: 1.25 bold font heights. */
    static float getTitleHeight();

private:
    /** The list panels' title icon, made on first use. */
    mutable std::unique_ptr<juce::Drawable> titleIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwWelcomePanelBase)
};
