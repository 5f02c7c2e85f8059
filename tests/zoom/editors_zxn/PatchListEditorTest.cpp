#include "zoom/editors/EditorsTestSupport.h"
#include "zoom/editors/FakeAppServices.h"
#include "zoom/editors/FakeEditorViewHost.h"
#include "zoom/zxn_live/ZxnLiveFixture.h"

#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/PeerInput.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimPresetListEditor.h"

#include <cstring>
#include <functional>
#include <future>

namespace
{
using namespace zxn_live_test;
using editors_test::FakeEditorViewHost;

struct ChangeCount : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct ImportCount : PlimFileManager::Listener
{
    void patchImported() override { ++count; }
    int count = 0;
};

/** The patch list of an emulated G3n (every cell loaded) in a window of its own, with a recording
    editor view whose patch list it is. */
class PatchList : public ZxnLiveFixture
{
protected:
    void SetUp() override { ZxnLiveFixture::SetUp(); }

    void TearDown() override
    {
        closeList();
        ZxnLiveFixture::TearDown();
    }

    void openList()
    {
        open();
        host = std::make_unique<FakeEditorViewHost> (device.get());
        list = std::make_unique<PlimPresetListEditor> (host.get(), manager.get(), device.get());
        host->list = list.get();
        list->createContent();
        list->addChangeListener (&changes);
        window = std::make_unique<kz::test::TestWindow> (340, 720);
        window->addAndMakeVisible (*list);
        list->setBounds (window->getLocalBounds());
        list->updateContent();
        list->selectRow (device->getCurrentCell(), false);
        kz::test::pump (50);
    }

    void closeList()
    {
        if (list != nullptr)
            list->removeChangeListener (&changes);
        list.reset();
        window.reset();
        host.reset();
    }

    /** The centre of a row in the list editor's coordinates (the row must be on screen). */
    juce::Point<int> rowCentre (int row)
    {
        auto& box = list->getListBox();
        const auto area = box.getRowPosition (row, true);
        return list->getLocalPoint (&box, area.getCentre());
    }

    /** Makes a cell current on the pedal and in the list, as the editor view does. */
    void makeCurrent (int cell)
    {
        clock->advance (1000); // clear of the pedal's quick-selection window
        device->selectCell (cell, false);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == cell; }, 5000));
        settle();
        list->selectRow (cell, false);
    }

    /** Types into the open rename editor and ends it with a key, without running the message loop in
        between (so that nothing else can take the focus away), then lets the result arrive. */
    void rename (const juce::String& typed, int keyCode)
    {
        auto* editor = list->getRenameEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret (typed);
        editor->keyPressed (juce::KeyPress (keyCode));
        kz::test::pump (100);
    }

    juce::String nameOf (int cell) { return device->getPresetName (cell); }

    editors_test::StandardTheme theme;
    editors_test::FakeAppServices services;
    std::unique_ptr<FakeEditorViewHost> host;
    std::unique_ptr<PlimPresetListEditor> list;
    std::unique_ptr<kz::test::TestWindow> window;
    kz::test::PeerInput input;
    ChangeCount changes;
};
} // namespace

TEST_F (PatchList, ListsEveryCellAsLabelAndNameAndShadesEveryOtherBank)
{
    openList();
    ASSERT_EQ (list->getNumRows(), 150);
    ASSERT_EQ (device->getCellsPerBank(), 3);
    EXPECT_EQ (list->getRowText (4), "[ " + device->getCellLabel (4) + " ]    " + nameOf (4));
    EXPECT_TRUE (list->getRowText (4).startsWith ("[ "));

    // Rows 0-2 (bank 0) carry the shade, rows 3-5 (bank 1) the plain list background, rows 6-8 the
    // shade again. Sampled at the right end of each row, clear of the text and the menu button.
    list->selectRow (-1, false);
    auto& box = list->getListBox();
    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    const auto background = cmn::getDefaultTheme().findColour (juce::ListBox::backgroundColourId, &box);
    const auto shaded =
        juce::Colour (background).overlaidWith (PlimPresetListEditor::PatchListBox::getBankShade (background, false));
    const int x = box.getViewport()->getViewWidth() - 40;
    for (int row = 0; row < 9; ++row)
    {
        const auto pixel = image.getPixelAt (x, box.getRowPosition (row, true).getCentreY());
        const bool shadedBank = (row / 3) % 2 == 0;
        EXPECT_EQ (pixel.toDisplayString (false), (shadedBank ? shaded : background).toDisplayString (false))
            << "row " << row;
    }
}

