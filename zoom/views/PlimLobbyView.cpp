#include "zoom/views/PlimLobbyView.h"

#include "cmn/app/ClientWndBase.h"

PlimLobbyView::PlimLobbyView (cmn::ClientWndBase* c)
    : client (c)
{
}

void PlimLobbyView::createPages (int, cmn::ClientWndBase*) { addExitPage(); }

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
