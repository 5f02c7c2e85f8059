// A patch row dropped onto another row waits until the pedal is on the dragged patch. While it waits, the user may
// keep the shown patch, choose another one (Prev, the pedal's footswitch) or be answering a box: the drop then moves
// nothing, or waits for the box, and the pedal's memory, the list and what the user is told show it.

#include "ClientOnPedal.h"
#include "PatchListInput.h"

#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/PeerInput.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"

namespace
{
using namespace views_test;

enum class Model
{
    g3n,
    b1on
};

const char* nameOf (Model model) { return model == Model::g3n ? "G3n" : "B1on"; }

/** The product's client window on the desktop with a pedal's editor view in it, the patch list under the player's
    mouse. */
class WaitingMove : public ClientOnPedal
{
protected:
    /** Opens the pedal in the client window; true once its patch list shows the pedal's cell. */
    bool openInClient (Model model)
    {
        if (! (model == Model::g3n ? openG3nInClient() : openB1onInClient()))
            return false;

        client->setSize (1900, 1000);
        list = view->getPresetListEditor();

        if (list == nullptr)
            return false;

        // A window wide enough for the side bar with the patch list to stay open.
        auto* bar = view->getLeftSideBar();
        if (bar == nullptr || bar->isAutoCollapse())
            return false;
        if (bar->getState() != cmn::BaseDockingPanel::expanded)
            bar->setState (cmn::BaseDockingPanel::expanded, false, false);

        return kz::test::waitUntil (
            [this] { return list->getListBox().isShowing() && ! client->isViewTransitionRunning(); }, 10000);
    }

    /** The centre of a row in the patch list editor's coordinates. */
    juce::Point<int> rowCentre (int row)
    { return views_test::rowCentreOf (*list, row); }

    /** Presses on a row, drags it in small steps onto another row and lets go, as the player does. */
    void dragRow (int row, int onto)
    { views_test::dragListRow (input, *list, row, onto); }

    /** Steps on the pedal's footswitch for a cell: the pedal goes there and tells the program. */
    void stepOn (int cell)
    {
        if (zxnActions != nullptr)
            zxnActions->pressFootswitch (cell);
        else
            pedal->pressCell (cell);
    }

    /** The pedal's first cells. */
    std::vector<kz::test::Bytes> memory (int count = 10)
    {
        std::vector<kz::test::Bytes> cells;
        for (int c = 0; c < count; ++c)
            cells.push_back (kz::test::bytesOf (pedal->getCellImage (c)));
        return cells;
    }

    /** The program's copy of the first cells. */
    std::vector<kz::test::Bytes> programCopy (int count = 10)
    {
        std::vector<kz::test::Bytes> cells;
        const juce::ScopedLock sl (device->getLock());
        for (int c = 0; c < count; ++c)
            cells.push_back (kz::test::bytesOf (device->getCellData (c)));
        return cells;
    }

    /** The short message over the main window, if one is showing. */
    static juce::String shownSplash()
    {
        auto* splash = PlimMain::getInstance()->getMessageSplash();
        return splash != nullptr && splash->isVisible() ? splash->getText().getText() : juce::String();
    }

    /** Whether the move's work has started: the G3n's move runs behind a progress box, the B1on's exchange at once. */
    bool moveStarted (size_t runsBefore, const std::vector<kz::test::Bytes>& before)
    {
        return runner->runs.size() != runsBefore || memory() != before;
    }

    /** Where the list, the program and the pedal stand, for a failure message. */
    std::string state()
    {
        // A pedal given up replaces the editor view, and the list with it: say so rather than read the one gone.
        if (client->getShownPedalEditor() != view)
            return "; the editor view was replaced (the pedal was given up)";

        return (juce::String ("; questions ") + juce::String ((int)questions.size()) + ", row " +
                juce::String (list->getSelectedRow()) + ", program on " + juce::String (device->getCurrentCell()) +
                ", pedal on " + juce::String (pedal->getCurrentCell()) + ", shown " +
                juce::String (view->getShownCell()))
            .toStdString();
    }

