/*
 * Builds a tree of new and updated effects for one device and sends the ticked ones to a loader.
 * The constructor takes both lists from the device's effect factory and makes a category for each
 * list that isn't empty; a category makes its rows when it opens, and each row makes its own
 * component. Check boxes keep no choice of their own: they copy the effect's pending flag on
 * creation and write it back on a click. updateEffects() later reads those flags from the
 * factory's lists, so rows that are closed or were never drawn still count.
 */
#include "zoom/editors/PlimUpdateEffectsComp.h"

#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/zxn/ZxNEffectFactory.h"

namespace
{
// Sizes follow the theme's font: with a font height unit of 10, a factor of 1.7 gives 17 pixels.
int unitsOf (float factor) { return juce::roundToInt ((float)cmn::getDefaultTheme().fontHeightUnit * factor); }
} // namespace

//==============================================================================
void PlimUpdateEffectsComp::UpdateTreeView::paint (juce::Graphics& g)
{
    g.fillAll (cmn::getDefaultTheme().findColour (juce::ListBox::backgroundColourId, this));
}

//==============================================================================
PlimUpdateEffectsComp::CategoryItem::CategoryItem (PlimUpdateEffectsComp& p, const juce::String& t,
                                                   std::vector<std::shared_ptr<PlimEffectInfo>> e)
    : panel (p),
      title (t),
      effects (std::move (e))
{
}

int PlimUpdateEffectsComp::CategoryItem::getItemHeight() const { return unitsOf (1.7f); }

void PlimUpdateEffectsComp::CategoryItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto& theme = cmn::getDefaultTheme();
    g.setColour (theme.textColour);
    g.setFont (theme.boldFont);
    g.drawText (title, 2, 0, juce::jmax (0, width - 2), height, juce::Justification::centredLeft, true);
}

// addSubItem() takes ownership of the new rows and clearSubItems() deletes them, so no pointer to
// an EffectItem may be kept across a close.
void PlimUpdateEffectsComp::CategoryItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        if (getNumSubItems() == 0)
            for (const auto& effect : effects)
                addSubItem (new EffectItem (panel, effect));
    }
    else
    {
        clearSubItems();
    }
}

//==============================================================================
PlimUpdateEffectsComp::EffectItem::EffectItem (PlimUpdateEffectsComp& p, std::shared_ptr<PlimEffectInfo> e)
    : panel (p),
      effect (std::move (e))
{
}

juce::String PlimUpdateEffectsComp::EffectItem::getUniqueName() const { return juce::String (effect->getId()); }

int PlimUpdateEffectsComp::EffectItem::getItemHeight() const { return 2 * unitsOf (1.7f); }

// The tree owns the returned component and may drop it when the row scrolls out of view, so a
// later one has to read its state afresh from the effect.
std::unique_ptr<juce::Component> PlimUpdateEffectsComp::EffectItem::createItemComponent()
{
    return std::make_unique<ItemComponent> (effect, *this);
}

//==============================================================================
PlimUpdateEffectsComp::ItemComponent::ItemComponent (std::shared_ptr<PlimEffectInfo> e, juce::TreeViewItem& i)
    : effect (std::move (e)),
      item (i)
{
    checkBox.setButtonText ("  " + effect->getName());
    checkBox.setWantsKeyboardFocus (false);
    checkBox.setToggleState (effect->isUpdatePending(), juce::dontSendNotification);
    checkBox.addListener (this);
    addAndMakeVisible (checkBox);
}

PlimUpdateEffectsComp::ItemComponent::~ItemComponent() { checkBox.removeListener (this); }

void PlimUpdateEffectsComp::ItemComponent::paint (juce::Graphics& g)
{
    const auto& theme = cmn::getDefaultTheme();
    g.setColour (theme.textColour);
    g.setFont (theme.baseFont);
    g.drawFittedText (effect->getDescription(), descriptionArea, juce::Justification::centredLeft, 2, 1.0f);
}

void PlimUpdateEffectsComp::ItemComponent::resized()
{
    // With font height and letter width units of 10 and a row of 400 by 34, b is 6, r is 17, h is
    // 32 and m is 3. The box gets x 3, y 7 and width 80; the description starts at 89 and is 305
    // wide, which leaves 6 on the right.
    const auto b = unitsOf (0.6f);
    const auto r = unitsOf (1.7f);
    const auto width = getWidth();
    const auto h = getHeight() < 3 ? 0 : getHeight() - 2;
    const auto m = juce::jmin (width, b / 2);

    const auto boxWidth = juce::jmax (0, juce::jmin (width - m, cmn::getDefaultTheme().letterWidthUnit * 8));
    checkBox.setBounds (m, (h - r) / 2, boxWidth, r);

    // Gap and right margin are each cut to the space that is left, so a narrow row gives a
    // description width of 0, not a negative one.
    auto rest = juce::jmax (0, width - checkBox.getRight());
    const auto gap = juce::jmin (rest, b);
    rest -= gap;
    const auto rightMargin = juce::jmin (rest, b);
    descriptionArea = { checkBox.getRight() + gap, 1, rest - rightMargin, h };
}

void PlimUpdateEffectsComp::ItemComponent::selectItemAlone()
{
    item.setSelected (true, true);
    if (auto* owner = item.getOwnerView())
        owner->repaint();
}

void PlimUpdateEffectsComp::ItemComponent::mouseDown (const juce::MouseEvent&) { selectItemAlone(); }

void PlimUpdateEffectsComp::ItemComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // Synchronous notification runs buttonClicked() before this returns, so the effect's flag
    // changes together with the box.
    checkBox.setToggleState (! checkBox.getToggleState(), juce::sendNotificationSync);
}

