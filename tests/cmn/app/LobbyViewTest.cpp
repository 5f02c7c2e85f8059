#include "cmn/app/ClientWndBase.h"
#include "cmn/ui/AppControls.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LobbyViewBase.h"
#include "TestApp.h"
#include "../ui/Canvas.h"
#include "../ui/PeerInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::coloursNear;
using kz::test::PeerInput;
using kz::test::ScopedTheme;
using kz::test::TestWindow;

/** A page child that counts the theme changes it is told of. */
struct CountingChild : juce::Component
{
    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};

/** A page with a text editor and a child that counts theme changes. */
struct EditorPage : cmn::LobbyPageBase
{
    EditorPage (int id, cmn::LobbyViewBase* owner, const juce::String& name)
        : cmn::LobbyPageBase (id, owner, name)
    {
        addAndMakeVisible (editor);
        addAndMakeVisible (child);
    }

    void resized() override
    {
        editor.setBounds (20, 20, 200, 28);
        child.setBounds (20, 60, 10, 10);
    }

    cmn::AppTextEditor editor;
    CountingChild child;
};

/** A page holding settings rows, as the preferences page does. */
struct SwitchesPage : cmn::LobbyPageBase
{
    SwitchesPage (cmn::LobbyViewBase* owner)
        : cmn::LobbyPageBase (0, owner, "Preferences")
    {
        // The getter looks at how many rows are in the array when it runs: with 0, 1 or 2 rows
        // already added it gives off, on, off, and with all three in place it gives on.
        for (auto caption : { "Check for updates on every startup", "Auto save changes", "Flat controls" })
        {
            auto* row = rows.add (new cmn::LobbySwitchButton (
                caption, [this] { return (rows.size() % 2) == 1; }, [] (bool) {}, 0.6f));
            addAndMakeVisible (row);
        }
    }

    void resized() override
    {
        // Rows are 1.8 font units high with a gap of 6. For a unit of 15 that is a height of 27,
        // with rows at y 12, 45 and 78.
        const int h = juce::roundToInt (1.8 * cmn::getDefaultTheme().fontHeightUnit);
        for (int i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (20, 12 + i * (h + 6), 520, h);
    }

    juce::OwnedArray<cmn::LobbySwitchButton> rows;
};

/** The pages: (id, name) pairs, then "Quit". */
struct Lobby : cmn::LobbyViewBase
{
    explicit Lobby (std::vector<std::pair<int, juce::String>> p = { { 0, "Preferences" },
                                                                    { 3, "Shortcut keys" },
                                                                    { 5, "Help" } })
        : pageList (std::move (p))
    {
    }

    void createPages (int, cmn::ClientWndBase*) override
    {
        // The order of the pairs becomes the order of pages and list rows, so a page's index and
        // its id are different numbers: id 3 is at index 1 by default.
        for (auto& [id, name] : pageList)
        {
            // Both id and name must match. A page with id 0 under another name is an ordinary
            // editor page, which the tests with their own page lists use.
            if (id == 0 && name == "Preferences")
                pages.add (new SwitchesPage (this));
            else
                pages.add (new EditorPage (id, this, name));
        }

        // Added last, so "Quit" is the row at getNumPages() - 1; the exit tests select it by that
        // index.
        addExitPage();
    }

    // Counts first, then passes the call on. Without a callback the count is the only effect,
    // which is enough for tests that have no client.
    void backButtonClicked() override
    {
        ++backs;
        if (onBack)
            onBack();
    }

    std::vector<std::pair<int, juce::String>> pageList;
    int backs = 0;
    std::function<void()> onBack;
};

// Members are destroyed in reverse order, so the lobby goes first, while its parent window, the
// theme and the application object still exist.
struct LobbyViews : ::testing::Test
{
    LobbyViews() { window.addAndMakeVisible (lobby); }

    void setUp (int pageId, int w = 900, int h = 600)
    {
        // The size is set before the pages are made, so the first page is laid out in its final
        // area. The first argument of setupPages is a page id, not an index.
        lobby.setBounds (0, 0, w, h);
        lobby.setupPages (pageId, 0, nullptr);
    }

    juce::Rectangle<int> rowBounds (int row)
    {
        // The list gives a row's position relative to itself; getLocalArea moves it into lobby
        // coordinates, the ones used for the mouse and for snapshot pixels.
        auto& list = lobby.getSheetList();
        return lobby.getLocalArea (&list, list.getRowPosition (row, true));
    }