    bool perform (juce::CommandID id) { return client->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    /** Opens a B1on in the client window, writes its patch 5 to patchFile (its bytes kept in fileImage) and
        shows the given row. */
    void openB1onWithPatch5InFile (int shownRow) { openWithPatch5InFile (Model::b1on, shownRow); }

    /** The same with the given pedal. */
    void openWithPatch5InFile (Model model, int shownRow)
    {
        ASSERT_TRUE (openInClient (model));
        ASSERT_TRUE (pressCell (5));
        kz::test::pump (300);
        fileImage = kz::test::bytesOf (pedal->getCellImage (5));
        patchFile = std::make_unique<juce::TemporaryFile> ("." + device->getModelId());
        device->getFileManager()->writeCurrentPatch (cmn::FileURL (patchFile->getFile()), true);
        ASSERT_TRUE (patchFile->getFile().existsAsFile());

        ASSERT_TRUE (pressCell (shownRow));
        kz::test::pump (300);
    }

    PlimPresetListEditor* list = nullptr;
    std::unique_ptr<juce::TemporaryFile> patchFile;
    kz::test::Bytes fileImage;
    kz::test::PeerInput input;
};

class WaitingMoveOnModel : public WaitingMove, public ::testing::WithParamInterface<Model>
{
protected:
    /** Keeps the first-run guide and the backup reminder from opening: a box up would hold a waiting drop's clock. */
    static void keepBoxesAway()
    {
        auto& settings = PlimMain::getInstance()->getProperties();
        settings.setValue (PlimSettings::Keys::dontShowQuickStart, true);
        settings.setValue (PlimSettings::Keys::haveAnyBackup, true);
    }

    /** Opens the pedal with no box in front of the window, on its first patch; true once it is shown there. */
    bool openOnTheFirstPatchWithNoBoxUp()
    {
        keepBoxesAway();
        if (! openInClient (GetParam()) || ! pressCell (0))
            return false;
        kz::test::pump (600);
        return true;
    }
};

std::string modelName (const ::testing::TestParamInfo<Model>& info) { return nameOf (info.param); }
} // namespace

TEST_P (WaitingMoveOnModel, CancelToTheQuestionOfTheDragEndsTheMove)
{
    ASSERT_TRUE (openInClient (GetParam()));
    ASSERT_TRUE (pressCell (0));
    kz::test::pump (300);
    const auto before = memory();
    ASSERT_TRUE (programCopy() == before);
    const auto runs = runner->runs.size();

    // 001 edited and not saved (a classic pedal keeps the edit in its program at once, a ZxN pedal in its edit
    // buffer).
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    ASSERT_TRUE (view->isPatchModified());

    // The press on row 006 leaves the edited 001: the user keeps it.
    answer = 3;
    dragRow (5, 7);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].message, "Do you want to save changes to patch \"" + device->getCellLabel (0) + "\"?");
    EXPECT_FALSE (list->isMoveWaiting()) << "the drop is off";
    EXPECT_EQ (shownSplash(), "The patch was not moved: the change of patch was cancelled.");
    EXPECT_EQ (view->getShownCell(), 0);
    EXPECT_EQ (list->getSelectedRow(), 0);

    // A second later the user goes to 006 after all, leaving the edit behind: that is all that happens.
    kz::test::pump (1000);
    answer = 2;
    input.click (*list, rowCentre (5));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 5; }, 10000)) << state();
    kz::test::pump (1500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (questions.size(), 2u);
    EXPECT_EQ (runner->runs.size(), runs) << "no move was started";
    EXPECT_TRUE (memory() == before) << "every patch is where it was, 001 without the discarded edit";
    EXPECT_TRUE (programCopy() == before) << "the list shows what the pedal holds";
    EXPECT_EQ (list->getSelectedRow(), 5);
}

