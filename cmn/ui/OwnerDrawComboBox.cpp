/*
 * Makes a combo box whose popup rows and closed text box are both painted by the box's drawItem,
 * addressed by item id. Opening it copies the root menu into a fresh one with a ComboMenuItem per
 * choice, shows that without blocking, and applies the chosen id in a callback. ComboLabel paints
 * the current choice in the closed box. Both painters call back into the box, so it must be alive
 * whenever they paint or are measured.
 */
#include "cmn/ui/OwnerDrawComboBox.h"

namespace cmn
{
OwnerDrawComboBox::OwnerDrawComboBox()
{
    // The framework made the text box while this was still a plain combo box; it is made again
    // now that the look-and-feel can see an owner-drawn box.
    lookAndFeelChanged();
}

void OwnerDrawComboBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);
    hover = true;
    repaint();
}

void OwnerDrawComboBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);
    hover = false;
    repaint();
}

// Finds the text box by type, as the first label among the children. The result may be null, and
// showPopup then uses the box's own height for the rows.
juce::Label* OwnerDrawComboBox::findTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

namespace
{
    bool hasRealItem (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (! it.getItem().isSeparator && it.getItem().subMenu == nullptr)
                return true;

        return false;
    }
} // namespace

juce::PopupMenu OwnerDrawComboBox::buildPopupMenu()
{
    juce::PopupMenu menu;
    const int selectedId = getSelectedId();

    if (auto* own = getRootMenu(); own != nullptr && hasRealItem (*own))
    {
        // The walk enters submenus, so their choices land in one flat level: A and a submenu B
        // holding C and D become A, C, D. The entry that opens a submenu matches no branch and is
        // left out.
        for (juce::PopupMenu::MenuItemIterator it (*own, true); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                menu.addSeparator();
            else if (item.isSectionHeader)
                menu.addSectionHeader (item.text);
            else if (item.subMenu == nullptr)
            {
                // A disabled item stays unselectable in the owner-drawn popup too.
                juce::PopupMenu::Item custom (item.text);
                custom.itemID = item.itemID;
                custom.isEnabled = item.isEnabled;
                custom.customComponent =
                    new ComboMenuItem (*this, item.itemID, item.isEnabled, item.itemID == selectedId);
                menu.addItem (std::move (custom));
            }
        }
    }

    if (! hasRealItem (menu))
    {
        // Starting afresh drops leftover separators. The placeholder has id 1 but is disabled, so
        // it cannot be chosen and mistaken for a real item 1.
        menu = {};
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    return menu;
}

void OwnerDrawComboBox::showPopup()
{
    // The popup takes over the mouse, so the hover look is dropped now without waiting for
    // mouseExit.
    hover = false;
    repaint();

    auto menu = buildPopupMenu();
    auto* label = findTextLabel();

    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withItemThatMustBeVisible (getSelectedId())
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (label != nullptr ? label->getHeight() : getHeight()),
                        [safe = juce::Component::SafePointer<OwnerDrawComboBox> (this)] (int result)
                        {
                            if (safe == nullptr)
                                return;

                            // This must run even when nothing was chosen, because the base class
                            // otherwise still counts the popup as open and a click would not open
                            // it again.
                            safe->hidePopup();

                            // A result of 0 means the popup was dismissed, and the selection stays
                            // as it was.
                            if (result != 0)
                                safe->setSelectedId (result, juce::sendNotificationAsync);
                        });
}

//==============================================================================
OwnerDrawComboBox::ComboMenuItem::ComboMenuItem (OwnerDrawComboBox& box, int id, bool enabled, bool isTicked)
    : juce::PopupMenu::CustomComponent (true),
      owner (&box),
      itemId (id),
      itemEnabled (enabled),
      ticked (isTicked)
{
}

void OwnerDrawComboBox::ComboMenuItem::paint (juce::Graphics& g)
{
    owner->drawItem (g, itemId, getLocalBounds(), isItemHighlighted(), owner->isEnabled(), ticked);
}

void OwnerDrawComboBox::ComboMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Rows ask for the size of the closed box, so a box of 200 by 24 gets rows of 200 by 24.
    idealWidth = owner->getWidth();
    idealHeight = owner->getHeight();
}

//==============================================================================
OwnerDrawComboBox::ComboLabel::ComboLabel (OwnerDrawComboBox& box)
    : owner (&box)
{
}

OwnerDrawComboBox::ComboLabel::~ComboLabel() = default;

void OwnerDrawComboBox::ComboLabel::paint (juce::Graphics& g)
{
    // The id is 0 when nothing is selected, so drawItem must accept 0. Highlight and tick belong
    // to popup rows and are off here.
    owner->drawItem (g, owner->getSelectedId(), getLocalBounds(), false, owner->isEnabled(), false);
}
} // namespace cmn