    TestApp app;
    ScopedTheme theme;
    TestWindow window{ 900, 600 };
    Lobby lobby;
};

//==============================================================================
TEST_F (LobbyViews, BackButtonListAndPageStandWhereTheLayoutPutsThem)
{
    setUp (3);
    auto& t = cmn::getDefaultTheme();
    const int H = t.fontHeightUnit;

    // The widest sheet name in the sheet font, two units around it and two scroll bars.
    const auto font = t.baseFont.withHeight (t.baseFont.getHeight() * 1.25f);
    // Example with a unit of 15, a scroll bar of 12 and a widest name of 100: 100 + 30 + 24 gives
    // a list width of 154.
    float widest = 0;
    for (auto name : { "Preferences", "Shortcut keys", "Help", "Quit" })
        widest = juce::jmax (widest, font.getStringWidthFloat (name) + 2.0f * (float)H);
    const int L = juce::roundToInt (2.0f * (float)t.getDefaultScrollbarWidth() + widest);

    EXPECT_EQ (lobby.getSheetListWidth(), L);
    ASSERT_NE (lobby.getBackButton(), nullptr);
    // A third of the spare width is left of the button, in whole numbers: a list of 154 puts it at
    // (154 - 60) / 3 = 31. The list starts at 90, which is 15 above the button, its 60 and 15
    // below, and so keeps 510 of the 600.
    EXPECT_EQ (lobby.getBackButton()->getBounds(), juce::Rectangle<int> ((L - 60) / 3, 15, 60, 60));
    EXPECT_EQ (lobby.getBackButton()->getTooltip(), "Back");
    EXPECT_EQ (lobby.getSheetList().getBounds(), juce::Rectangle<int> (0, 90, L, 510));
    EXPECT_EQ (lobby.getSheetList().getRowHeight(), juce::roundToInt (2.8 * H));

    ASSERT_NE (lobby.getCurrentPage(), nullptr);
    EXPECT_EQ (lobby.getCurrentPage()->getName(), "Shortcut keys");
    const int inset = juce::roundToInt (0.75 * t.letterWidthUnit);
    // The page starts a small inset to the right of the list and takes all the width that remains,
    // at the same height as the list.
    EXPECT_EQ (lobby.getCurrentPage()->getBounds(), juce::Rectangle<int> (L + inset, 90, 900 - L - inset, 510));
    EXPECT_EQ (lobby.getCurrentPage()->getParentComponent(), &lobby);
    EXPECT_EQ (lobby.getPage (0)->getParentComponent(), nullptr) << "only the current page is a child";

    // Narrower than the sheet list: the page gets no width, the list keeps its own.
    lobby.setSize (L - 20, 600);
    // What remains here is (L - 20) - L - inset, a negative number, so the width has to be held at
    // zero.
    EXPECT_EQ (lobby.getCurrentPage()->getWidth(), 0);
    EXPECT_EQ (lobby.getSheetList().getWidth(), L);

    // A long name widens the list for every page.
    Lobby wide ({ { 0, "A page with a very long name indeed" } });
    wide.setBounds (0, 0, 900, 600);
    wide.setupPages (0, 0, nullptr);
    EXPECT_GT (wide.getSheetListWidth(), L);
}

TEST_F (LobbyViews, SetupShowsThePageAskedForOrTheFirst)
{
    struct Case
    {
        int asked;
        juce::String shown;
    };

    // The page with id 0 stands second here: asking for 0 still finds it.
    for (auto c : { Case{ 0, "Preferences" }, Case{ 7, "Help" }, Case{ 42, "Help" }, Case{ 3, "Shortcut keys" } })
    {
        // A new lobby for each case, so no page chosen by an earlier case can affect the result.
        // Id 42 belongs to no page and falls back to "Help", the first one.
        Lobby l ({ { 7, "Help" }, { 0, "Preferences" }, { 3, "Shortcut keys" } });
        l.setBounds (0, 0, 900, 600);
        l.setupPages (c.asked, 0, nullptr);
        ASSERT_NE (l.getCurrentPage(), nullptr) << c.asked;
        EXPECT_EQ (l.getCurrentPage()->getName(), c.shown) << c.asked;
        // The three pages of the list and the added "Quit".
        EXPECT_EQ (l.getNumPages(), 4);
        EXPECT_EQ (l.getPage (3)->getName(), "Quit");
        EXPECT_EQ (l.getPage (3)->getPageId(), cmn::LobbyViewBase::quitPageId);
    }

    // selectPage later switches the page shown; an unknown id shows the first.
    setUp (5);
    lobby.selectPage (0, 0);
    EXPECT_EQ (lobby.getCurrentPage()->getPageId(), 0);
    lobby.selectPage (-99, 0);
    EXPECT_EQ (lobby.getCurrentPage()->getPageId(), 0);
    // Switching must take the old page out of the lobby; if it stayed a child, the count would
    // grow with each switch.
    EXPECT_EQ (lobby.getNumChildComponents(), 3) << "list, back button and one page";
}

TEST_F (LobbyViews, ASelectionOfNoRowKeepsThePage)
{
    setUp (5);
    // Calls the list's callback directly: -1 is what a list box reports when no row is selected,
    // and 17 lies past the four rows. Neither may be used as a page index.
    lobby.selectedRowsChanged (-1);
    lobby.selectedRowsChanged (17);
    EXPECT_EQ (lobby.getCurrentPage()->getPageId(), 5);
}

TEST_F (LobbyViews, BackButtonEscapeAndBackspaceGoBackButAreNeverConsumed)
{
    setUp (5);
    auto* back = lobby.getBackButton();
    PeerInput().click (*back);
    kz::test::pump (20);
    EXPECT_EQ (lobby.backs, 1);

    // Through the window's peer, as a key press from the keyboard travels.
    lobby.grabKeyboardFocus();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // A peer hands key presses to the focused component and then up through its parents, so the
    // focus must have arrived before any key is sent. Passing true also accepts focus in a child
    // of the lobby.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return lobby.hasKeyboardFocus (true); }, 2000));

    for (auto key : { juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::backspaceKey),
                      juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0) })
    {
        // Each key must run Back exactly once and still be reported as unhandled, so that others
        // can see it. Shift with Escape counts as well. After the click and these three keys the
        // count is 4.
        const int before = lobby.backs;
        EXPECT_FALSE (peer->handleKeyPress (key)) << key.getTextDescription();
        EXPECT_EQ (lobby.backs, before + 1) << key.getTextDescription();
    }

    EXPECT_FALSE (lobby.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (lobby.backs, 4) << "other keys are not Back";

    // In a text editor of a page the keys do nothing in the lobby.
    auto* page = dynamic_cast<EditorPage*> (lobby.getCurrentPage());
    // Page 5 is an EditorPage; the preferences page has no text editor to focus.
    ASSERT_NE (page, nullptr);
    page->editor.grabKeyboardFocus();
    // False asks for focus in the editor itself, not just somewhere inside it.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return page->editor.hasKeyboardFocus (false); }, 2000));

    for (auto code : { juce::KeyPress::escapeKey, juce::KeyPress::backspaceKey })
        EXPECT_FALSE (lobby.keyPressed (juce::KeyPress (code)));

    // Only the count matters on this path, as the editor may handle the key itself. The check
    // below also covers the two direct calls above.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (lobby.backs, 4);
}

