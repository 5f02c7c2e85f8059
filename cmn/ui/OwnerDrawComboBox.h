#pragma once

#include "cmn/ui/AppControls.h"

namespace cmn
{
/** A combo box whose items, in the popup and in the box, are drawn by drawItem. */
class OwnerDrawComboBox : public juce::ComboBox
{
public:
    OwnerDrawComboBox();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    /** Shows the items as drawItem draws them; an empty box shows one disabled item with the
        no-choices text. */
    void showPopup() override;

    /** Paints one item: in the popup (highlighted and ticked as the popup shows it) and as the
        box's text (never highlighted or ticked). */
    virtual void drawItem (juce::Graphics&, int itemId, juce::Rectangle<int> area, bool highlighted, bool enabled,
                           bool ticked) = 0;

    bool isHovered() const noexcept { return hover; }

    /** One popup item, as large as the combo box, painted by the box's drawItem. */
    class ComboMenuItem : public juce::PopupMenu::CustomComponent
    {
    public:
        ComboMenuItem (OwnerDrawComboBox& owner, int itemId, bool itemEnabled, bool ticked);

        void paint (juce::Graphics&) override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;

        OwnerDrawComboBox* const owner;
        const int itemId;
        const bool itemEnabled, ticked;
    };

    /** The box's text area: the selected item as drawItem draws it. */
    class ComboLabel : public AppLabel
    {
    public:
        explicit ComboLabel (OwnerDrawComboBox& owner);
        ~ComboLabel() override;

        void paint (juce::Graphics&) override;

        OwnerDrawComboBox* const owner;
    };

    /** The popup menu showPopup would show now. */
    juce::PopupMenu buildPopupMenu();

private:
    juce::Label* findTextLabel() const;

    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OwnerDrawComboBox)
};
} // namespace cmn