TEST_F (PatchList, SnapshotsOfTheListRenamingAndDropTargetInBothThemes)
{
    open();
    const auto patchFile = device->getFileManager()->writeCurrentPatchToTempFile();
    ASSERT_TRUE (juce::File (patchFile).existsAsFile());
    cmn::DarkGrayLookAndFeel dark;
    dark.applyColourScheme();

    for (auto* lookAndFeel :
         { static_cast<cmn::BaseLookAndFeel*> (&theme.theme), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        editors_test::DefaultTheme asDefault (*lookAndFeel);
        const juce::String suffix = lookAndFeel == &dark ? "dark" : "light";
        host = std::make_unique<FakeEditorViewHost> (device.get());
        list = std::make_unique<PlimPresetListEditor> (host.get(), manager.get(), device.get());
        host->list = list.get();
        list->createContent();
        window = std::make_unique<kz::test::TestWindow> (340, 720);
        window->addAndMakeVisible (*list);
        list->setBounds (window->getLocalBounds());
        list->updateContent();
        list->selectRow (4, false);
        kz::test::pump (100);
        kz::test::saveSnapshot (*list, "patch_list_g3n_" + suffix);

        list->fileDragMove ({ patchFile }, rowCentre (7).x, rowCentre (7).y);
        EXPECT_EQ (list->getDropRow(), 7);
        kz::test::saveSnapshot (*list, "patch_list_drop_target_" + suffix);
        list->fileDragExit ({ patchFile });
        EXPECT_EQ (list->getDropRow(), -1);

        list->startRename (2);
        ASSERT_NE (list->getRenameEditor(), nullptr);
        list->getRenameEditor()->setText ("Renamed", false);
        kz::test::saveSnapshot (*list, "patch_list_renaming_" + suffix);
        list->getRenameEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        kz::test::pump (50);
        closeList();
    }
    juce::File (patchFile).deleteFile();
}

TEST_F (PatchList, DraggingRowFiveOntoRowTwoMovesThePatchOnThePedal)
{
    openList();
    makeCurrent (5);
    std::vector<Bytes> before;
    for (int cell = 0; cell < 7; ++cell)
        before.push_back (pedalImage (cell));
    ASSERT_NE (before[5], before[2]);
    const auto runs = runner->runs.size();

    input.press (*list, rowCentre (5));
    for (int i = 1; i <= 8; ++i)
        input.drag (*list, rowCentre (5) + (rowCentre (2) - rowCentre (5)) * i / 8);
    EXPECT_EQ (list->getDropRow(), 2);
    EXPECT_EQ (list->getDragSourceRow(), 5);
    input.release (*list, rowCentre (2));
    EXPECT_EQ (list->getDropRow(), -1);
    EXPECT_EQ (list->getDragSourceRow(), -1);
    EXPECT_EQ (host->moveQuestions, 0) << "nothing is asked while the drag is still on the screen";

    ASSERT_TRUE (kz::test::waitUntil ([this] { return host->moveQuestions > 0; }, 30000));
    EXPECT_FALSE (list->isDragAndDropActive());
    EXPECT_EQ (host->moveQuestions, 1) << "the view is asked before the current patch moves";
    ASSERT_EQ (runner->runs.size(), runs + 1) << "the move starts";
    ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    settle();

    // The patch of cell 5 now sits in cell 2; cells 2 to 4 moved down by one; the others kept theirs.
    EXPECT_EQ (pedalImage (2), before[5]);
    EXPECT_EQ (pedalImage (3), before[2]);
    EXPECT_EQ (pedalImage (4), before[3]);
    EXPECT_EQ (pedalImage (5), before[4]);
    EXPECT_EQ (pedalImage (1), before[1]);
    EXPECT_EQ (pedalImage (6), before[6]);
    EXPECT_TRUE (juce::File (list->getDragFile()).existsAsFile()) << "the patch was offered as a file";
}

TEST_F (PatchList, ADroppedRowWaitsUntilTheViewShowsItsPatchAndAnotherChoiceCallsItOff)
{
    openList();
    makeCurrent (5);
    const auto runs = runner->runs.size();
    const auto dragFiveOntoTwo = [this]
    {
        input.press (*list, rowCentre (5));
        for (int i = 1; i <= 8; ++i)
            input.drag (*list, rowCentre (5) + (rowCentre (2) - rowCentre (5)) * i / 8);
        input.release (*list, rowCentre (2));
    };

    // The view has not shown the dragged patch yet: nothing is asked, nothing moves, until it does.
    host->shownCell = 1;
    dragFiveOntoTwo();
    kz::test::pump (600);
    EXPECT_EQ (host->moveQuestions, 0);
    EXPECT_EQ (runner->runs.size(), runs);

    host->shownCell = FakeEditorViewHost::followTheDevice;
    ASSERT_TRUE (kz::test::waitUntil ([&] { return runner->runs.size() == runs + 1; }, 30000));
    EXPECT_EQ (host->moveQuestions, 1);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    settle();

    // Another row chosen while the dropped one waits: that drop is off.
    makeCurrent (5);
    host->shownCell = 1;
    dragFiveOntoTwo();
    kz::test::pump (100);
    input.click (*list, rowCentre (7));
    host->shownCell = FakeEditorViewHost::followTheDevice;
    kz::test::pump (600);
    EXPECT_EQ (host->moveQuestions, 1);
    EXPECT_EQ (runner->runs.size(), runs + 1);
    EXPECT_EQ (services.splashes, juce::StringArray ("The patch was not moved: another patch was selected."))
        << "the user is told that the drop came to nothing";
}

TEST_F (PatchList, ADroppedRowWhosePatchThePedalNeverReachesMovesNothing)
{
    openList();
    makeCurrent (5);
    const auto runs = runner->runs.size();

    // The pedal stays on another patch (a selection refused or overtaken) past the wait.
    host->shownCell = 1;
    input.press (*list, rowCentre (5));
    for (int i = 1; i <= 8; ++i)
        input.drag (*list, rowCentre (5) + (rowCentre (2) - rowCentre (5)) * i / 8);
    input.release (*list, rowCentre (2));
    kz::test::pump (PlimPresetListEditor::moveWaitLimitMs + 500);

    // Back on it later, by the player's own hand: the old drop does not come back to life.
    host->shownCell = FakeEditorViewHost::followTheDevice;
    kz::test::pump (300);
    EXPECT_EQ (host->moveQuestions, 0);
    EXPECT_EQ (runner->runs.size(), runs);
    EXPECT_EQ (device->getCurrentCell(), 5);
    EXPECT_EQ (services.splashes,
               juce::StringArray ("The patch was not moved: the pedal did not switch to patch 006 in time."));
}

// A row's name editor is modal only so that a click elsewhere ends it: left open with a name typed in it, it holds
// a dropped row's move (and a dropped file's import) no longer than the wait for the pedal, which is given up and
// told as without it, saying what held the move when the pedal did get there. The name editor stays open, and its
// name goes onto the patch it was typed over.
TEST_F (PatchList, ANameEditorLeftOpenHoldsAWaitingDropNoLongerThanItsWait)
{
    struct Case
    {
        const char* what;
        bool fileDropped;
        bool viewGetsThere;
        const char* typed;
        juce::String told;
    };

    openList();
    const Case cases[] = {
        { "a row dropped, the pedal never there", false, false, "Held One",
          "The patch was not moved: the pedal did not switch to patch " + device->getCellLabel (5) + " in time." },
        { "a file dropped, the pedal never there", true, false, "Held Two",
          "The patch file was not imported: the pedal did not switch to patch " + device->getCellLabel (2) +
              " in time." },
        { "a row dropped, the pedal there under the editor", false, true, "Held Three",
          "The patch was not moved: a patch name was being edited." },
    };
    const auto patchFile = device->getFileManager()->writeCurrentPatchToTempFile();
    ASSERT_TRUE (juce::File (patchFile).existsAsFile());
    ImportCount imports;
    device->getFileManager()->addListener (&imports);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host->shownCell = FakeEditorViewHost::followTheDevice;
        makeCurrent (5);
        services.splashes.clear();
        const auto runs = runner->runs.size();
        const auto questions = host->moveQuestions;
        ASSERT_NE (nameOf (3), c.typed);

        if (c.fileDropped)
        {
            host->shownCell = 5;
            list->filesDropped ({ patchFile }, rowCentre (2).x, rowCentre (2).y);
            ASSERT_EQ (host->pendingCell, 2);
        }
        else
        {
            host->shownCell = 1;
            input.press (*list, rowCentre (5));
            for (int i = 1; i <= 8; ++i)
                input.drag (*list, rowCentre (5) + (rowCentre (2) - rowCentre (5)) * i / 8);
            input.release (*list, rowCentre (2));
            ASSERT_TRUE (list->isMoveWaiting());
        }

        list->startRename (3);
        auto* editor = list->getRenameEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret (c.typed);
        if (c.viewGetsThere)
            host->shownCell = FakeEditorViewHost::followTheDevice;

        kz::test::pump (PlimPresetListEditor::moveWaitLimitMs - 1000);
        EXPECT_TRUE (c.fileDropped ? host->pendingCell == 2 : list->isMoveWaiting()) << "given up too early";
        EXPECT_TRUE (services.splashes.isEmpty());
        kz::test::pump (1500);

        EXPECT_FALSE (list->isMoveWaiting());
        EXPECT_EQ (host->pendingCell, -1);
        EXPECT_EQ (services.splashes.joinIntoString (" | "), c.told);
        EXPECT_EQ (host->moveQuestions, questions);
        EXPECT_EQ (runner->runs.size(), runs) << "nothing moved";
        EXPECT_EQ (imports.count, 0);
        ASSERT_EQ (list->getRenameEditor(), editor) << "the name editor is left to the user";

        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        kz::test::pump (100);
        settle();
        EXPECT_EQ (nameOf (3), juce::String (c.typed));
        EXPECT_EQ (deviceImage (3), pedalImage (3));
    }

    device->getFileManager()->removeListener (&imports);
    juce::File (patchFile).deleteFile();
}

