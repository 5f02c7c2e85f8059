#pragma once

#include "cmn/ui/BaseDockingPanel.h"

/** The docking bar along the bottom of the patch effects editor. When the editor is too low to show the
    selected effect's parameters under the chain, the parameter panel moves into this bar's one page.
    The bar has one fixed height, 15 font heights, and cannot be resized. */
class PlimBottomSideBar : public cmn::BaseDockingPanel
{
public:
    /** The bar's page: it shows the component put into it (not owned) over its whole area, and a khaki
        area while it holds none. It takes the keyboard focus for the bar and hands it to the content. */
    class ContentHolder : public juce::Component
    {
    public:
        ContentHolder();

        /** The component shown; may be none. */
        juce::Component* getContent() const noexcept { return content.getComponent(); }
        void setContent (juce::Component* newContent);

        void paint (juce::Graphics& g) override;
        void focusGained (FocusChangeType cause) override;
        void resized() override;

    private:
        juce::Component::SafePointer<juce::Component> content;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentHolder)
    };

    /** The colour of an empty page. */
    static constexpr juce::uint32 emptyColour = 0xFFF0E68C;

    explicit PlimBottomSideBar (juce::Component* owner);
    ~PlimBottomSideBar() override;

    void createPages() override;
    juce::String getPanelId() const override;
    int getDefaultThickness() const override;
    int getMinimumThickness() const override;
    int getMaximumThickness() const override;

    /** Puts a component (not owned; none only empties the page) into the page, filling it. A component
        shown before is taken out of the page but stays alive. */
    void setContent (juce::Component* content);
    /** The holder on the bar's page; none before the pages are made. */
    ContentHolder* getContentHolder() const;

    /** The bar's one height: 15 x the theme's font height. */
    static int computeThickness();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimBottomSideBar)
};
