/*
 * Sets up a docking bar with a patch list page and a second tab that acts as a button. createPages
 * fixes the order of the two, and createTabButton relies on it to give the second one its special
 * class. A click there posts a command instead of switching pages. The thickness comes from one
 * calculation that serves as default, minimum and maximum.
 */
#include "zoom/editors/PlimLeftSideBar.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/AppButtons.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"

PlimLeftSideBar::OnlinePresetsButton::OnlinePresetsButton (const juce::String& name, cmn::TabbedPagesBar& bar)
    : cmn::TabbedPagesButton (name, bar)
{
    setWantsKeyboardFocus (false);
    setTooltip (name + " browser");
}

// The base class handler is not called, so the click leaves the current page selected.
void PlimLeftSideBar::OnlinePresetsButton::clicked (const juce::ModifierKeys&)
{
    if (auto* services = cmn::AppServices::get())
        services->postCommand (onlineBrowserCommand);

    // The browser covers the view; the tab must not stay lit as if the mouse were still on it. The
    // button sets its hover state again when the click returns, so the reset waits until then.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OnlinePresetsButton> (this)]
                                     { cmn::resetButtonHoverState (safe.getComponent()); });
}

//==============================================================================
PlimLeftSideBar::PlimLeftSideBar (juce::Component* parent, std::shared_ptr<PlimPresetListEditor> list)
    : cmn::BaseDockingPanel (*parent),
      presetList (std::move (list))
{
}

PlimLeftSideBar::~PlimLeftSideBar() = default;

void PlimLeftSideBar::createPages()
{
    // The order matters: createTabButton recognises the online tab by index 1. Its page name is
    // replaced there by onlineCaption, and it has no component to show.
    addPage (patchesCaption, presetList.get(), false);
    addPage ("online_btn", nullptr, false);
}

juce::String PlimLeftSideBar::getPanelId() const { return "left.sidebar"; }

int PlimLeftSideBar::computeThickness() const
{
    const int h = PlimLayout::fontHeight();
    const int c = PlimLayout::rnd ((float)h * 0.03333f + (float)PlimLayout::rnd ((float)h * 1.7f));
    // Both captions have 14 characters, so n is 28 and exceeds the minimum of 22. With a letter
    // width of 10, a is 280; if c is 35, nine strips need 315 and that wins.
    const int n = patchesCaption.length() + onlineCaption.length();
    const int a = PlimLayout::rnd ((float)PlimLayout::letterWidth() * (float)juce::jmax (22, n));
    return juce::jmax (a, 9 * c);
}

int PlimLeftSideBar::getDefaultThickness() const { return computeThickness(); }

int PlimLeftSideBar::getMinimumThickness() const { return computeThickness(); }

int PlimLeftSideBar::getMaximumThickness() const { return computeThickness(); }

cmn::TabbedPagesButton* PlimLeftSideBar::createTabButton (cmn::TabbedPagesBar& bar, const juce::String& name, int index)
{
    if (index == 1)
        return new OnlinePresetsButton (onlineCaption, bar);

    return new cmn::TabbedPagesButton (name, bar);
}
