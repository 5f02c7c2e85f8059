#pragma once

#include "cmn/app/FloatingWindow.h"
#include "cmn/app/ViewBase.h"

#include <memory>

namespace cmn
{
class ClientWndBase;

/** The lobby: the full-size view of preferences, backup and help pages with a "Back" button.
    While it exists the floating windows are hidden. */
class LobbyViewBase : public ViewBase
{
public:
    LobbyViewBase();
    ~LobbyViewBase() override;

    /** Builds the pages and selects pageId / subPageId. */
    virtual void setupPages (int pageId, int subPageId, ClientWndBase* client);

    /** Selects the page with the id (and its sub-page); nothing for an unknown id. */
    virtual void selectPage (int pageId, int subPageId);

    /** Called by the "Back" button; the product leaves the lobby here. */
    virtual void backButtonClicked() {}

    int getSelectedPage() const noexcept { return selectedPage; }
    int getSelectedSubPage() const noexcept { return selectedSubPage; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<FloatingWindow::ScopedHider> hider;
    juce::TextButton backButton{ "Back" };
    int selectedPage = 0, selectedSubPage = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyViewBase)
};
} // namespace cmn
