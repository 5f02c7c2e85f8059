#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class TabbedPagesBar;

/** One tab of a TabbedPagesBar. Its toggle state marks the front (current) tab. A plain click
    selects the tab, or asks for a collapse when it already is the current one; a right click
    only reports the click to the bar. Colours and fonts come from the default look-and-feel. */
class TabbedPagesButton : public juce::Button
{
public:
    enum ExtraComponentPlacement
    {
        beforeText,
        afterText
    };

    TabbedPagesButton (const juce::String& name, TabbedPagesBar& bar);
    ~TabbedPagesButton() override;

    /** Sets the toggle state without notification. */
    virtual void setSelected (bool selected);
    /** Draws the button text fitted into the area, rotated for vertical tabs. */
    virtual void drawTabText (juce::Graphics&, const juce::Rectangle<float>& area, bool isMouseOver, bool isMouseDown);
    /** The active area less the look-and-feel's overlap at both ends and the extra component. */
    virtual juce::Rectangle<int> getTextArea() const;
    /** One and a half times the text width (plus the extra component), within 2 to 8 depths. */
    virtual int getBestTabLength (int depth);
    /** The tab's outline relative to the active area: a rectangle with a 4-pixel skirt on the side
        that faces the pages. */
    virtual void createTabShape (juce::Path&);
    virtual int getExtraTextSpace (int depth) { return 0; }

    /** The local bounds less the look-and-feel's space around the image, except on the side that
        faces the pages. */
    juce::Rectangle<int> getActiveArea() const;
    /** The button's index in its bar, -1 when it is not there. */
    int getIndex() const;
    bool isFrontTab() const { return getToggleState(); }
    TabbedPagesBar& getTabbedPagesBar() const noexcept { return owner; }

    /** Gives the tab an owned component laid out beside the text and counted in its length. */
    void setExtraComponent (juce::Component* component, ExtraComponentPlacement placement);
    juce::Component* getExtraComponent() const noexcept { return extraComponent.get(); }

    /** The overlap with the neighbouring tabs in pixels, set by the bar's layout. */
    int overlapPixels = 0;

    bool hitTest (int x, int y) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void clicked (const juce::ModifierKeys&) override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

protected:
    TabbedPagesBar& owner;

private:
    /** Where the extra component goes, and the text area with it cut away. */
    void getExtraAndTextAreas (juce::Rectangle<int>& extra, juce::Rectangle<int>& text) const;

    std::unique_ptr<juce::Component> extraComponent;
    ExtraComponentPlacement extraPlacement = afterText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesButton)
};
} // namespace cmn