TEST_P (WaitingMoveOnModel, PrevWhileTheDropWaitsForASlowPedalCallsItOff)
{
    ASSERT_TRUE (openInClient (GetParam()));
    ASSERT_TRUE (pressCell (1));
    kz::test::pump (600);
    const auto before = memory();
    const auto runs = runner->runs.size();

    // The pedal takes a second to answer: it is still on 002 when the row of 007 is dropped on 003 and Prev
    // is pressed, and passes 007 on its way to 001.
    pedal->setLatency (1000);
    dragRow (6, 2);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 6; }, 5000))
        << "the pedal has been asked for the dragged patch" << state();
    ASSERT_TRUE (list->isMoveWaiting());
    ASSERT_TRUE (perform (CommandIDs::prevPatch));
    EXPECT_FALSE (list->isMoveWaiting());
    EXPECT_EQ (shownSplash(), "The patch was not moved: another patch was selected.");

    // The G3n program follows the pedal through 007; the B1on program may drop that overtaken answer.
    if (GetParam() == Model::g3n)
    {
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 6; }, 10000))
            << "the pedal passes the dragged patch" << state();
    }
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 0; }, 10000));
    pedal->setLatency (0);
    kz::test::pump (600);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (runner->runs.size(), runs) << "no move was started";
    EXPECT_TRUE (questions.empty());
    EXPECT_TRUE (memory() == before) << "every patch is where it was";
    EXPECT_TRUE (programCopy() == before) << "the list shows what the pedal holds";
    EXPECT_EQ (list->getSelectedRow(), 0);
}

TEST_P (WaitingMoveOnModel, ABoxUpWhenThePedalReachesTheDraggedPatchHoldsTheMoveUntilItCloses)
{
    ASSERT_TRUE (openInClient (GetParam()));
    ASSERT_TRUE (pressCell (1));
    kz::test::pump (600);
    const auto before = memory();
    const auto runs = runner->runs.size();

    pedal->setLatency (800);
    dragRow (6, 2);
    kz::test::pump (100);
    ASSERT_TRUE (list->isMoveWaiting());

    // A box comes up over the window (an error, a question of another part of the program) and stays while the
    // pedal gets to 007.
    juce::Component box;
    box.setBounds (300, 300, 200, 100);
    box.addToDesktop (0);
    box.setVisible (true);
    box.enterModalState (false);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 6; }, 10000));
    pedal->setLatency (0);
    kz::test::pump (1000);
    EXPECT_FALSE (moveStarted (runs, before)) << "nothing moves under the box";
    EXPECT_TRUE (list->isMoveWaiting());

    box.exitModalState (0);
    box.removeFromDesktop();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return moveStarted (runs, before); }, 10000))
        << "the move comes once the box is gone";
    if (GetParam() == Model::g3n)
    {
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    }
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 2; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_EQ (memory()[2], before[6]) << "the dragged patch is on the row it was dropped on";
    EXPECT_TRUE (programCopy() == memory());
}

TEST_P (WaitingMoveOnModel, TheCloseButtonWhileTheDropWaitsCallsItOff)
{
    ASSERT_TRUE (openInClient (GetParam()));
    ASSERT_TRUE (pressCell (0));
    kz::test::pump (600);
    const auto before = memory();
    const auto runs = runner->runs.size();

    // The dragged row waits for a slow pedal; the patch still shown is edited meanwhile, so that the close button
    // asks about it, and the pedal gets to the dragged patch while the user reads the question.
    pedal->setLatency (300);
    dragRow (6, 2);
    kz::test::pump (30);
    ASSERT_TRUE (list->isMoveWaiting());
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    kz::test::pump (30);
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 6; }, 5000);
        kz::test::pump (400);
        autoSave = false;
        return 1; // "Yes"
    };

    EXPECT_TRUE (client->canQuit()) << state();
    EXPECT_FALSE (list->isMoveWaiting()) << "the quit calls the drop off";
    EXPECT_EQ (shownSplash(), "The patch was not moved: the program is closing.");

    // The program would be gone now: nothing of the drop may start in the meantime.
    kz::test::pump (1500);
    pedal->setLatency (0);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_EQ (runner->runs.size(), runs) << "no move was started";
    const auto after = memory();
    for (int c = 1; c < 10; ++c)
        EXPECT_TRUE (after[(size_t)c] == before[(size_t)c]) << "cell " << c << state();
    EXPECT_TRUE (programCopy() == after) << "the list shows what the pedal holds";
}

