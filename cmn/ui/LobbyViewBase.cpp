#include "cmn/ui/LobbyViewBase.h"

namespace cmn
{
LobbyViewBase::LobbyViewBase()
{
    backButton.onClick = [this] { backButtonClicked(); };
}

LobbyViewBase::~LobbyViewBase() { hider.reset(); }

void LobbyViewBase::setupPages (int pageId, int subPageId, ClientWndBase*)
{
    hider.reset();
    hider = std::make_unique<FloatingWindow::ScopedHider>();
    addAndMakeVisible (backButton);
    selectPage (pageId, subPageId);
}

void LobbyViewBase::selectPage (int pageId, int subPageId)
{
    selectedPage = pageId;
    selectedSubPage = subPageId;
}

void LobbyViewBase::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId).darker (0.2f));
}

void LobbyViewBase::resized() { backButton.setBounds (16, 16, 96, 32); }
} // namespace cmn