TEST_F (PatchList, APenDragOverTheRowsMovesNoPatch)
{
    openList();
    makeCurrent (5);
    EXPECT_FALSE (list->getListBox().allowTouchDrag);
    const auto before = pedalImage (2);
    const auto runs = runner->runs.size();

    kz::test::PeerInput pen (juce::MouseInputSource::InputSourceType::pen);
    pen.press (*list, rowCentre (5));
    for (int i = 1; i <= 8; ++i)
        pen.drag (*list, rowCentre (5) + (rowCentre (2) - rowCentre (5)) * i / 8);
    EXPECT_EQ (list->getDragSourceRow(), -1) << "no drag started";
    pen.release (*list, rowCentre (2));
    settle();

    EXPECT_EQ (runner->runs.size(), runs);
    EXPECT_EQ (pedalImage (2), before);
}

TEST_F (PatchList, DroppingTheSelectedRowOnItselfMovesNothing)
{
    openList();
    makeCurrent (5);
    const auto runs = runner->runs.size();

    // Out to row 7 (a drop target) and back onto row 5 before letting go.
    input.press (*list, rowCentre (5));
    for (int i = 1; i <= 4; ++i)
        input.drag (*list, rowCentre (5) + (rowCentre (7) - rowCentre (5)) * i / 4);
    EXPECT_EQ (list->getDropRow(), 7);
    EXPECT_EQ (list->getDragSourceRow(), 5);
    for (int i = 1; i <= 4; ++i)
        input.drag (*list, rowCentre (7) + (rowCentre (5) - rowCentre (7)) * i / 4);
    EXPECT_EQ (list->getDropRow(), 5);
    input.release (*list, rowCentre (5));
    settle();

    EXPECT_EQ (runner->runs.size(), runs);
    EXPECT_EQ (host->moveQuestions, 0) << "nothing to ask about";
    EXPECT_EQ (device->getCurrentCell(), 5);
    EXPECT_EQ (list->getDragSourceRow(), -1);
}