// A patch file dropped on a row of a pedal that misses the selection the drop sends: the pedal stays on the shown
// patch. The import waits for the row as long as a dropped row's move does, then it is called off and the user told
// so; nothing changes in the pedal, and going to that row later imports nothing.
TEST_P (WaitingMoveOnModel, AFileDroppedOnARowThePedalNeverSwitchesToIsNotImported)
{
    keepBoxesAway();
    openWithPatch5InFile (GetParam(), 0);
    ASSERT_FALSE (HasFatalFailure());
    const auto before = memory();
    ASSERT_NE (before[2], fileImage);

    pedal->ignoreNextSelection();
    const auto dropAt = rowCentre (2);
    list->filesDropped ({ patchFile->getFile().getFullPathName() }, dropAt.x, dropAt.y);
    ASSERT_EQ (view->getPendingImportCell(), 2) << state();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getIgnoredSelections() == 1; }, 5000))
        << "the pedal was never asked for the dropped-on patch" << state();

    juce::String told;
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            told = shownSplash();
            return view->getPendingImportCell() < 0;
        },
        PlimPresetListEditor::moveWaitLimitMs + 3000))
        << "the import still waits" << state();
    if (told.isEmpty())
        told = shownSplash();
    EXPECT_EQ (told, "The patch file was not imported: the pedal did not switch to patch " + device->getCellLabel (2) +
                         " in time.");

    kz::test::pump (600);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_EQ (pedal->getCurrentCell(), 0) << state();
    EXPECT_TRUE (memory() == before) << "no patch changed" << state();
    EXPECT_NE (kz::test::bytesOf (pedal->getEditBuffer()), fileImage) << state();
    EXPECT_TRUE (programCopy() == before) << "the list shows what the pedal holds";

    // The user goes to the dropped-on row later: the file is not imported there now.
    input.click (*list, rowCentre (2));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 2; }, 10000)) << state();
    kz::test::pump (1500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_TRUE (memory() == before) << "no patch changed" << state();
    EXPECT_NE (kz::test::bytesOf (pedal->getEditBuffer()), fileImage) << "the file's patch was loaded later";
    EXPECT_TRUE (programCopy() == before) << "the list shows what the pedal holds";
    EXPECT_FALSE (view->isPatchModified());
}

// A row dropped on another while the pedal misses the selection the press on it sent, then a row's name editor
// opened and left open with a name typed in it: the editor is no question the user must answer, so the drop still
// waits only as long as it would without it, is called off and the user told so. Nothing moves; the name editor stays
// open, and the name typed in it then goes onto the patch it was typed over.
TEST_P (WaitingMoveOnModel, ANameEditorLeftOpenDoesNotKeepADropWaitingForAPedalThatNeverSwitches)
{
    ASSERT_TRUE (openOnTheFirstPatchWithNoBoxUp());
    const auto before = memory();
    const auto runs = runner->runs.size();
    ASSERT_NE (device->getPresetName (4), "Typed");

    pedal->ignoreNextSelection();
    dragRow (6, 2);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getIgnoredSelections() == 1; }, 5000))
        << "the pedal was never asked for the dragged patch" << state();
    ASSERT_TRUE (list->isMoveWaiting());

    list->startRename (4);
    auto* editor = list->getRenameEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    editor->insertTextAtCaret ("Typed");

    juce::String told;
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            told = shownSplash();
            return ! list->isMoveWaiting();
        },
        PlimPresetListEditor::moveWaitLimitMs + 3000))
        << "the drop still waits" << state();
    if (told.isEmpty())
        told = shownSplash();
    EXPECT_EQ (told,
               "The patch was not moved: the pedal did not switch to patch " + device->getCellLabel (6) + " in time.");
    EXPECT_EQ (list->getSelectedRow(), 0) << "the list shows the patch the pedal is on" << state();
    ASSERT_EQ (list->getRenameEditor(), editor) << "the name editor is left to the user";
    ASSERT_TRUE (editor->isCurrentlyModal (false));

    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kz::test::pump (600);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_EQ (runner->runs.size(), runs) << "no move was started";
    EXPECT_EQ (device->getPresetName (4), "Typed");
    const auto after = memory();
    EXPECT_NE (after[4], before[4]) << "the renamed row is written into the pedal";
    for (int c = 0; c < 10; ++c)
        if (c != 4)
        {
            EXPECT_EQ (after[(size_t)c], before[(size_t)c]) << "cell " << c;
        }
    EXPECT_EQ (pedal->getCurrentCell(), 0) << state();
    EXPECT_TRUE (programCopy() == after) << "the list shows what the pedal holds";
}