TEST_F (LobbyViews, BackButtonDrawsInItsColourOrTheThemesText)
{
    const auto text = cmn::getDefaultTheme().textColour;
    // Fully transparent white gives the theme's text colour at alpha 0xCC, which is 204 of 255 or
    // 80 percent. The red one keeps its own colour, with its alpha of 0x80 unchanged.
    cmn::LobbyBackButton themed (juce::Colour (0x00FFFFFF));
    cmn::LobbyBackButton red (juce::Colour (0x80FF0000));
    ASSERT_TRUE (themed.hasImage());
    EXPECT_EQ (themed.getImageColour(), text.withAlpha ((juce::uint8)0xCC));
    EXPECT_EQ (red.getImageColour(), juce::Colour (0x80FF0000));

    // A theme change gives the themed arrow the new text colour.
    theme.switchTo (true);
    // The button has no parent here, so nothing passes the change on to it and it must be told
    // directly.
    themed.sendLookAndFeelChange();
    EXPECT_EQ (themed.getImageColour(), cmn::getDefaultTheme().textColour.withAlpha ((juce::uint8)0xCC));
    // Proves that the two themes differ in text colour; otherwise the check above would also pass
    // for a button that never updated.
    EXPECT_NE (cmn::getDefaultTheme().textColour, text);
}

