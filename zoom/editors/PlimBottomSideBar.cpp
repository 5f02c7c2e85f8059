/*
 * Shows a borrowed component in the single page of a fixed-height docking bar. The bar's
 * setContent finds the holder on page 0 and passes the component on; the holder parents it, keeps
 * it at its own size and forwards the keyboard focus to it. Pages must exist first, since without
 * a holder the call does nothing.
 */
#include "zoom/editors/PlimBottomSideBar.h"

#include "zoom/editors/PlimBaseEditor.h"

PlimBottomSideBar::ContentHolder::ContentHolder()
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
}

void PlimBottomSideBar::ContentHolder::setContent (juce::Component* newContent)
{
    // The old content may have been given to another parent in the meantime; it is then left where
    // it is. One that was deleted reads as null here.
    if (auto* old = content.getComponent(); old != nullptr && old->getParentComponent() == this)
        removeChildComponent (old);

    content = newContent;

    if (newContent != nullptr)
    {
        addAndMakeVisible (newContent);
        newContent->setBounds (getLocalBounds());
    }

    repaint();
}

void PlimBottomSideBar::ContentHolder::paint (juce::Graphics& g)
{
    // The safe pointer also turns null when the content is deleted elsewhere, so the next paint
    // shows the empty colour instead of using a dead component.
    if (content == nullptr)
        g.fillAll (juce::Colour (emptyColour));
}

void PlimBottomSideBar::ContentHolder::focusGained (FocusChangeType)
{
    // The content may not take the focus itself; JUCE then hands it back here, which stops at once
    // because this holder already has it.
    if (auto* c = content.getComponent(); c != nullptr && c->isVisible())
        c->grabKeyboardFocus();
}

void PlimBottomSideBar::ContentHolder::resized()
{
    if (auto* c = content.getComponent())
        c->setBounds (getLocalBounds());
}

//==============================================================================
PlimBottomSideBar::PlimBottomSideBar (juce::Component* owner)
    : cmn::BaseDockingPanel (*owner)
{
}

PlimBottomSideBar::~PlimBottomSideBar()
{
    // The content belongs to the bar's owner: it leaves the page before the page is deleted.
    if (auto* holder = getContentHolder())
        holder->setContent (nullptr);
}

void PlimBottomSideBar::createPages() { addPage ("Parameters", new ContentHolder(), true); }

juce::String PlimBottomSideBar::getPanelId() const { return "bottom.sidebar"; }

// A font height of 16 gives 240 pixels. Default, minimum and maximum all return this value, which
// leaves no range for resizing.
int PlimBottomSideBar::computeThickness() { return 15 * PlimLayout::fontHeight(); }

int PlimBottomSideBar::getDefaultThickness() const { return computeThickness(); }

int PlimBottomSideBar::getMinimumThickness() const { return computeThickness(); }

int PlimBottomSideBar::getMaximumThickness() const { return computeThickness(); }

PlimBottomSideBar::ContentHolder* PlimBottomSideBar::getContentHolder() const
{
    return dynamic_cast<ContentHolder*> (getPages().getTabContentComponent (0));
}

void PlimBottomSideBar::setContent (juce::Component* content)
{
    if (auto* holder = getContentHolder())
        holder->setContent (content);
}