TEST_F (PatchList, ARowDragThatEndsOffTheListLeavesNoDragAndAPatchFileDroppedLaterIsImported)
{
    struct Case
    {
        const char* what;
        /** Where the row is let go, in the list editor's coordinates. */
        std::function<juce::Point<int>()> letGo;
        /** The row the patch file is dropped on afterwards. */
        int fileRow;
        /** Whether the file comes only once the drag has wound down (its picture gone), or at once. */
        bool afterTheDragIsGone = true;
    };
    const Case cases[] = {
        { "let go over another part of the window, file on another row",
          [this] { return juce::Point<int> (list->getRight() + 150, rowCentre (7).y); }, 3 },
        { "let go outside the window, file on the shown row",
          [this] { return juce::Point<int> (window->getWidth() + 200, rowCentre (7).y); }, 0 },
        { "let go over another part of the window, file on another row before the drag's picture is gone",
          [this] { return juce::Point<int> (list->getRight() + 150, rowCentre (7).y); }, 3, false },
    };

    openList();
    // The list fills the left half of the window; the right half stands for the effects editor.
    window->setSize (680, 720);
    list->setBounds (0, 0, 340, 720);
    juce::Component elsewhere;
    window->addAndMakeVisible (elsewhere);
    elsewhere.setBounds (340, 0, 340, 720);
    ImportCount imports;
    device->getFileManager()->addListener (&imports);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeCurrent (0);
        kz::test::TempFolder folder;
        const auto patchFile = folder.get().getChildFile ("dropped.zg3n");
        ASSERT_TRUE (juce::File (device->getFileManager()->writePatchToTempFile (4)).moveFileTo (patchFile));
        std::vector<Bytes> before;
        for (int cell = 0; cell < 9; ++cell)
            before.push_back (pedalImage (cell));
        const auto runs = runner->runs.size();
        const auto importsBefore = imports.count;
        host->pendingImportCalls = 0;

        const auto start = rowCentre (7), end = c.letGo();
        input.press (*list, start);
        for (int i = 1; i <= 8; ++i)
            input.drag (*list, start + (end - start) * i / 8);
        ASSERT_EQ (list->getDragSourceRow(), 7) << "the row is being dragged";
        input.release (*list, end);
        if (c.afterTheDragIsGone)
        {
            ASSERT_TRUE (kz::test::waitUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
            EXPECT_EQ (list->getDragSourceRow(), -1) << "the ended drag leaves nothing behind";
            EXPECT_EQ (list->getDropRow(), -1);
        }
        makeCurrent (0); // the press on row 7 took the pedal there

        // A patch file from another program, dropped on a row through the window as the desktop delivers it.
        auto* peer = list->getPeer();
        ASSERT_NE (peer, nullptr);
        juce::ComponentPeer::DragInfo drop;
        drop.files.add (patchFile.getFullPathName());
        drop.position = peer->getComponent().getLocalPoint (list.get(), rowCentre (c.fileRow));
        peer->handleDragMove (drop);
        peer->handleDragDrop (drop);
        settle();
        kz::test::pump (600);

        if (c.fileRow == 0)
        {
            EXPECT_EQ (imports.count, importsBefore + 1) << "the shown row takes the file at once";
        }
        else
        {
            EXPECT_EQ (host->pendingImportCalls, 1) << "the view imports it once it is on that row";
            EXPECT_EQ (host->pendingPath, patchFile.getFullPathName());
            EXPECT_EQ (host->pendingCell, c.fileRow);
            EXPECT_EQ (list->getSelectedRow(), c.fileRow);
        }

        EXPECT_EQ (host->moveQuestions, 0) << "no patch is moved";
        EXPECT_EQ (runner->runs.size(), runs);
        EXPECT_FALSE (list->isMoveWaiting());
        for (int cell = 0; cell < 9; ++cell)
            EXPECT_EQ (pedalImage (cell), before[(size_t)cell]) << "cell " << cell;
    }

    device->getFileManager()->removeListener (&imports);
}

