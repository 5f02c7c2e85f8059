/*
 * Walks the client window between its welcome view and its lobby with no pedal connected, reaching
 * the lobby by a direct call or through a command, and checks which pages it offers and which one
 * is current. Both tests start from a window that is already showing on the desktop. The view kind
 * is polled after each change of view, and the lobby pointer is fetched only after that wait.
 */
#include <gtest/gtest.h>

#include "cmn/ui/LobbyKeyMappingPage.h"
#include "support/TestSupport.h"
#include "zoom/app/PlimMain.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimLobbyPageHelp.h"

namespace
{
/** The product's client window on the desktop, showing its welcome view. */
class ProductLobby : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlimMain::getInstance()->initialise();
        client = std::make_unique<PlimClientWnd> (nullptr);
        ASSERT_TRUE (client->initialise());
        client->addToDesktop (0);
        client->setVisible (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return client->isShowing(); }, 10000));
        client->showInitialView();
    }

    // Reverses SetUp: the window goes first, while the application object it was created under
    // still exists.
    void TearDown() override
    {
        client.reset();
        PlimMain::deleteInstance();
    }

    // The outcome of the wait is dropped, so a lobby that did not appear comes back as null from
    // the cast. Callers assert on the pointer before using it.
    cmn::LobbyViewBase* openLobby (int pageId)
    {
        client->showLobby (pageId);
        kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 10000);
        return dynamic_cast<cmn::LobbyViewBase*> (client->getLobbyView().get());
    }

    // Exists before SetUp initialises the application and, being a member, outlives the work of
    // TearDown.
    kz::test::ScopedConfigHome config;
    std::unique_ptr<PlimClientWnd> client;
};

TEST_F (ProductLobby, ShowsTheShortcutKeysOfTheCommandTableEndsWithQuitAndGoesBack)
{
    auto* lobby = openLobby (cmn::LobbyKeyMappingPage::keyMappingPageId);
    ASSERT_NE (lobby, nullptr);
    ASSERT_GE (lobby->getNumPages(), 2);
    EXPECT_EQ (lobby->getPage (lobby->getNumPages() - 1)->getName(), "Quit");

    auto* keys = dynamic_cast<cmn::LobbyKeyMappingPage*> (lobby->getCurrentPage());
    ASSERT_NE (keys, nullptr);
    ASSERT_NE (keys->getEditor(), nullptr);
    EXPECT_NE (keys->getEditor()->findCategory ("General"), nullptr);
    EXPECT_NE (keys->getEditor()->findCategory ("Preset"), nullptr);

    // The command table's flags decide what the page offers.
    EXPECT_TRUE (keys->shouldCommandBeIncluded (CommandIDs::showOptions));
    EXPECT_FALSE (keys->shouldCommandBeIncluded (10000)) << "the editor view's own command is hidden";
    EXPECT_EQ (keys->getCommandName (CommandIDs::showOptions), "Options");

    // Back (as Escape does) returns to the welcome view.
    lobby->backButtonClicked();
    EXPECT_TRUE (
        kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::welcomeShown; }, 10000));
    EXPECT_EQ (client->getLobbyView(), nullptr);
}

TEST_F (ProductLobby, TheHelpCommandOpensTheLobbyAtItsHelpPageAndOptionsAtTheFirstSheet)
{
    client->perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::showHelp));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 10000));
    auto* lobby = dynamic_cast<cmn::LobbyViewBase*> (client->getLobbyView().get());
    ASSERT_NE (lobby, nullptr);

    juce::StringArray sheets;
    for (int i = 0; i < lobby->getNumPages(); ++i)
        sheets.add (lobby->getPage (i)->getName());
    // Joining the names checks their number and their order in one comparison, and a failure
    // prints the whole list.
    EXPECT_EQ (sheets.joinIntoString ("|"), "Preferences|Shortcut keys|Help|Quit") << "without an open pedal";

    auto* help = dynamic_cast<PlimLobbyPageHelp*> (lobby->getCurrentPage());
    ASSERT_NE (help, nullptr);
    EXPECT_TRUE (help->isVisible());
    // Rows of the sheet list follow the page indices, so "Help", third in the list above, is row
    // 2.
    EXPECT_EQ (lobby->getSheetList().getSelectedRow(), sheets.indexOf ("Help"));

    // Options, while the lobby is shown, only selects its page.
    client->perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::showOptions));
    // The view kind is already lobbyShown and cannot serve as a wait condition here, hence a fixed
    // pump.
    kz::test::pump (50);
    // The same pointer as before shows that the lobby was kept and not built anew.
    EXPECT_EQ (client->getLobbyView().get(), lobby);
    ASSERT_NE (lobby->getCurrentPage(), nullptr);
    EXPECT_EQ (lobby->getCurrentPage()->getName(), "Preferences");
}
} // namespace
