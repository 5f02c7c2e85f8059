/*
 * Shows the property sheet of one effect: captions with values, an install button, a favourite
 * switch and the list of patches that use it. The constructor creates just the rows that have
 * data, then places them from top to bottom and sizes the sheet to fit, so there is no later
 * layout. A click becomes an action number and a value; the surrounding call-out is told to close,
 * and the action then reaches the host view by a posted message that no longer needs the sheet.
 */
#include "zoom/editors/PlimEffectPropertiesComp.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/editors/PlimEditorViewHost.h"

#include <cmath>

// The constructor replaces _NUM_ with the number of uses, so the placeholder must stay in the
// text.
const char* const PlimEffectPropertiesComp::usedInText = "Used in _NUM_ patches:";
const char* const PlimEffectPropertiesComp::favouriteTooltip =
    "Effect marked as favorites will show up on the top of the 'Effects' list";

namespace
{
constexpr int leftEdge = 12;
constexpr int contentWidth = 356;

int textWidth (const juce::String& text)
{
    // Rounded up, so that a fraction of a pixel does not cut off the caption.
    return (int)std::ceil (cmn::getDefaultTheme().baseFont.getStringWidthFloat (text));
}
} // namespace

// Missing properties are replaced by an empty object, so the other methods can use the pointer
// without a test. Each caption is created together with its value or switch, and the layout relies
// on that by testing the caption alone.
PlimEffectPropertiesComp::PlimEffectPropertiesComp (PlimEditorViewHost* h, std::shared_ptr<PlimEffectProperties> p)
    : host (h),
      properties (p != nullptr ? std::move (p) : std::make_shared<PlimEffectProperties>())
{
    setOpaque (true);
    const auto& props = *properties;

    if (props.name.isNotEmpty())
    {
        categoryLabel = addLabel ("Category:");
        categoryValue = addLabel (props.groupName);
    }

    if (props.dspText.isNotEmpty())
    {
        dspLabel = addLabel ("DSP required:");
        dspValue = addLabel (props.dspText);
    }

    if (props.versionText.isNotEmpty())
    {
        versionLabel = addLabel ("Version:");
        versionValue = addLabel (props.versionText);
    }

    if (props.installedText.isNotEmpty())
    {
        installedLabel = addLabel ("Installed:");
        installedValue = addLabel (props.installedText);

        auto* device = host != nullptr ? host->getEditedDevice() : nullptr;
        // The button appears only if a device is there and accepts this effect; otherwise the row
        // shows just the text.
        if (device != nullptr && device->isEffectInstallable (props.id))
        {
            installButton = std::make_unique<cmn::AppTextButton> (
                juce::String(), isYes (props.installedText) ? "Uninstall" : "Install");
            installButton->addListener (this);
            // Added after the value label, whose bounds cover the same area, so the button lies in
            // front and gets the clicks.
            addAndMakeVisible (*installButton);
        }
    }

    if (! props.availability.isEmpty())
    {
        availabilityLabel = addLabel ("Availability:");
        availabilityValue = addLabel (props.availability.joinIntoString (", "));
    }

    // Created even without uses, when it reads "Used in 0 patches:".
    usedInLabel = addLabel (juce::String (usedInText).replace ("_NUM_", juce::String (props.uses.size())));

    if (props.favouriteText.isNotEmpty())
    {
        favouriteLabel = addLabel ("Favorite:");
        favouriteLabel->setTooltip (favouriteTooltip);
        favouriteSwitch = std::make_unique<cmn::SwitchButton>();
        favouriteSwitch->setToggleState (isYes (props.favouriteText), juce::dontSendNotification);
        favouriteSwitch->setTooltip (favouriteTooltip);
        favouriteSwitch->addListener (this);
        addAndMakeVisible (*favouriteSwitch);
    }

    const auto rowHeight = juce::roundToInt ((float)cmn::getDefaultTheme().fontHeightUnit * 1.7f);

    if (! props.uses.isEmpty())
    {
        patchList = std::make_unique<cmn::AppListBox>();
        patchList->setModel (this);
        patchList->setOutlineThickness (1);
        patchList->setRowHeight (rowHeight);
        patchList->setOpaque (false);
        addAndMakeVisible (*patchList);

        goToPatchButton = std::make_unique<cmn::AppTextButton> (juce::String(), "Go To Patch");
        // Stays disabled until selectedRowsChanged reports a selected row.
        goToPatchButton->setEnabled (false);
        goToPatchButton->addListener (this);
        addAndMakeVisible (*goToPatchButton);
    }

    // The label column fits the widest caption; the values take the rest of the 356 pixels.
    const auto l = rowHeight;
    // The "Used in" caption is left out because it has a full-width line of its own. With a widest
    // caption of 90 and a row height of 34, the column is 124 wide, the values start at 136 and
    // have 232 pixels.
    int o = 0;
    for (auto* label : { categoryLabel.get(), dspLabel.get(), versionLabel.get(), installedLabel.get(),
                         availabilityLabel.get(), favouriteLabel.get() })
        if (label != nullptr)
            o = juce::jmax (o, textWidth (label->getText()));
    if (o != 0)
        o += l;
    // The cap keeps the value width from going below 0 when a caption is very long.
    const auto m = juce::jmin (o, contentWidth);
    const auto valueX = m + leftEdge;
    const auto v = contentWidth - m;

    int y = 8;
    // Places one row and moves y on; a row that was not created takes no space.
    const auto placeRow = [&] (cmn::AppLabel* label, cmn::AppLabel* value)
    {
        if (label == nullptr)
            return;
        label->setBounds (leftEdge, y, m, l);
        value->setBounds (valueX, y, v, l);
        y += l;
    };

    placeRow (categoryLabel.get(), categoryValue.get());
    placeRow (dspLabel.get(), dspValue.get());
    placeRow (versionLabel.get(), versionValue.get());
    placeRow (availabilityLabel.get(), availabilityValue.get());

    if (installedLabel != nullptr)
    {
        y += l / 4;
        if (installButton != nullptr)
        {
            // Leaves 20 pixels free on the right. With a value width of 232 starting at 136, the
            // button is 120 wide and spans 228 to 348.
            const auto width = v < 20 ? 0 : juce::jmin (v - 20, 120);
            // Must come before placeRow, which moves y on to the next row.
            installButton->setBounds (valueX + (v - 20) - width, y, width, l);
        }
        placeRow (installedLabel.get(), installedValue.get());
    }

    if (favouriteLabel != nullptr)
    {
        y += l / 4;
        favouriteLabel->setBounds (leftEdge, y, m, l);
        favouriteSwitch->setBounds (valueX, y, 2 * l, l);
        y += l;
    }

    y += l / 2;
    usedInLabel->setBounds (leftEdge, y, contentWidth, l);
    y += l;

    if (patchList != nullptr)
    {
        // Room for four row heights; a longer list scrolls.
        patchList->setBounds (leftEdge, y, contentWidth, 4 * l);
        y += 4 * l;
        y += l / 2;
        // Centred under the list: 130 plus half of 120 is 190, the same as 12 plus half of 356.
        goToPatchButton->setBounds (130, y, 120, l);
        y += l;
    }

    y += l / 2;
    // With a row height of 34 and no optional rows, y goes from 8 over 25 and 59 to a sheet height
    // of 76.
    setSize (sheetWidth, y);
}