TEST_F (PatchList, APatchFileDroppedWhileARowLetGoElsewhereIsStillWindingUpIsImportedNotMoved)
{
    // A row let go off the list keeps its drag until its picture has gone back, a moment later; a patch file
    // dropped on another row in that moment is still an import of that file, and no row is moved.
    openList();
    window->setSize (680, 720);
    list->setBounds (0, 0, 340, 720);
    juce::Component elsewhere;
    window->addAndMakeVisible (elsewhere);
    elsewhere.setBounds (340, 0, 340, 720);
    makeCurrent (0);

    kz::test::TempFolder folder;
    const auto patchFile = folder.get().getChildFile ("dropped.zg3n");
    ASSERT_TRUE (juce::File (device->getFileManager()->writePatchToTempFile (4)).moveFileTo (patchFile));
    std::vector<Bytes> before;
    for (int cell = 0; cell < 9; ++cell)
        before.push_back (pedalImage (cell));
    const auto runs = runner->runs.size();

    const auto start = rowCentre (7), end = juce::Point<int> (list->getRight() + 150, rowCentre (7).y);
    input.press (*list, start);
    for (int i = 1; i <= 8; ++i)
        input.drag (*list, start + (end - start) * i / 8);
    input.release (*list, end);
    ASSERT_TRUE (list->isDragAndDropActive()) << "the drop must come while the drag is still winding up";
    ASSERT_EQ (list->getDragSourceRow(), 7);

    // At once, before the message loop runs again.
    list->filesDropped ({ patchFile.getFullPathName() }, rowCentre (3).x, rowCentre (3).y);

    EXPECT_FALSE (list->isMoveWaiting()) << "no row waits to be moved";
    EXPECT_EQ (list->getDragSourceRow(), -1);
    EXPECT_EQ (host->pendingImportCalls, 1) << "the file waits for the view to be on row 3";
    EXPECT_EQ (host->pendingPath, patchFile.getFullPathName());
    EXPECT_EQ (host->pendingCell, 3);

    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! list->isDragAndDropActive(); }, 5000));
    settle();
    kz::test::pump (600);
    EXPECT_EQ (host->moveQuestions, 0);
    EXPECT_EQ (runner->runs.size(), runs) << "nothing is sent to move patches";
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ (pedalImage (cell), before[(size_t)cell]) << "cell " << cell;
}

TEST_F (PatchList, RenamingInPlace)
{
    openList();
    makeCurrent (1);
    const auto original3 = nameOf (3), original1 = nameOf (1);
    ASSERT_FALSE (original3.isEmpty());

    struct Case
    {
        const char* what;
        int row;
        const char* typed; // UTF-8
        int key;
        juce::String expectedName; // of the row afterwards; empty: unchanged
    };
    const Case cases[] = {
        { "Return renames another cell in place", 3, "Crunch 2", juce::KeyPress::returnKey, "Crunch 2" },
        { "the name keeps the pedal's length", 3, "Twelve Chars", juce::KeyPress::returnKey, "Twelve Cha" },
        { "characters the pedal lacks are dropped", 3, "Gr\xc3\xbcn*?Ok", juce::KeyPress::returnKey, "GrnOk" },
        { "Escape changes nothing", 3, "Escaped", juce::KeyPress::escapeKey, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = nameOf (c.row);
        const auto pedalBefore = pedalImage (c.row);
        const auto shownBefore = pedalImage (1);
        const auto editBufferBefore = bytesOf (pedal->getEditBuffer());
        const auto pointer = rowCentre (c.row);
        input.click (*list, pointer);
        input.click (*list, pointer); // a double click opens the name editor over the row
        ASSERT_NE (list->getRenameEditor(), nullptr);
        EXPECT_EQ (list->getRenameEditor()->getText(), before);
        rename (juce::String::fromUTF8 (c.typed), c.key);
        EXPECT_EQ (list->getRenameEditor(), nullptr);
        EXPECT_EQ (nameOf (c.row), c.expectedName.isEmpty() ? before : c.expectedName);
        EXPECT_TRUE (host->currentCellRenames.isEmpty()) << "another cell does not go through the name editor";

        // The pedal holds the renamed patch in the same cell, and still shows the patch it showed.
        settle();
        if (c.expectedName.isEmpty())
            EXPECT_EQ (pedalImage (c.row), pedalBefore);
        else
            EXPECT_EQ (pedalImage (c.row), deviceImage (c.row));
        EXPECT_EQ (pedal->getCurrentCell(), 1);
        EXPECT_EQ (device->getCurrentCell(), 1);
        EXPECT_EQ (pedalImage (1), shownBefore);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), editBufferBefore);
        makeCurrent (1);
    }

    // The same name again writes nothing.
    list->startRename (3);
    const auto before = nameOf (3);
    rename (before, juce::KeyPress::returnKey);
    EXPECT_EQ (nameOf (3), before);

    // The shown patch is renamed through the editor view's name editor (the normal edit road), not
    // behind its back.
    host->hasNameEditor = true;
    list->startRename (1);
    rename ("Shown One", juce::KeyPress::returnKey);
    EXPECT_EQ (host->currentCellRenames, juce::StringArray ("Shown One"));
    EXPECT_EQ (nameOf (1), original1);

    // Without a name editor the view leaves the current cell to the list, which renames it in place.
    host->hasNameEditor = false;
    list->startRename (1);
    rename ("Shown Two", juce::KeyPress::returnKey);
    EXPECT_EQ (nameOf (1), "Shown Two");
}

