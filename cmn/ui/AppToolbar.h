#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** The program's toolbar: a horizontal or vertical strip laying out arbitrary components (its
    items, which it owns) one after the other, with spacers that absorb or give up free room.
    Items that do not fit are hidden and an overflow button ("More...") appears at the far end;
    it opens a popup that borrows the hidden items and lays them out in rows until it closes.

    Each item keeps its own size across the strip. Items hidden by the owner (setItemHidden) are
    never laid out and never shown in the popup. A toolbar inside a docking panel shows no
    overflow button while that panel animates. Message thread only. */
class AppToolbar : public juce::Component, public juce::Button::Listener
{
public:
    /** An item that only takes room: stretchable (fixed size 0 or less) or a fraction of the
        toolbar's thickness, optionally painting a separator bar. */
    class Spacer : public juce::Component
    {
    public:
        Spacer (float fixedSize, int minimumSize);

        void paint (juce::Graphics&) override;

        /** 0 or less: stretchable; above 0: that fraction of the toolbar's thickness. */
        float fixedSize;
        /** Paints a separator bar and keeps the spacer at its full size. */
        bool drawBar = false;
        /** The smallest size along the toolbar. */
        int minimumSize;
        /** Copied from the toolbar at every layout. */
        bool vertical = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spacer)
    };

    /** The content of the overflow popup: takes the toolbar's overflowed items as its own
        children while it exists and gives them back when the popup closes. */
    class MissingItemsComponent : public juce::PopupMenu::CustomComponent
    {
    public:
        MissingItemsComponent (AppToolbar& owner, int rowHeight);
        ~MissingItemsComponent() override;

        /** Lays the children out in rows no wider than preferredWidth (unless one item is wider)
            and takes the size they need plus an 8-pixel margin. */
        void layout (int preferredWidth);

        void getIdealSize (int& idealWidth, int& idealHeight) override;

    private:
        juce::Component::SafePointer<AppToolbar> owner;
        int rowHeight;
        juce::Array<int> oldIndexes;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingItemsComponent)
    };

    /** Makes an opaque toolbar, initially a square of the bar thickness times the scale. */
    explicit AppToolbar (float scale = 1.0f);
    ~AppToolbar() override;

    /** The width of a vertical toolbar, the height of a horizontal one. */
    int getThickness() const noexcept { return vertical ? getWidth() : getHeight(); }
    /** The other dimension. */
    int getLength() const noexcept { return vertical ? getHeight() : getWidth(); }

    //==============================================================================
    /** Takes ownership of the component, sets the tooltip (when it is not empty and the component
        carries tooltips), appends it to the items and lays the toolbar out. Returns the
        component; null adds nothing. */
    juce::Component* addItem (juce::Component* component, const juce::String& tooltip = {});
    /** Sizes the component to width x the item height (1.7 font-height units) and adds it.
        Returns null for null. */
    juce::Component* addComponent (juce::Component* component, int width, const juce::String& tooltip = {});
    /** A plain text button one and a half times as wide as its text. */
    juce::TextButton* addTextButton (const juce::String& tooltip, const juce::String& text);
    /** An icon button of one of the embedded SVG pictures, one pixel narrower than the toolbar. */
    juce::Button* addIconButton (const juce::String& tooltip, int svgResourceId, float marginRatio);
    /** A disabled blank icon: an icon-sized gap. */
    juce::Button* addInactiveIcon();
    /** A stretchable spacer that never gets smaller than size. */
    Spacer* addSpacer (int size);
    /** A spacer of half the thickness that may shrink down to 4 pixels. */
    Spacer* addFlexibleSpace();

    /** Hides an item from the layout and the overflow popup, or brings it back at its place in
        the order. For a spacer it only switches its separator bar (off while hidden). Null is
        ignored. */
    void setItemHidden (juce::Component* component, bool hidden);
    bool isItemHidden (juce::Component* component) const;

    int getNumItems() const noexcept { return items.size(); }
    juce::Component* getItem (int index) const noexcept { return items[index]; }
    /** The overflow button; visible exactly while items overflow. */
    juce::Button& getOverflowButton() const noexcept { return *overflowButton; }

    /** The sizes an item may take along a toolbar of the given thickness; false when it takes
        no part in the layout. */
    bool getItemSize (juce::Component* item, int thickness, bool isVertical, int& preferred, int& minimum,
                      int& maximum) const;

    /** Lays the items out along the toolbar's length (see resized). */
    void layoutItems();

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** Lays items out top to bottom instead of left to right. */
    bool vertical = false;
    /** Which palette colour fills the toolbar, counted from panelColour. */
    juce::uint8 colourIndex = 0;
    /** Asks for the shaded panel background. */
    bool shaded = false;
    /** Widths of outline strips along the edges. */
    juce::BorderSize<int> border;

private:
    friend class MissingItemsComponent;

    std::unique_ptr<juce::Button> overflowButton;
    /** Sorted by address. */
    std::vector<juce::Component*> hiddenItems;
    juce::OwnedArray<juce::Component> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppToolbar)
};
} // namespace cmn
