#include "cmn/ui/FullClientDialog.h"

namespace cmn
{
FullClientDialog::FullClientDialog (juce::Component& owner, const juce::String& t, juce::Component* c, int o)
    : title (t),
      content (c),
      option (o)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    if (content != nullptr)
        addAndMakeVisible (content);

    addAndMakeVisible (dismissButton);
    dismissButton.onClick = [this] { exitModalState (0); };
    owner.addAndMakeVisible (this);
}

FullClientDialog::~FullClientDialog()
{
    if (content != nullptr)
        removeChildComponent (content);
}

void FullClientDialog::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (20.0f);
    g.drawText (title, getLocalBounds().removeFromTop (48).reduced (16, 0), juce::Justification::centredLeft);
}

void FullClientDialog::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (48);
    dismissButton.setBounds (top.removeFromRight (120).reduced (8));

    if (content != nullptr)
        content->setBounds (area.reduced (16));
}

void FullClientDialog::handleCommandMessage (int commandId)
{
    if (commandId == dismissCommand)
        exitModalState (0);
}
} // namespace cmn