TEST_F (PatchList, ARenameThePedalRefusesLeavesTheListAndTheProgramAsThePedalHoldsThem)
{
    openList();
    makeCurrent (1);
    const auto name = nameOf (3);
    const auto stored = pedalImage (3);
    ASSERT_EQ (deviceImage (3), stored);
    ASSERT_NE (name, "Refused");
    actions->failStoreAt (3);
    const auto messagesBefore = services.messages.size();

    const auto pointer = rowCentre (3);
    input.click (*list, pointer);
    input.click (*list, pointer);
    rename ("Refused", juce::KeyPress::returnKey);
    settle();

    ASSERT_EQ (services.messages.size(), messagesBefore + 1);
    EXPECT_EQ (services.messages[messagesBefore], "Device response error: Flash Write Error Defect")
        << "the user is told that the pedal refused";
    EXPECT_EQ (pedalImage (3), stored);
    EXPECT_EQ (nameOf (3), name) << "the list shows the name the pedal still holds";
    EXPECT_EQ (deviceImage (3), stored) << "the program's copy is the pedal's";
    EXPECT_EQ (list->getRowText (3), "[ 004 ]    " + name);

    // Once the pedal takes stores again, the same rename goes through.
    actions->failStoreAt (-1);
    makeCurrent (1);
    input.click (*list, pointer);
    input.click (*list, pointer);
    rename ("Refused", juce::KeyPress::returnKey);
    settle();
    EXPECT_EQ (nameOf (3), "Refused");
    EXPECT_EQ (pedalImage (3), deviceImage (3));
    EXPECT_NE (pedalImage (3), stored);
}

TEST_F (PatchList, ARowRenamedWhileAMoveRewritesTheCellsIsNotRenamedAndTheUserIsTold)
{
    openList();
    makeCurrent (5);
    std::vector<Bytes> before;
    for (int cell = 0; cell < 7; ++cell)
        before.push_back (pedalImage (cell));
    const auto movedName = nameOf (5);
    ASSERT_NE (movedName, "Midway");

    // The move stops after its first store (the dragged patch written at the target, not yet taken from its
    // old place) until the rename has been typed.
    std::promise<void> resume;
    const auto resumed = resume.get_future().share();
    std::atomic<int> stores{ 0 };
    runner->progressHook = [&stores, resumed] (HeadlessProgressRunner::Run&)
    {
        if (++stores == 1)
            resumed.wait_for (std::chrono::seconds (10));
    };

    input.press (*list, rowCentre (5));
    for (int i = 1; i <= 8; ++i)
        input.drag (*list, rowCentre (5) + (rowCentre (2) - rowCentre (5)) * i / 8);
    input.release (*list, rowCentre (2));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return stores.load() == 1; }, 30000)) << "the move has begun";

    list->startRename (5);
    rename ("Midway", juce::KeyPress::returnKey);
    resume.set_value();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    runner->progressHook = nullptr;
    settle();

    // The move went through as asked, the program's copies are what the pedal holds, and the name typed in the
    // middle of it went nowhere, which the user is told.
    EXPECT_EQ (pedalImage (2), before[5]);
    EXPECT_EQ (pedalImage (3), before[2]);
    EXPECT_EQ (pedalImage (5), before[4]);
    for (int cell = 0; cell < 7; ++cell)
        EXPECT_EQ (deviceImage (cell), pedalImage (cell)) << "cell " << cell;
    EXPECT_EQ (nameOf (2), movedName);
    EXPECT_TRUE (services.splashes.contains ("The patch was not renamed: a patch was being moved."));
}

