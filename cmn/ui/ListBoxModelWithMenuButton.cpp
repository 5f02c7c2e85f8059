/*
 * Lays a component over each list row and shows its menu button while the row is selected. The
 * list asks for row components through refreshComponentForRow, which makes or reuses one and gives
 * it the current row number. A click on the button is posted to the message queue and then goes to
 * the model with the row number held at that moment.
 */
#include "cmn/ui/ListBoxModelWithMenuButton.h"

namespace cmn
{
juce::Component* ListBoxModelWithMenuButton::refreshComponentForRow (int rowNumber, bool isRowSelected,
                                                                     juce::Component* existing)
{
    if (existing == nullptr)
        existing = new ListBoxRowComponent (*this, rowNumber);

    if (auto* rowComponent = dynamic_cast<ListBoxRowComponent*> (existing))
    {
        if (auto* button = rowComponent->getMenuButton())
        {
            rowComponent->setRow (rowNumber);
            button->setVisible (isRowSelected);
        }
    }

    return existing;
}

juce::Rectangle<int> ListBoxModelWithMenuButton::getMenuButtonBounds (juce::Rectangle<int> rowArea)
{
    const int side = juce::jmin (rowArea.getWidth(), rowArea.getHeight());
    // Insets the square by 2 pixels: a row of 200 by 24 gives side 24, so the button lies at x
    // 178, y 2 and measures 20 by 20. The limits at zero keep tiny rows from giving negative
    // sizes.
    return { rowArea.getRight() - side + 2, rowArea.getY() + 2, juce::jmax (0, side - 4),
             juce::jmax (0, rowArea.getHeight() - 4) };
}

//==============================================================================
ListBoxModelWithMenuButton::ListBoxRowComponent::ListBoxRowComponent (ListBoxModelWithMenuButton& m, int r)
    : model (&m),
      row (r),
      menuButton (std::make_unique<ContextMenuButton>())
{
    setOpaque (false);
    setInterceptsMouseClicks (false, true);
    menuButton->addListener (this);
    // Added hidden; refreshComponentForRow shows it once the row is selected.
    addChildComponent (*menuButton);
}

ListBoxModelWithMenuButton::ListBoxRowComponent::~ListBoxRowComponent() { menuButton->removeListener (this); }

void ListBoxModelWithMenuButton::ListBoxRowComponent::resized()
{
    if (menuButton != nullptr)
        menuButton->setBounds (model->getMenuButtonBounds ({ 0, 0, getWidth(), getHeight() }));
}

void ListBoxModelWithMenuButton::ListBoxRowComponent::buttonClicked (juce::Button* button)
{
    if (button != menuButton.get())
        return;

    // The list may refresh or close before the task runs, deleting this row component.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<ListBoxRowComponent> (this)]
        {
            if (safe == nullptr)
                return;

            resetButtonHoverState (safe->menuButton.get());
            safe->model->rowMenuButtonClicked (safe->row,
                                               juce::Component::SafePointer<juce::Component> (safe.getComponent()));
        });
}
} // namespace cmn
