#include "zoom/views/PlimLobbyView.h"

#include "cmn/app/ClientWndBase.h"
#include "cmn/ui/LobbyKeyMappingPage.h"

PlimLobbyView::PlimLobbyView (cmn::ClientWndBase* c)
    : client (c)
{
}

void PlimLobbyView::createPages (int, cmn::ClientWndBase*)
{
    pages.add (new cmn::LobbyKeyMappingPage (this));
    addExitPage();
}

void PlimLobbyView::backButtonClicked()
{
    auto target = client;
    juce::MessageManager::callAsync (
        [target]
        {
            if (target != nullptr)
                target->showDocumentView();
        });
}