TEST_F (PatchList, ARenameThatArrivesAfterTheEditorViewIsGoneDoesNothing)
{
    openList();
    makeCurrent (0);
    const auto before = nameOf (3);
    list->startRename (3);
    auto* editor = list->getRenameEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret ("Too Late");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The view goes after the name editor has closed but before the posted rename runs (the modal
    // state ends from a message posted before this one, the rename is posted after it).
    juce::MessageManager::callAsync ([this] { host.reset(); });
    kz::test::pump (100);
    ASSERT_EQ (host, nullptr);
    EXPECT_EQ (nameOf (3), before);
}

TEST_F (PatchList, APatchFileDroppedOnARowThePedalNeverReachesImportsNothing)
{
    openList();
    makeCurrent (5);
    const auto patchFile = device->getFileManager()->writeCurrentPatchToTempFile();
    ASSERT_TRUE (juce::File (patchFile).existsAsFile());
    ImportCount imports;
    device->getFileManager()->addListener (&imports);

    // The view stays on the shown patch (the pedal missed or refused the selection) past the wait.
    host->shownCell = 5;
    list->filesDropped ({ patchFile }, rowCentre (2).x, rowCentre (2).y);
    ASSERT_EQ (host->pendingCell, 2);
    kz::test::pump (PlimPresetListEditor::moveWaitLimitMs - 1000);
    EXPECT_EQ (host->pendingCell, 2) << "given up before the wait was over";
    EXPECT_TRUE (services.splashes.isEmpty());
    kz::test::pump (1500);

    EXPECT_EQ (host->pendingCell, -1) << "the import still waits";
    EXPECT_TRUE (host->pendingPath.isEmpty());
    EXPECT_EQ (services.splashes,
               juce::StringArray ("The patch file was not imported: the pedal did not switch to patch " +
                                  device->getCellLabel (2) + " in time."));

    // On that row later: the old drop does not come back to life.
    host->shownCell = FakeEditorViewHost::followTheDevice;
    makeCurrent (2);
    kz::test::pump (300);
    EXPECT_EQ (imports.count, 0);
    EXPECT_EQ (services.splashes.size(), 1);

    device->getFileManager()->removeListener (&imports);
    juce::File (patchFile).deleteFile();
}

TEST_F (PatchList, APatchFileDroppedOnTheCurrentRowImportsItAndOnAnotherRowWaitsForThatCell)
{
    openList();
    makeCurrent (0);
    kz::test::TempFolder folder;
    const auto patchFile = device->getFileManager()->writeCurrentPatchToTempFile();
    ASSERT_TRUE (juce::File (patchFile).existsAsFile());
    const auto notAPatch = folder.get().getChildFile ("notes.zg3n");
    ASSERT_TRUE (notAPatch.replaceWithText ("not a patch"));
    ImportCount imports;
    device->getFileManager()->addListener (&imports);

    // A file that is not a patch of this pedal: no highlight, nothing imported or pending.
    EXPECT_FALSE (list->isInterestedInFileDrag ({ notAPatch.getFullPathName() }));
    list->fileDragMove ({ notAPatch.getFullPathName() }, rowCentre (2).x, rowCentre (2).y);
    EXPECT_EQ (list->getDropRow(), -1);
    list->filesDropped ({ notAPatch.getFullPathName() }, rowCentre (2).x, rowCentre (2).y);
    settle();
    EXPECT_EQ (imports.count, 0);
    EXPECT_EQ (host->pendingImportCalls, 0);

    // On the current row: imported at once.
    list->fileDragMove ({ patchFile }, rowCentre (0).x, rowCentre (0).y);
    EXPECT_EQ (list->getDropRow(), 0);
    list->filesDropped ({ patchFile }, rowCentre (0).x, rowCentre (0).y);
    settle();
    EXPECT_EQ (list->getDropRow(), -1);
    EXPECT_EQ (imports.count, 1);
    EXPECT_EQ (host->pendingImportCalls, 0);

    // On another row: the view keeps it for that cell, and the row is selected with a change message.
    changes.count = 0;
    list->filesDropped ({ patchFile }, rowCentre (4).x, rowCentre (4).y);
    settle();
    EXPECT_EQ (imports.count, 1);
    EXPECT_EQ (host->pendingPath, patchFile);
    EXPECT_EQ (host->pendingCell, 4);
    EXPECT_EQ (list->getSelectedRow(), 4);
    EXPECT_EQ (changes.count, 1);

    device->getFileManager()->removeListener (&imports);
    juce::File (patchFile).deleteFile();
}

TEST_F (PatchList, TheDragOffersThePatchFileOnlyWhenItCouldBeWritten)
{
    openList();
    makeCurrent (0);
    juce::DragAndDropTarget::SourceDetails details ({}, &list->getListBox(), {});

    {
        // The temporary folder cannot be written: the drag stays inside the program.
        kz::test::ScopedEnvironment missingTemp ("TMPDIR", juce::String ("/nonexistent/kz-temp"));
        list->dragOperationStarted (details);
        EXPECT_TRUE (list->getDragFile().isEmpty());
        juce::StringArray files;
        bool canMove = false;
        EXPECT_FALSE (list->shouldDropFilesWhenDraggedExternally (details, files, canMove));
        EXPECT_TRUE (files.isEmpty());
        EXPECT_FALSE (services.messages.isEmpty()) << "the failure is shown";
    }

    list->dragOperationStarted (details);
    const auto written = list->getDragFile();
    ASSERT_TRUE (juce::File (written).existsAsFile());
    EXPECT_TRUE (device->getFileManager()->isPatchFile (written));
    juce::StringArray files;
    bool canMove = false;
    EXPECT_TRUE (list->shouldDropFilesWhenDraggedExternally (details, files, canMove));
    EXPECT_EQ (files, juce::StringArray (written));
    EXPECT_TRUE (canMove);

    closeList();
    EXPECT_FALSE (juce::File (written).exists()) << "the list removes its drag file";
}

TEST_F (PatchList, TheDragOffersTheDraggedRowsPatchWhileThePedalIsStillOnAnother)
{
    openList();
    makeCurrent (0);
    ASSERT_NE (nameOf (3), nameOf (0));

    // A press on row 3 turned into a drag before the pedal followed the click: its patch goes out.
    juce::DragAndDropTarget::SourceDetails details ("3", &list->getListBox(), {});
    list->dragOperationStarted (details);
    const auto written = list->getDragFile();
    ASSERT_TRUE (juce::File (written).existsAsFile());

    PlimFileManager::Presets presets;
    ASSERT_EQ (device->getFileManager()->readPatchFileFromURL (cmn::FileURL (written), presets, false), "");
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0]->getName().trim(), nameOf (3).trim());
    ASSERT_NE (presets[0]->getRawData(), nullptr);
    const auto& stored = device->getCellData (3);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (presets[0]->getRawData()->getSize(), stored->getSize());
    EXPECT_EQ (std::memcmp (presets[0]->getRawData()->getData(), stored->getData(), (size_t)stored->getSize()), 0)
        << "the file holds the dragged patch as stored";
    EXPECT_EQ (device->getCurrentCell(), 0);

    closeList();
}