TEST_F (LobbyViews, SwitchRowSplitsByItsRatioAndWritesThroughTheSetter)
{
    // Declared before the row, because its callbacks hold references to both variables.
    int gets = 0;
    std::vector<bool> written;
    cmn::LobbySwitchButton row (
        "Auto save changes",
        [&]
        {
            ++gets;
            return true;
        },
        [&] (bool on) { written.push_back (on); }, 0.6f);

    window.addAndMakeVisible (row);
    row.setBounds (0, 0, 500, 30);
    // The caption gets 0.6 of 500, which is 300, and the switch starts where it ends. The switch
    // does not fill the other 200, and its width goes through a rounding that takes halves to the
    // even number.
    EXPECT_EQ (row.getCaption().getBounds(), juce::Rectangle<int> (0, 0, 300, 30));
    EXPECT_EQ (row.getSwitch().getBounds(), juce::Rectangle<int> (300, 0, 52, 30)) << "52.5 rounds to even";
    EXPECT_EQ (row.getCaption().getText(), "Auto save changes");
    EXPECT_EQ (row.getSwitch().getTooltip(), "Auto save changes");
    EXPECT_TRUE (row.getSwitch().getToggleState());

    PeerInput input;
    input.click (row.getSwitch());
    input.click (row.getSwitch());
    // The getter starts the switch in the on state, so the first click writes false and the second
    // true.
    EXPECT_EQ (written, std::vector<bool> ({ false, true }));
    EXPECT_EQ (gets, 1) << "the getter is asked once";
}

TEST_F (LobbyViews, ARowUnderTheMouseIsHighlightedAndTheSelectedOneBanded)
{
    setUp (3);
    auto& t = cmn::getDefaultTheme();
    const auto selectedRow = rowBounds (1); // "Shortcut keys"
    const auto otherRow = rowBounds (2);

    PeerInput().move (lobby, selectedRow.getCentre());
    ASSERT_EQ (lobby.getSheetList().getRowUnderMouse(), 1);

    auto image = lobby.createComponentSnapshot (lobby.getLocalBounds());
    const int band = juce::roundToInt (0.6 * t.fontHeightUnit);
    // The accent is laid over the highlight at alpha 0xBF, about 75 percent. Blending can round
    // differently by a step, hence the tolerant comparison for the band and exact ones for the
    // plain fills.
    const auto accentOverHighlight = t.highlightColour.overlaidWith (t.accentColour.withAlpha ((juce::uint8)0xBF));
    // Two pixels below the row's top edge, clear of the name; the points 3 from the right edge
    // likewise avoid the band and the text.
    const int y = selectedRow.getY() + 2;

    EXPECT_TRUE (coloursNear (image.getPixelAt (band / 2, y), accentOverHighlight)) << "the band over the highlight";
    EXPECT_EQ (image.getPixelAt (selectedRow.getRight() - 3, y), t.highlightColour);
    EXPECT_EQ (image.getPixelAt (otherRow.getRight() - 3, otherRow.getY() + 2), t.panelColour);

    // Away from the list the highlight goes.
    PeerInput().move (lobby, { 600, 300 });
    // The point lies over the page, so no row is hovered. The selected row then loses its
    // highlight but keeps its band, now over the panel colour.
    EXPECT_EQ (lobby.getSheetList().getRowUnderMouse(), -1);
    image = lobby.createComponentSnapshot (lobby.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (selectedRow.getRight() - 3, y), t.panelColour);
    EXPECT_TRUE (coloursNear (image.getPixelAt (band / 2, y),
                              t.panelColour.overlaidWith (t.accentColour.withAlpha ((juce::uint8)0xBF))));
}

TEST_F (LobbyViews, AThemeChangeReachesPagesThatAreNotShown)
{
    setUp (0);
    // Index 1 is "Shortcut keys". It has no parent while page 0 is shown, so the usual walk from a
    // component to its children cannot reach it, and the lobby has to pass the change on.
    auto* hidden = dynamic_cast<EditorPage*> (lobby.getPage (1));
    ASSERT_NE (hidden, nullptr);
    ASSERT_EQ (hidden->getParentComponent(), nullptr);
    const int before = hidden->child.changes;

    theme.switchTo (true);
    window.sendLookAndFeelChange(); // as the application's theme switch tells its windows
    // At least one more call is enough; being told more than once for one change is allowed.
    EXPECT_GT (hidden->child.changes, before);
}

TEST_F (LobbyViews, SnapshotsInBothThemes)
{
    setUp (0);

    for (bool dark : { false, true })
    {
        theme.switchTo (dark);
        window.sendLookAndFeelChange();
        // Hovers "Help" while "Preferences" is selected, so that the picture shows both row
        // states.
        PeerInput().move (lobby, rowBounds (2).getCentre());
        kz::test::pump (30);
        auto file = kz::test::saveSnapshot (lobby, juce::String ("lobby-three-pages-") + (dark ? "dark" : "standard"));
        EXPECT_TRUE (file.existsAsFile());

        // The title of the page is painted above it, in the text colour.
        auto image = lobby.createComponentSnapshot (lobby.getLocalBounds());
        // This area lies right of the list and ends at y 70, above the page that starts at 90, so
        // nothing drawn by the page can count as the title.
        const auto title = juce::Rectangle<int> (lobby.getSheetListWidth() + 15, 20, 200, 50);
        bool titlePainted = false;
        // Looks for the first pixel that differs from one near the top right corner, taken as the
        // background. It shows that something is painted there, not which text.
        for (int x = title.getX(); x < title.getRight() && ! titlePainted; ++x)
            for (int yy = title.getY(); yy < title.getBottom() && ! titlePainted; ++yy)
                titlePainted = image.getPixelAt (x, yy) != image.getPixelAt (lobby.getWidth() - 2, 5);
        EXPECT_TRUE (titlePainted);
    }
}