// A plain click on a row of a pedal that misses the selection: the pedal and the window stay on the shown patch,
// and once the program has waited for the pedal as long as it waits for a dropped row, the list highlights the shown
// patch's row again. A second click on the same row then takes the pedal there.
TEST_P (WaitingMoveOnModel, ARowClickedWhileThePedalMissesTheSelectionIsHighlightedNoLongerThanTheWait)
{
    ASSERT_TRUE (openOnTheFirstPatchWithNoBoxUp());
    const auto before = memory();
    auto& box = list->getListBox();

    pedal->ignoreNextSelection();
    input.click (*list, rowCentre (4));
    EXPECT_EQ (box.getSelectedRow(), 4) << "the click shows at once";
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getIgnoredSelections() == 1; }, 5000))
        << "the pedal was never asked for the clicked patch" << state();

    EXPECT_TRUE (kz::test::waitUntil ([&] { return box.getSelectedRow() == view->getShownCell(); },
                                      PlimPresetListEditor::moveWaitLimitMs + 3000))
        << "the list highlights row " << box.getSelectedRow() << state();
    EXPECT_EQ (view->getShownCell(), 0) << state();
    EXPECT_EQ (pedal->getCurrentCell(), 0) << state();
    EXPECT_TRUE (memory() == before) << "no patch changed";
    EXPECT_TRUE (programCopy() == before) << "the list shows what the pedal holds";

    input.click (*list, rowCentre (4));
    EXPECT_TRUE (
        kz::test::waitUntil ([this] { return view->getShownCell() == 4 && pedal->getCurrentCell() == 4; }, 10000))
        << "the second click did not take the pedal there" << state();
    EXPECT_EQ (box.getSelectedRow(), 4);
}

INSTANTIATE_TEST_SUITE_P (ZxnAndClassic, WaitingMoveOnModel, ::testing::Values (Model::g3n, Model::b1on), modelName);

// The pedal's own footswitch while the drop waits. The G3n program asks for the dragged patch only once its quick
// selections have settled (a click on another row just before), so the pedal reports the footswitch before it
// passes the dragged patch. (A classic pedal is asked at once and reports the dragged patch first.)
TEST_F (WaitingMove, TheFootswitchWhileTheDropWaitsCallsItOff)
{
    ASSERT_TRUE (openInClient (Model::g3n));
    ASSERT_TRUE (pressCell (1));
    kz::test::pump (600);
    const auto before = memory (12);
    const auto runs = runner->runs.size();

    pedal->setLatency (1000);
    input.click (*list, rowCentre (4));
    kz::test::pump (50);
    dragRow (5, 2);
    kz::test::pump (50);
    stepOn (9);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 9; }, 10000));
    kz::test::pump (100);
    EXPECT_FALSE (list->isMoveWaiting());
    EXPECT_EQ (shownSplash(), "The patch was not moved: another patch was selected.");
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 5; }, 10000))
        << "the pedal passes the dragged patch after the footswitch";
    pedal->setLatency (0);
    kz::test::pump (600);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (runner->runs.size(), runs) << "no move was started";
    EXPECT_TRUE (memory (12) == before) << "every patch is where it was";
    EXPECT_TRUE (programCopy (12) == before);
}