PlimEffectPropertiesComp::~PlimEffectPropertiesComp()
{
    // The list keeps a plain pointer to this object as its model, so it is detached while both
    // still exist.
    if (patchList != nullptr)
        patchList->setModel (nullptr);
}

// The caller owns the label; the sheet only refers to it as a child.
std::unique_ptr<cmn::AppLabel> PlimEffectPropertiesComp::addLabel (const juce::String& text)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    addAndMakeVisible (*label);
    return label;
}

// Ignores case; any other text, an empty one included, counts as no.
bool PlimEffectPropertiesComp::isYes (const juce::String& text) { return text.equalsIgnoreCase ("yes"); }

// The pointers stay owned by the sheet and are valid only as long as it exists.
juce::Array<cmn::AppLabel*> PlimEffectPropertiesComp::getCaptions() const
{
    juce::Array<cmn::AppLabel*> out;
    for (auto* label : { categoryLabel.get(), dspLabel.get(), versionLabel.get(), installedLabel.get(),
                         availabilityLabel.get(), usedInLabel.get(), favouriteLabel.get() })
        if (label != nullptr)
            out.add (label);
    return out;
}

void PlimEffectPropertiesComp::paint (juce::Graphics& g) { g.fillAll (cmn::getDefaultTheme().windowBackgroundColour); }

