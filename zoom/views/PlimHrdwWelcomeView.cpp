#include "zoom/views/PlimHrdwWelcomeView.h"

PlimHrdwWelcomeView::PlimHrdwWelcomeView (std::shared_ptr<PlimHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
{
}

void PlimHrdwWelcomeView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