// A row renamed in place while a dropped row waits for the drag to leave the screen: the user's Return ends the
// rename editor, and a look of the waiting drop that was already queued behind that key runs before the rename's
// result arrives, so the move goes first. The name must land on the patch the user typed it over (or nowhere, with
// the user told), never on the dragged patch the move brought to that row.
TEST_P (WaitingMoveOnModel, ARenameEndedAsTheDropMovesNeverNamesTheDraggedPatch)
{
    ASSERT_TRUE (openInClient (GetParam()));
    ASSERT_TRUE (pressCell (1));
    kz::test::pump (600);
    const auto dragged = device->getPresetName (1), chosen = device->getPresetName (4);
    ASSERT_NE (dragged, chosen);
    ASSERT_NE (dragged, "Typed");

    dragRow (1, 4);
    ASSERT_TRUE (list->isMoveWaiting());
    list->startRename (4);
    auto* editor = list->getRenameEditor();
    ASSERT_NE (editor, nullptr);
    kz::test::pump (600);
    ASSERT_TRUE (list->isMoveWaiting()) << "nothing moves while the rename editor is open";

    editor->selectAll();
    editor->insertTextAtCaret ("Typed");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    juce::Thread::sleep (60); // the drop's next look is queued behind the key
    kz::test::pump (200);
    const auto told = shownSplash();
    if (GetParam() == Model::g3n)
    {
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    }
    kz::test::pump (1000);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    juce::StringArray names;
    for (int c = 0; c < 10; ++c)
        names.add (device->getPresetName (c));
    EXPECT_TRUE (names.contains (dragged)) << "the dragged patch keeps its name: " << names.joinIntoString (", ");
    if (names.contains ("Typed"))
    {
        EXPECT_FALSE (names.contains (chosen)) << "the name went onto the patch it was typed over";
    }
    else
    {
        EXPECT_EQ (told, "The patch was not renamed: a patch was being moved.");
    }
    EXPECT_TRUE (programCopy() == memory()) << "the list shows what the pedal holds";
}

// A row clicked on a slow B1on, then at once a patch file dropped on the shown row, before the pedal has reported
// the click's patch: the user chose the dropped-on row, so the pedal comes back to it and the file's patch is
// stored there, in the pedal's memory and in the program's copy, with the window on that row.
TEST_F (WaitingMove, FileDroppedOnTheShownRowWhileThePedalGoesToAClickedRowIsImportedThere)
{
    openB1onWithPatch5InFile (0);
    ASSERT_FALSE (HasFatalFailure());
    const auto before = memory();
    ASSERT_NE (before[0], fileImage);

    // The pedal's reports are held back while the click goes out and the file is dropped.
    pedal->setLatency (400);
    const auto clicked = rowCentre (3);
    input.press (*list, clicked);
    input.release (*list, clicked);
    kz::test::pump (60);
    const auto dropAt = rowCentre (0);
    list->filesDropped ({ patchFile->getFile().getFullPathName() }, dropAt.x, dropAt.y);
    pedal->setLatency (0);

    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return kz::test::bytesOf (pedal->getCellImage (0)) == fileImage && view->getShownCell() == 0; }, 8000))
        << "the file's patch is in the dropped-on cell" << state();
    kz::test::pump (1500);
    const auto after = memory();
    EXPECT_EQ (kz::test::bytesOf (pedal->getEditBuffer()), fileImage) << "the pedal plays the file's patch";
    EXPECT_EQ (programCopy()[0], fileImage) << "the program's copy of the cell is the file's patch";
    EXPECT_EQ (after[0], fileImage) << state();
    EXPECT_EQ (pedal->getCurrentCell(), 0) << state();
    EXPECT_EQ (view->getShownCell(), 0) << state();
    for (int c = 1; c < 10; ++c)
        EXPECT_EQ (after[(size_t)c], before[(size_t)c]) << "cell " << c;
    EXPECT_TRUE (programCopy() == after) << "the program's copy follows the pedal's memory";
}