void PlimEffectPropertiesComp::resized() {}

//==============================================================================
int PlimEffectPropertiesComp::getNumRows() { return properties->uses.size(); }

void PlimEffectPropertiesComp::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows beyond the last one, and those stay blank.
    if (row < 0 || row >= properties->uses.size())
        return;

    auto& theme = cmn::getDefaultTheme();
    theme.drawListRowBackground (g, 0, 0, width, height, selected, false);

    const auto& use = properties->uses.getReference (row);
    g.setColour (theme.textColour);
    g.setFont (theme.baseFont);
    // The text is inset by 12 on each side, so a row 356 wide leaves 332; below 25 the width is
    // set to 0 instead of going negative.
    g.drawFittedText (use.cellLabel + "  " + use.patchName, 12, 0, width < 25 ? 0 : width - 24, height,
                      juce::Justification::centredLeft, 1);
}

void PlimEffectPropertiesComp::selectedRowsChanged (int lastRowSelected)
{
    // An empty selection is reported as -1, which disables the button again.
    if (goToPatchButton != nullptr)
        goToPatchButton->setEnabled (lastRowSelected >= 0);
}

juce::MouseCursor PlimEffectPropertiesComp::getMouseCursorForRow (int) { return juce::MouseCursor::PointingHandCursor; }

//==============================================================================
void PlimEffectPropertiesComp::buttonClicked (juce::Button* button)
{
    // Buttons that were not created are null here and so cannot match the one clicked.
    int action = 0, value = 0;

    if (button == installButton.get())
    {
        // Decided by the same text as the button's caption, so the action matches what the user
        // read.
        action = isYes (properties->installedText) ? uninstallAction : installAction;
        value = properties->id;
    }
    else if (button == goToPatchButton.get())
    {
        const auto row = patchList != nullptr ? patchList->getSelectedRow() : -1;
        if (row < 0 || row >= properties->uses.size())
            return;

        action = goToPatchAction;
        // The host needs the patch's cell index, which need not equal its row in this list.
        value = properties->uses.getReference (row).cellIndex;
    }
    else if (button == favouriteSwitch.get())
    {
        action = favouriteAction;
        value = properties->id;
    }
    else
    {
        return;
    }

    // The call-out closes first, so that the action (a progress window, another patch) finds it gone.
    dismissCallOut();
    postAction (host.get(), action, value);
}

void PlimEffectPropertiesComp::dismissCallOut()
{
    // The dismissal is posted too, and before the action, so it is handled first. Outside a
    // call-out nothing happens.
    if (auto* callOut = findParentComponentOfClass<cmn::CallOutDialog>())
        callOut->postCommandMessage (cmn::CallOutDialog::dismissCommand);
}

void PlimEffectPropertiesComp::postAction (PlimEditorViewHost* target, int action, int value)
{
    // The message holds only a weak reference and two numbers, nothing of the sheet, which may be
    // deleted before it runs. If the host view has gone as well, the action is dropped.
    juce::WeakReference<PlimEditorViewHost> view (target);
    juce::MessageManager::callAsync (
        [view, action, value]
        {
            auto* h = view.get();
            if (h == nullptr)
                return;

            switch (action)
            {
            case installAction:
                h->setEffectInstalled (value, true);
                break;
            case uninstallAction:
                h->setEffectInstalled (value, false);
                break;
            case goToPatchAction:
                h->selectPatchRow (value);
                break;
            case favouriteAction:
                h->toggleFavourite (value);
                break;
            default:
                break;
            }
        });
}
