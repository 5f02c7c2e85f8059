#pragma once

#include "cmn/ui/AppButtons.h"

namespace cmn
{
/** A list model whose selected row shows a menu button at its right end. A click on the button
    reaches the model after the click has been handled, as rowMenuButtonClicked with the row and
    a safe pointer to the row's component (to place a menu at it). */
class ListBoxModelWithMenuButton : public juce::ListBoxModel
{
public:
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected,
                                             juce::Component* existingComponentToUpdate) override;

    /** Where the button sits in a row of the given area (row coordinates): the square at the
        right end, 2 pixels in from every side. */
    virtual juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowArea);

    /** The menu button of the row was clicked; the row component may be gone by the time the
        model uses the pointer. */
    virtual void rowMenuButtonClicked (int row, juce::Component::SafePointer<juce::Component> rowComponent) = 0;

    /** The component laid over each row: takes no clicks itself (the list's row under it
        selects and drags) and holds the menu button. */
    class ListBoxRowComponent : public juce::Component, private juce::Button::Listener
    {
    public:
        ListBoxRowComponent (ListBoxModelWithMenuButton& model, int row);
        ~ListBoxRowComponent() override;

        void resized() override;

        int getRow() const noexcept { return row; }
        void setRow (int newRow) noexcept { row = newRow; }
        ContextMenuButton* getMenuButton() const noexcept { return menuButton.get(); }

    private:
        void buttonClicked (juce::Button*) override;

        ListBoxModelWithMenuButton* const model;
        int row;
        std::unique_ptr<ContextMenuButton> menuButton;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListBoxRowComponent)
    };
};
} // namespace cmn
