/*
 * Fills the lobby with its pages and handles the way back to the document view. The client is held
 * through a SafePointer, which reads as null once the client is deleted.
 */
#include "zoom/views/PlimLobbyView.h"

#include "cmn/app/ClientWndBase.h"
#include "cmn/ui/LobbyKeyMappingPage.h"
#include "zoom/views/PlimLobbyPageBackup.h"
#include "zoom/views/PlimLobbyPageHelp.h"
#include "zoom/views/PlimLobbyPagePrefs.h"

PlimLobbyView::PlimLobbyView (cmn::ClientWndBase* c)
    : client (c)
{
}

void PlimLobbyView::createPages (int, cmn::ClientWndBase*)
{
    pages.add (new PlimLobbyPagePrefs (this));
    pages.add (new cmn::LobbyKeyMappingPage (this));

    // Backup and restore only over the editor of an open pedal.
    if (client != nullptr && client->getCurrentDocument() != nullptr &&
        client->getViewKind() == cmn::ClientWndBase::editorShown && client->getEditorView() != nullptr)
        pages.add (new PlimLobbyPageBackup (this, client.getComponent()));

    pages.add (new PlimLobbyPageHelp (this));
    addExitPage();
}

void PlimLobbyView::backButtonClicked()
{
    // The lambda captures this copy of the SafePointer, not the lobby itself, so the posted call
    // works even if the lobby is gone by then.
    auto target = client;
    juce::MessageManager::callAsync (
        [target]
        {
            if (target != nullptr)
                target->showDocumentView();
        });
}
