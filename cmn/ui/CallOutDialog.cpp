#include "cmn/ui/CallOutDialog.h"

#include "cmn/app/AppBase.h"

namespace cmn
{
CallOutDialog::CallOutDialog (const juce::String& t, std::unique_ptr<juce::Component> c)
    : title (t),
      content (std::move (c))
{
    setWantsKeyboardFocus (true);

    if (content != nullptr)
        addAndMakeVisible (*content);
}

CallOutDialog::~CallOutDialog() = default;

CallOutDialog* CallOutDialog::launchModal (const juce::String& title, std::unique_ptr<juce::Component> content,
                                           juce::Rectangle<int> targetArea)
{
    auto* dialog = new CallOutDialog (title, std::move (content));
    const int w = dialog->content != nullptr ? dialog->content->getWidth() + 16 : 200;
    const int h = (dialog->content != nullptr ? dialog->content->getHeight() : 100) + 40;

    if (targetArea.isEmpty())
    {
        if (auto* app = AppBase::getInstanceIfReady(); app != nullptr && app->getMainWindow() != nullptr)
            targetArea = app->getMainWindow()->getScreenBounds().withSizeKeepingCentre (1, 1);
        else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            targetArea = display->userArea.withSizeKeepingCentre (1, 1);
    }

    dialog->setBounds (juce::Rectangle<int> (w, h).withCentre (targetArea.getCentre()));
    dialog->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    dialog->setVisible (true);
    dialog->enterModalState (true, nullptr, true);
    return dialog;
}

void CallOutDialog::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::AlertWindow::backgroundColourId));
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.drawText (title, getLocalBounds().removeFromTop (32).reduced (8, 0), juce::Justification::centredLeft);
}

void CallOutDialog::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds().withTrimmedTop (32).reduced (8, 0).withTrimmedBottom (8));
}

void CallOutDialog::handleCommandMessage (int commandId)
{
    if (commandId == dismissCommand)
        exitModalState (0);
}

bool CallOutDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        exitModalState (0);
        return true;
    }

    return false;
}
} // namespace cmn
