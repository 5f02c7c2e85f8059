#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
/** A panel that slides in over its parent from the left or right edge, with a title row, an
    optional header and a content component. Pushing it back toward its edge with a drag that
    began outside it closes it when pushed past half its width. */
class SideBarComp : public juce::Component, private juce::ComponentListener
{
public:
    SideBarComp (const juce::String& title, bool onLeftEdge, int barWidth, int shadowWidth, int titleHeight);
    ~SideBarComp() override;

    /** The content (optionally owned) fills the bar under the title row and the header. */
    void setContent (juce::Component* content, bool owned);
    /** The header (optionally owned) sits under the title row at its own height. */
    void setHeader (juce::Component* header, bool owned);

    /** Slides the bar in (or out) over 250 ms when it is on screen, else moves it at once; then
        tells the shown-state callback. */
    void showOrHide (bool show);
    bool isShownState() const noexcept { return shown; }
    /** Where the bar belongs in its parent for the shown or hidden state. */
    juce::Rectangle<int> getTargetBounds (bool forShown) const;
    /** How far the running push has moved the bar toward its edge. */
    int getPushedDistance() const noexcept { return pushed; }
    bool isOnLeftEdge() const noexcept { return onLeft; }

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::ShapeButton& getCloseButton() noexcept { return closeButton; }

    std::function<void()> onMoved;
    std::function<void (bool)> onShownStateChanged;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;

private:
    /** Watches mouse drags over the whole parent, so that a push can begin outside the bar. */
    struct PushWatcher : juce::MouseListener
    {
        explicit PushWatcher (SideBarComp& o)
            : owner (o)
        {
        }
        void mouseDrag (const juce::MouseEvent& e) override { owner.pushDrag (e); }
        void mouseUp (const juce::MouseEvent& e) override { owner.pushEnd (e); }
        SideBarComp& owner;
    };

    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void pushDrag (const juce::MouseEvent& e);
    void pushEnd (const juce::MouseEvent& e);
    void watchParent (juce::Component* parent);

    juce::Component::SafePointer<juce::Component> watchedParent;
    juce::Component* content = nullptr;
    juce::Component* header = nullptr;
    std::unique_ptr<juce::Component> ownedContent, ownedHeader;
    juce::Label titleLabel;
    juce::ShapeButton closeButton;
    juce::Rectangle<int> shownBounds;
    bool onLeft;
    bool shown = false;
    int barWidth, shadowWidth, titleHeight;
    juce::Rectangle<int> dragStartBounds;
    int pushed = 0;
    bool dragging = false;
    PushWatcher pushWatcher{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideBarComp)
};
} // namespace cmn