// A patch file dropped on a row of a B1on while another is shown, then at once another row renamed in place,
// before the pedal has reported the dropped-on row: the renamed row is written into the pedal, and the pedal then
// goes on to the dropped-on row, where the file's patch is stored, with the window on that row. Nothing is left
// waiting to be imported later, when the user next goes to that row.
TEST_F (WaitingMove, FileDroppedOnAnotherRowThenARowRenamedAtOnceIsImportedWhereItWasDropped)
{
    openB1onWithPatch5InFile (3);
    ASSERT_FALSE (HasFatalFailure());
    const auto before = memory();
    ASSERT_NE (before[0], fileImage);
    ASSERT_NE (device->getPresetName (6), "Kept");

    // The pedal's reports are held back while the file is dropped and the row renamed.
    pedal->setLatency (400);
    const auto dropAt = rowCentre (0);
    list->filesDropped ({ patchFile->getFile().getFullPathName() }, dropAt.x, dropAt.y);
    ASSERT_NO_FATAL_FAILURE (views_test::renameRow (*list, 6, "Kept"));
    kz::test::pump (60);
    pedal->setLatency (0);

    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return kz::test::bytesOf (pedal->getCellImage (0)) == fileImage && view->getShownCell() == 0; }, 8000))
        << "the file's patch is in the dropped-on cell" << state();
    kz::test::pump (1500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const auto after = memory();
    EXPECT_TRUE (after[0] == fileImage) << "the file's patch is in the dropped-on cell" << state();
    EXPECT_EQ (pedal->getCurrentCell(), 0) << state();
    EXPECT_EQ (view->getShownCell(), 0) << state();
    EXPECT_EQ (device->getPresetName (6), "Kept");
    EXPECT_NE (after[6], before[6]) << "the renamed row is written into the pedal";
    for (int c = 1; c < 10; ++c)
        if (c != 6)
        {
            EXPECT_EQ (after[(size_t)c], before[(size_t)c]) << "cell " << c;
        }
    EXPECT_TRUE (programCopy() == after) << "the program's copy follows the pedal's memory";
}

// A patch file dropped on a row of a slow B1on while another is shown, then Next from the shown patch just as the
// pedal is asked where it is: the pedal's answer, that it reached the dropped-on row, comes only after Next's
// selection went out. The pedal is on its way to the next patch by then, and the file's patch must not be loaded
// into it: no patch but the dropped-on one changes, and the program's copy follows the pedal's memory.
TEST_F (WaitingMove, NextRightAfterAFileDropOnAnotherRowNeverLoadsTheFileIntoTheNextPatch)
{
    openB1onWithPatch5InFile (0);
    ASSERT_FALSE (HasFatalFailure());
    const auto before = memory();
    ASSERT_NE (before[1], fileImage);
    ASSERT_NE (before[2], fileImage);

    auto& traffic = pedal->getTraffic();
    const auto cellRequests = [&]
    {
        return traffic.count (kz::emu::TrafficLog::Direction::toPedal,
                              [this] (const juce::MidiMessage& m) { return pedal->isOwnCommand (m, 0x33); });
    };

    // The pedal answers a little late, later than the program takes to send Next's selection; Next is clicked as
    // soon as the program has asked where the pedal went after the drop.
    pedal->setLatency (150);
    const auto dropAt = rowCentre (2);
    list->filesDropped ({ patchFile->getFile().getFullPathName() }, dropAt.x, dropAt.y);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 2; }, 5000)) << state();
    const auto asked = cellRequests();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return cellRequests() > asked; }, 5000)) << state();
    ASSERT_TRUE (perform (CommandIDs::nextPatch));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 1; }, 5000))
        << "Next takes the pedal on from the shown patch" << state();

    // Quick again only once the late answers are in: a pedal answers in the order it was asked.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 1; }, 8000)) << state();
    kz::test::pump (1500);
    pedal->setLatency (0);
    kz::test::pump (600);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const auto after = memory();
    EXPECT_NE (after[1], fileImage) << "the file's patch went into the next patch" << state();
    EXPECT_NE (kz::test::bytesOf (pedal->getEditBuffer()), fileImage) << "the next patch plays the file's patch";
    for (int c = 0; c < 10; ++c)
        if (c != 2)
        {
            EXPECT_EQ (after[(size_t)c], before[(size_t)c]) << "cell " << c;
        }
    EXPECT_TRUE (programCopy() == after) << "the program's copy follows the pedal's memory" << state();
}