void PlimUpdateEffectsComp::ItemComponent::buttonClicked (juce::Button* button)
{
    if (button != &checkBox)
        return;

    selectItemAlone();
    effect->setUpdatePending (checkBox.getToggleState());
}

//==============================================================================
PlimUpdateEffectsComp::PlimUpdateEffectsComp (PlimDevice& d)
    : device (&d),
      factory (d.getEffectFactory()),
      tree (std::make_unique<UpdateTreeView>()),
      root (std::make_unique<TopLevelItem>())
{
    setOpaque (true);

    // The tree paints its whole area, so that the theme answers its list colour for it.
    tree->setOpaque (true);
    tree->setRootItem (root.get());
    tree->setRootItemVisible (false);
    tree->setDefaultOpenness (true);
    tree->setIndentSize (12);
    root->setOpen (true);

    if (factory != nullptr)
    {
        if (const auto& fresh = factory->getNewEffects(); ! fresh.empty())
        {
            auto* category = new CategoryItem (*this, "New effects", fresh);
            root->addSubItem (category);
            category->setOpen (true);
        }

        if (const auto& updated = factory->getUpdatedEffects(); ! updated.empty())
        {
            auto* category =
                new CategoryItem (*this, "Updated effects - " + juce::String ((int)updated.size()), updated);
            root->addSubItem (category);
            category->setOpen (true);
        }
    }

    addAndMakeVisible (*tree);

    const auto u = unitsOf (1.8f);
    for (auto* button : { &closeButton, &updateButton })
    {
        button->setSize (3 * u, u);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The root is hidden, so row 0 is the first category. Its first effect is preferred; the
    // category itself is selected only if it has no rows.
    if (auto* first = tree->getItemOnRow (0))
    {
        auto* target = first->getNumSubItems() > 0 ? first->getSubItem (0) : first;
        target->setSelected (true, true, juce::dontSendNotification);
    }

    setSize (640, 480);
}

PlimUpdateEffectsComp::~PlimUpdateEffectsComp()
{
    // The tree doesn't own its root, and root, declared after tree, is destroyed first. Detaching
    // it here keeps the tree from holding a deleted item.
    tree->setRootItem (nullptr);
    closeButton.removeListener (this);
    updateButton.removeListener (this);
}

juce::String PlimUpdateEffectsComp::getDialogTitle (const juce::String& deviceName)
{
    // The device name goes in last, so a placeholder that happens to be part of it stays as it is.
    return juce::String ("_APP_ has found updates for \"_DEV_\"")
        .replace ("_APP_", cmn::Version::current().getApplicationName())
        .replace ("_DEV_", deviceName);
}

juce::DialogWindow* PlimUpdateEffectsComp::showDialog (PlimDevice& device)
{
    if (device.getEffectFactory() == nullptr)
        return nullptr;

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new PlimUpdateEffectsComp (device));
    options.dialogTitle = getDialogTitle (device.getName());
    options.dialogBackgroundColour = cmn::getDefaultTheme().panelColour;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = nullptr;
    return options.launchAsync();
}

void PlimUpdateEffectsComp::paint (juce::Graphics& g) { g.fillAll (cmn::getDefaultTheme().panelColour); }

void PlimUpdateEffectsComp::resized()
{
    // At 640 by 480 with a font height unit of 10, a is 6 and iw is 628. The buttons are 54 by 18
    // with y 450, and g is (628 - 108) / 3 = 173, which puts Update at x 179 and Close at 406. The
    // tree keeps its height of 380 whatever the panel's height.
    const auto a = unitsOf (0.6f);
    const auto iw = juce::jmax (0, getWidth() - 2 * a);
    const auto ih = juce::jmax (0, getHeight() - 2 * a);
    tree->setBounds (a, a, iw, 380);

    const auto bottom = a + ih - juce::jmin (ih, a);
    const auto buttonHeight = juce::jmin (juce::jmax (0, bottom - a), unitsOf (1.8f));
    const auto y = bottom - buttonHeight;

    const auto fullWidth = 3 * unitsOf (1.8f);
    const auto g = juce::jmax (0, (iw - 2 * fullWidth) / 3);
    auto x = a + juce::jmin (iw, g);
    auto remaining = juce::jmax (0, a + iw - x);
    const auto updateWidth = juce::jmin (fullWidth, remaining);
    updateButton.setBounds (x, y, updateWidth, buttonHeight);

    remaining -= updateWidth;
    const auto gap = juce::jmin (g, remaining);
    x += updateWidth + gap;
    remaining -= gap;
    closeButton.setBounds (x, y, juce::jmin (fullWidth, remaining), buttonHeight);
}

void PlimUpdateEffectsComp::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
    {
        closeDialog (0);
    }
    else if (button == &updateButton)
    {
        updateEffects();
        closeDialog (1);
    }
}

void PlimUpdateEffectsComp::closeDialog (int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void PlimUpdateEffectsComp::updateEffects()
{
    // The cast yields null for a factory of another type and for a missing one. The device is held
    // by a weak reference, which turns null once the device is deleted.
    auto* zxnFactory = dynamic_cast<ZxNEffectFactory*> (factory.get());
    if (zxnFactory == nullptr || device == nullptr)
        return;

    // Shown only past the early return, so the hide below always matches it on a normal exit.
    juce::MouseCursor::showWaitCursor();

    std::vector<std::shared_ptr<PlimEffectInfo>> ticked;
    for (const auto* list : { &factory->getNewEffects(), &factory->getUpdatedEffects() })
        for (const auto& effect : *list)
            if (effect != nullptr && effect->isUpdatePending())
                ticked.push_back (effect);

    if (! ticked.empty())
        zxnFactory->loadEffectsToDeviceMemory (ticked, nullptr);

    juce::MouseCursor::hideWaitCursor();
}
