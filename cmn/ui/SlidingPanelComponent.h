#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** Shows one of several pages at a time and slides horizontally to another page in 600 ms; a
    row of page dots under the pages shows the current page and lets the user jump to any. */
class SlidingPanelComponent : public juce::Component, public juce::ChangeListener
{
public:
    /** One page dot: filled for the current page, outlined for the others. */
    class DotButton : public juce::Button
    {
    public:
        DotButton (SlidingPanelComponent& owner, int index);

        int getIndex() const noexcept { return index; }

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        void clicked() override;

    private:
        SlidingPanelComponent& owner;
        int index;
    };

    SlidingPanelComponent();
    ~SlidingPanelComponent() override;

    /** Appends a page (the panel owns it from now on) with its dot. */
    void addPage (const juce::String& name, juce::Component* page);
    /** Slides to the page; nothing when it is the current page already. */
    void showPage (int index);

    int getNumPages() const noexcept { return (int)pages.size(); }
    int getCurrentPage() const noexcept { return currentPage; }
    juce::Component* getPage (int index) const;
    const juce::String& getPageName (int index) const;
    DotButton* getDot (int index) const;
    /** The component that holds the pages side by side. */
    juce::Component& getStrip() noexcept { return strip; }

    /** Set when the user clicks a page dot; read by the owner. */
    bool pageChosenByUser = false;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    struct PageRecord
    {
        juce::Component::SafePointer<juce::Component> page;
        std::unique_ptr<DotButton> dot;
        juce::String name;
        bool ownsPage = true;
    };

    int unit() const;

    juce::Component strip;
    std::vector<std::unique_ptr<PageRecord>> pages;
    int currentPage = 0;
    int dotSize;
    bool dotsShown = true;
};
} // namespace cmn
