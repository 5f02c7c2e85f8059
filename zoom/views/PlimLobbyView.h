#pragma once

#include "cmn/ui/LobbyViewBase.h"

namespace cmn
{
class ClientWndBase;
}

/** The product's lobby: preferences, backup and restore, help and quit. */
class PlimLobbyView : public cmn::LobbyViewBase
{
public:
    explicit PlimLobbyView (cmn::ClientWndBase* client);

    /** Appends the pages in sheet order, ending with "Quit". */
    void createPages (int initialPageId, cmn::ClientWndBase* client) override;

    /** Leaves the lobby (posted, so the button's own click finishes first). */
    void backButtonClicked() override;

private:
    juce::Component::SafePointer<cmn::ClientWndBase> client;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLobbyView)
};
