/*
 * Paints a popup's background and closes the window around it. A closing key leads to
 * closePopupAsync, which posts a call that later runs dismissEnclosingWindow, the static part that
 * other components can use as well.
 */
#include "zoom/editors/PlimBasePopup.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/device/PlimDevice.h"

PlimBasePopup::PlimBasePopup (PlimDevice* d)
    : device (d)
{
    setOpaque (true);
}

PlimBasePopup::~PlimBasePopup() = default;

void PlimBasePopup::paint (juce::Graphics& g)
{
    g.fillAll (cmn::getDefaultTheme().findColour (juce::ResizableWindow::backgroundColourId, nullptr));
}

bool PlimBasePopup::keyPressed (const juce::KeyPress& key)
{
    // With no closing keys set, every key is reported as unused and stays available to other
    // handlers.
    if (closingKeys.isEmpty() || ! closingKeys.contains (key))
        return false;

    closePopupAsync();
    return true;
}

void PlimBasePopup::resized() {}

void PlimBasePopup::closePopupAsync()
{
    juce::WeakReference<PlimBasePopup> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* popup = self.get())
                dismissEnclosingWindow (popup);
        });
}

void PlimBasePopup::dismissEnclosingWindow (juce::Component* c)
{
    if (c == nullptr)
        return;

    // The search covers all ancestors of c, not c itself, before any dialog is considered, so a
    // call-out wins even when a dialog is nearer.
    for (auto* p = c->getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (auto* callOut = dynamic_cast<cmn::CallOutDialog*> (p))
        {
            callOut->postCommandMessage (cmn::CallOutDialog::dismissCommand);
            return;
        }
    }

    if (auto* dialog = c->findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}