TEST_F (PatchList, ToolbarStatesFollowTheSelectionAndTheClipboard)
{
    openList();
    struct Case
    {
        int row;
        bool clipboard;
        bool rowButtons, paste;
    };
    for (const auto& c : { Case{ -1, true, false, false }, Case{ 0, false, true, false }, Case{ 0, true, true, true },
                           Case{ 149, true, true, true }, Case{ 150, true, false, false } })
    {
        SCOPED_TRACE (c.row);
        host->clipboard = c.clipboard;
        list->updateButtons (c.row);
        EXPECT_TRUE (list->getImportButton()->isEnabled());
        EXPECT_TRUE (list->getExportButton()->isEnabled());
        for (auto* b : { list->getShareButton(), list->getCutButton(), list->getCopyButton(), list->getClearButton() })
            EXPECT_EQ (b->isEnabled(), c.rowButtons);
        EXPECT_EQ (list->getPasteButton()->isEnabled(), c.paste);
    }

    // A click on a row keeps Paste off while no patch was copied.
    host->clipboard = false;
    input.click (*list, rowCentre (6));
    EXPECT_FALSE (list->getPasteButton()->isEnabled());
    EXPECT_TRUE (list->getCopyButton()->isEnabled());
}

TEST_F (PatchList, ToolbarButtonsPostTheirCommandsAndDeleteIsLeftToTheApplication)
{
    openList();
    host->clipboard = true;
    list->updateButtons (0);
    const std::pair<juce::Button*, int> buttons[] = {
        { list->getImportButton(), 10015 }, { list->getExportButton(), 10016 }, { list->getShareButton(), 10017 },
        { list->getCutButton(), 10019 },    { list->getCopyButton(), 10020 },   { list->getPasteButton(), 10021 },
        { list->getClearButton(), 10022 }
    };
    for (const auto& [button, command] : buttons)
    {
        services.commands.clear();
        input.click (*button);
        EXPECT_EQ (services.commands, juce::Array<int> (command)) << button->getTooltip();
    }

    auto& box = list->getListBox();
    EXPECT_FALSE (box.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
}

TEST_F (PatchList, SelectingRows)
{
    openList();
    makeCurrent (0);
    changes.count = 0;

    // From the editor view, without notification: the row follows, scrolled so that three rows below
    // it are on screen too.
    list->selectRow (120, false);
    kz::test::pump (50);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (list->getSelectedRow(), 120);
    EXPECT_EQ (list->getListBox().getSelectedRow(), 120);
    const auto visible = list->getListBox().getViewport()->getViewArea();
    const int r = list->getRowHeight();
    EXPECT_GE (visible.getBottom(), 124 * r);

    // With notification: the view hears about it.
    list->selectRow (40, true);
    kz::test::pump (50);
    EXPECT_EQ (changes.count, 1);

    // A row beyond the list deselects everything but is still recorded.
    list->selectRow (150, false);
    EXPECT_EQ (list->getListBox().getNumSelectedRows(), 0);
    EXPECT_EQ (list->getSelectedRow(), 150);

    // A click by the user selects and tells the view.
    list->selectRow (0, false);
    changes.count = 0;
    input.click (*list, rowCentre (2));
    kz::test::pump (50);
    EXPECT_EQ (list->getSelectedRow(), 2);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (PatchList, ARightClickOnARowOrTheMenuButtonOpensThePatchMenu)
{
    openList();
    auto* peer = list->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint (list.get(), rowCentre (2)).toFloat();
    juce::Desktop::setMousePosition (peer->getComponent().localPointToGlobal (at.toInt()));
    const auto t = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::ModifierKeys mods, juce::int64 time)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    };
    send ({}, t);
    send (juce::ModifierKeys::rightButtonModifier, t + 50);
    send ({}, t + 100);

    ASSERT_EQ (host->patchMenus.size(), 1u);
    EXPECT_EQ (host->patchMenus[0].withExpressionPedal, device->hasExpressionPedal());
    EXPECT_EQ (host->patchMenus[0].hideShare, device->isEditBufferOnly());

    list->rowMenuButtonClicked (2, nullptr);
    EXPECT_EQ (host->patchMenus.size(), 2u);
}