namespace
{
/** How the user chooses another patch while a dropped file waits for the pedal to reach its row. */
enum class OtherChoice
{
    next,
    listClick,
    footswitch
};

class FileDropOvertaken : public WaitingMove, public ::testing::WithParamInterface<OtherChoice>
{
};

std::string choiceName (const ::testing::TestParamInfo<OtherChoice>& info)
{
    switch (info.param)
    {
    case OtherChoice::next:
        return "Next";
    case OtherChoice::listClick:
        return "ListClick";
    case OtherChoice::footswitch:
        return "Footswitch";
    }
    return "Unknown";
}
} // namespace

// A patch file dropped on a row of a slow G3n whose selection is held back behind a click just before, then another
// patch chosen before the pedal reaches the dropped-on row: the import is called off and the user told so. Nothing
// changes in the pedal, and going to that row later imports nothing the user did not ask for again.
TEST_P (FileDropOvertaken, AnotherChoiceOfPatchCallsTheWaitingImportOff)
{
    openWithPatch5InFile (Model::g3n, 6);
    ASSERT_FALSE (HasFatalFailure());
    const auto before = memory (12);
    ASSERT_NE (before[2], fileImage);

    pedal->setLatency (1000);
    input.click (*list, rowCentre (4));
    kz::test::pump (50);
    const auto dropAt = rowCentre (2);
    list->filesDropped ({ patchFile->getFile().getFullPathName() }, dropAt.x, dropAt.y);
    ASSERT_EQ (view->getPendingImportCell(), 2) << state();
    kz::test::pump (50);

    switch (GetParam())
    {
    case OtherChoice::next:
        ASSERT_TRUE (perform (CommandIDs::nextPatch));
        break;
    case OtherChoice::listClick:
        input.click (*list, rowCentre (9));
        break;
    case OtherChoice::footswitch:
        stepOn (9);
        break;
    }

    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getPendingImportCell() < 0; }, 10000))
        << "the import still waits" << state();
    EXPECT_EQ (shownSplash(), "The patch file was not imported: another patch was selected.");

    kz::test::pump (1500);
    pedal->setLatency (0);
    kz::test::pump (600);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_TRUE (memory (12) == before) << "no patch changed" << state();
    EXPECT_NE (kz::test::bytesOf (pedal->getEditBuffer()), fileImage) << state();

    // The user goes to the dropped-on row later: the file is not imported there now.
    input.click (*list, rowCentre (2));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 2; }, 10000)) << state();
    kz::test::pump (1500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_TRUE (memory (12) == before) << "no patch changed" << state();
    EXPECT_NE (kz::test::bytesOf (pedal->getEditBuffer()), fileImage) << "the file's patch was loaded later";
    EXPECT_TRUE (programCopy (12) == before) << "the list shows what the pedal holds";
    EXPECT_FALSE (view->isPatchModified());
}

INSTANTIATE_TEST_SUITE_P (Choices, FileDropOvertaken,
                          ::testing::Values (OtherChoice::next, OtherChoice::listClick, OtherChoice::footswitch),
                          choiceName);