//==============================================================================
// Inside the main window's client: "Quit" leaves the lobby, then quits once the switch is over.
struct QuitRecordingApp : TestApp
{
    // Records which view the client shows at the moment of the quit, since later the order of
    // switch and quit could no longer be told. It stays -1 without a client.
    void requestQuit() override
    {
        TestApp::requestQuit();
        viewKindAtQuit = client != nullptr ? client->getViewKind() : -1;
    }

    cmn::ClientWndBase* client = nullptr;
    int viewKindAtQuit = -1;
};

struct Client : cmn::ClientWndBase
{
    juce::String getLatestVersionUrl() override { return {}; }
    std::shared_ptr<cmn::LobbyViewBase> createLobbyView() override
    {
        auto l = std::make_shared<Lobby>();
        // Posted, so that backButtonClicked has returned before the switch can release the lobby
        // it belongs to. The client must outlive the posted call.
        l->onBack = [this] { juce::MessageManager::callAsync ([this] { showDocumentView(); }); };
        return l;
    }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>&) override
    {
        return nullptr;
    }
    void documentActivated (const std::shared_ptr<cmn::DocBase>&) override {}
    void viewActivated (const std::shared_ptr<cmn::ViewBase>&) override {}
};

TEST (LobbyExit, QuitLeavesTheLobbyThenQuitsAfterTheSwitch)
{
    QuitRecordingApp app;
    ScopedTheme theme;
    Client client;
    app.client = &client;
    client.initialise();
    TestWindow window (800, 500);
    client.setBounds (0, 0, 800, 500);
    window.addAndMakeVisible (client);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client.isShowing(); }, 10000));

    client.showInitialView();
    // Opens the lobby on the page with id 3. The switch takes time, so the test waits for its end
    // before it touches the lobby.
    client.showView (cmn::ClientWndBase::lobbyShown, nullptr, false, 3);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! client.isSwitchingViews(); }, 5000));
    // A plain pointer, good only while the client holds the lobby. After the quit getLobbyView is
    // null, so nothing below that point uses it.
    auto* lobby = dynamic_cast<Lobby*> (client.getLobbyView().get());
    ASSERT_NE (lobby, nullptr);
    auto* shown = lobby->getCurrentPage();

    lobby->getSheetList().selectRow (lobby->getNumPages() - 1);
    EXPECT_EQ (lobby->getCurrentPage(), shown) << "the page stays while the exit is posted";
    EXPECT_EQ (lobby->backs, 0) << "posted, not run inside the selection";

    ASSERT_TRUE (kz::test::waitUntil ([&] { return app.quitRequests == 1; }, 5000));
    EXPECT_EQ (app.viewKindAtQuit, cmn::ClientWndBase::welcomeShown) << "the quit waits for the switch";
    EXPECT_EQ (client.getLobbyView(), nullptr);
    // Leaves time for a second quit request to turn up, which must not happen.
    kz::test::pump (100);
    EXPECT_EQ (app.quitRequests, 1);
    // The window is destroyed before the client, which was declared earlier, so the two are
    // separated while both still exist.
    window.removeChildComponent (&client);
}

TEST (LobbyExit, WithoutAClientQuitOnlyLeavesAndAGoneLobbyDoesNothing)
{
    TestApp app;
    ScopedTheme theme;
    auto lobby = std::make_unique<Lobby>();
    lobby->setBounds (0, 0, 800, 500);
    lobby->setupPages (0, 0, nullptr);
    lobby->getSheetList().selectRow (lobby->getNumPages() - 1);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return lobby->backs == 1; }, 2000));
    EXPECT_EQ (app.quitRequests, 0);

    // A list box does not report a row that is already selected, so another row is chosen first to
    // make "Quit" a real change again.
    lobby->getSheetList().selectRow (0);
    lobby->getSheetList().selectRow (lobby->getNumPages() - 1);
    // Destroyed before the message loop runs, with the exit still waiting in the queue.
    lobby.reset();
    kz::test::pump (50); // the posted exit finds no lobby
    EXPECT_EQ (app.quitRequests, 0);
}
} // namespace
