// An edit the player turned in the window and then left on the pedal's footswitch, with auto-save off in the
// program and on the pedal: the pedal drops it, and so must the program. Coming back to the patch shows it as
// stored and unchanged, and whatever way the player then leaves it, the pedal's memory stays as it was.

#include "EditorViewSupport.h"
#include "PatchListInput.h"

#include "cmn/app/QuitSignals.h"
#include "cmn/ui/PeerInput.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/zxn/ZxNDevice.h"
#include "emulator/zxn/ZxnPatchImage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace
{
using namespace views_test;

enum class WayBack
{
    footswitch,
    listClick
};

enum class WayOut
{
    discard, // another row clicked; "Discard changes" would answer a question
    signal,  // a log-out or shut-down (SIGTERM)
    drag     // the patch dragged onto another row; "Discard changes" would answer a question
};

struct LeftEditCase
{
    const char* name;
    WayBack back;
    WayOut out;
    /** The footswitch pressed 65 ms after the knob, before the edit reached the pedal. */
    bool quick = false;
};

void PrintTo (const LeftEditCase& c, std::ostream* os) { *os << c.name; }

/** The editor view on a pedal, used with the mouse and the pedal's footswitch. */
class PlayerOnPedal : public EditorViewOnPedal
{
protected:
    /** The pedal's cells from 0 to 7. */
    std::vector<juce::MemoryBlock> memory()
    {
        std::vector<juce::MemoryBlock> cells;
        for (int c = 0; c < 8; ++c)
            cells.push_back (pedal->getCellImage (c));
        return cells;
    }

    /** Whether a load of the edit buffer waits in the device's send queue. */
    bool loadQueued()
    {
        auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
        if (hardware == nullptr)
            return false;
        const auto queue = hardware->getSendQueue();
        return std::any_of (queue.begin(), queue.end(),
                            [] (const PlimHrdwDevice::QueuedMessage& entry)
                            { return entry.kind == PlimHrdwDevice::editBufferLoadKind; });
    }

    /** With the device's timer stopped, sends its queue at once until a load of the edit buffer has gone out, then
        lets the timer run again (unless told to leave it stopped). */
    void sendTheNextLoadAtOnce (PlimHrdwDevice& hardware, bool restartTimer = true)
    {
        const auto loadsBefore = sent (0x28);
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                hardware.timerCallback();
                return sent (0x28) > loadsBefore;
            },
            1000));
        if (restartTimer)
            hardware.startTimer (hardware.getTimerInterval());
    }

    /** Every cell 0 to 7 holds what it should, and the program's copy of each of cells 0 to 9 is what the pedal
        holds. */
    void expectEachPatchItsOwn (const std::vector<juce::MemoryBlock>& expected)
    {
        EXPECT_EQ (cellsUnlike (expected), std::vector<int>{}) << "no patch holds another's";
        const juce::ScopedLock sl (device->getLock());
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ (bytesOf (device->getCellData (c)), pedal->getCellImage (c))
                << "the program's copy of cell " << c << " is what the pedal holds";
    }

    /** Which of the pedal's cells 0 to 7 do not hold what they should. */
    std::vector<int> cellsUnlike (const std::vector<juce::MemoryBlock>& expected)
    {
        std::vector<int> out;
        const auto now = memory();
        for (size_t c = 0; c < now.size(); ++c)
            if (now[c] != expected[c])
                out.push_back ((int)c);
        return out;
    }

    /** Lets the pedal and the window settle, and checks that the window shows the cell. */
    void settleShowing (int cell)
    {
        kz::test::pump (1000);
        ASSERT_TRUE (kz::test::settle (*ports, 300));
        ASSERT_EQ (view->getShownCell(), cell);
    }

    void expectCopyIsWhatThePedalPlays (int cell)
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getEditBuffer())
            << "the program's copy of cell " << cell << " is what the pedal plays";
    }

    juce::Point<int> rowCentre (PlimPresetListEditor& list, int row) { return views_test::rowCentreOf (list, row); }

    void clickRow (int row)
    {
        auto& list = *view->getPresetListEditor();
        input.click (list, rowCentre (list, row));
    }

    void dragRow (int row, int onto)
    {
        auto& list = *view->getPresetListEditor();
        views_test::dragListRow (input, list, row, onto);
    }

    /** Turns a knob on the pedal while it plays the cell, and waits until the window shows the turn as an edit.
        Returns what the pedal plays then. */
    juce::MemoryBlock turnKnobShownAsEdit (int cell)
    {
        if (! classicProtocol->turnKnob (*pedal, 30))
            return {};
        const auto turned = pedal->getEditBuffer();
        const bool shown = kz::test::waitUntil (
            [&]
            {
                const juce::ScopedLock sl (device->getLock());
                return view->getModified() && bytesOf (device->getCellData (cell)) == turned;
            },
            5000);
        EXPECT_TRUE (shown) << "the window shows the turn made on the pedal as an edit";
        return shown ? turned : juce::MemoryBlock();
    }

    bool waitForShown (int cell)
    {
        return kz::test::waitUntil ([this, cell] { return view->getShownCell() == cell; }, 10000) &&
               kz::test::settle (*ports, 300);
    }

    /** A quit asked for by SIGTERM, as a log-out or shut-down sends it: the view is asked as the program's quit
        asks it. */
    bool quitBySignal()
    {
        std::optional<bool> closed;
        {
            cmn::QuitSignals signals ([&] { closed = view->canClose (true); });
            ::raise (SIGTERM);
            kz::test::waitUntil ([&] { return closed.has_value(); }, 30000);
            // The test process goes on: the next signal would start another quit.
            cmn::QuitSignals::quitWasRefused();
        }
        return closed.value_or (false);
    }

    kz::test::PeerInput input;
};

class LeftEdit : public PlayerOnPedal, public ::testing::WithParamInterface<LeftEditCase>
{
};
} // namespace

TEST_P (LeftEdit, ThePatchComesBackAsStoredAndLeavingItStoresNothing)
{
    const auto& param = GetParam();
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();
    const auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const auto old = turn (*knob);
    if (param.quick)
    {
        kz::test::pump (65);
    }
    else
    {
        ASSERT_TRUE (waitForLoads (1));
        kz::test::pump (300);
    }
    ASSERT_TRUE (view->isPatchModified());

    // The player steps to the next patch on the pedal, which drops the edit, and comes back.
    zxnActions->pressFootswitch (cell + 1);
    ASSERT_TRUE (waitForShown (cell + 1));
    if (param.back == WayBack::footswitch)
        zxnActions->pressFootswitch (cell);
    else
        clickRow (cell);
    ASSERT_TRUE (waitForShown (cell));

    EXPECT_EQ (cellsUnlike (before), std::vector<int>{});
    EXPECT_EQ (pedal->getEditBuffer(), before[(size_t)cell]);
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getKnob().getValue(), old) << "the knob shows the patch as stored";
    EXPECT_FALSE (view->isPatchModified()) << "nothing shown has changed";
    EXPECT_FALSE (view->getToolbar().getRevertButton()->isVisible());
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getCellImage (cell))
            << "the program's copy is the stored patch";
    }

    answer = 2; // "Discard changes", should anything be asked
    auto expected = before;

    switch (param.out)
    {
    case WayOut::discard:
        clickRow (cell + 2);
        ASSERT_TRUE (waitForShown (cell + 2));
        break;
    case WayOut::signal:
        EXPECT_TRUE (quitBySignal());
        ASSERT_TRUE (kz::test::settle (*ports, 300));
        break;
    case WayOut::drag:
    {
        const auto runs = runner->runs.size();
        dragRow (cell, cell + 3);
        ASSERT_TRUE (kz::test::settle (*ports, 300));
        ASSERT_EQ (runner->runs.size(), runs + 1) << "the move starts";
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        ASSERT_TRUE (waitForShown (cell + 3));
        // The patch moves down three places; the three below it move up one.
        std::rotate (expected.begin() + cell, expected.begin() + cell + 1, expected.begin() + cell + 4);
        break;
    }
    }

    EXPECT_TRUE (questions.empty()) << "nothing shown had changed";
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{}) << "the pedal's memory holds the patch as it was stored";
}

INSTANTIATE_TEST_SUITE_P (
    FootswitchAway, LeftEdit,
    ::testing::Values (LeftEditCase{ "FootswitchBackThenDiscard", WayBack::footswitch, WayOut::discard },
                       LeftEditCase{ "FootswitchBackThenSignal", WayBack::footswitch, WayOut::signal },
                       LeftEditCase{ "FootswitchBackThenDrag", WayBack::footswitch, WayOut::drag },
                       LeftEditCase{ "ListClickBackThenDiscard", WayBack::listClick, WayOut::discard },
                       LeftEditCase{ "ListClickBackThenSignal", WayBack::listClick, WayOut::signal },
                       LeftEditCase{ "ListClickBackThenDrag", WayBack::listClick, WayOut::drag },
                       LeftEditCase{ "AtOnceFootswitchBackThenSignal", WayBack::footswitch, WayOut::signal, true },
                       LeftEditCase{ "AtOnceListClickBackThenDiscard", WayBack::listClick, WayOut::discard, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (LeftEdit, AnEditThePedalStoresOnLeavingComesBackAsTheStoredPatch)
{
    ASSERT_TRUE (openG3n());
    pedal->setStoreEditBufferOnLeave (true); // the pedal's own auto-save
    const int cell = device->getCurrentCell();
    const auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const auto old = turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    const auto edited = pedal->getEditBuffer();

    zxnActions->pressFootswitch (cell + 1);
    ASSERT_TRUE (waitForShown (cell + 1));
    zxnActions->pressFootswitch (cell);
    ASSERT_TRUE (waitForShown (cell));

    auto expected = before;
    expected[(size_t)cell] = edited;
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{}) << "the pedal kept the edit";
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);
    EXPECT_NE (shown->getKnob().getValue(), old) << "the knob shows the patch as stored, with the edit";
    EXPECT_FALSE (view->isPatchModified());
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (cell)), edited);
    }

    // Leaving it asks nothing and changes nothing more.
    answer = 3;
    clickRow (cell + 2);
    ASSERT_TRUE (waitForShown (cell + 2));
    EXPECT_TRUE (questions.empty());
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{});
}

// The footswitch of the edited patch itself, then the edit stored and the patch left, on a pedal that stores its
// edit buffer on leaving: the press put the patch back into the pedal's edit buffer as stored, and whatever stored
// the edit ("Save" to the question of leaving it, Apply, the program's auto-save) must leave it in the pedal's
// memory once the pedal has left the patch. A slow pedal reports the press only after the store.
namespace
{
enum class StoredBy
{
    saveAnswer, // "Save" to the question of a click on another row; the press comes while the question is up
    apply,      // Apply, then a click on another row
    autoSave    // a click on another row with the program's auto-save on
};

struct SameFootswitchStoreCase
{
    const char* name;
    StoredBy by;
    /** The pedal's latency: at 250 ms its report of the press comes after the store. */
    int latencyMs;
};

void PrintTo (const SameFootswitchStoreCase& c, std::ostream* os) { *os << c.name; }

class SameFootswitchThenStored : public PlayerOnPedal, public ::testing::WithParamInterface<SameFootswitchStoreCase>
{
};
} // namespace

TEST_P (SameFootswitchThenStored, TheSavedEditStaysInItsCell)
{
    const auto& param = GetParam();
    if (param.by == StoredBy::autoSave)
        PlimMain::getInstance()->getProperties().setValue ("auto.save.changes", true);
    ASSERT_TRUE (openG3n());
    pedal->setStoreEditBufferOnLeave (true);
    const int cell = device->getCurrentCell();
    const auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    const auto edited = pedal->getEditBuffer();
    ASSERT_NE (edited, before[(size_t)cell]);
    pedal->setLatency (param.latencyMs);

    bool reloaded = false;
    const auto stepOnTheSamePatch = [&]
    {
        zxnActions->pressFootswitch (cell);
        reloaded = kz::test::waitUntil ([&] { return pedal->getEditBuffer() == before[(size_t)cell]; }, 2000);
    };

    if (param.by == StoredBy::saveAnswer)
    {
        PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
        {
            questions.push_back (q);
            stepOnTheSamePatch();
            if (param.latencyMs == 0)
                kz::test::pump (300); // the pedal's report reaches the program while the question is still up
            autoSave = false;
            return 1; // Save
        };
    }
    else
    {
        stepOnTheSamePatch();
        if (param.by == StoredBy::apply)
        {
            ASSERT_TRUE (view->getToolbar().getApplyButton()->isShowing());
            ASSERT_TRUE (view->applyChanges()) << "the pedal took the store"; // what the Apply command does
        }
    }

    clickRow (cell + 2);
    ASSERT_TRUE (waitForShown (cell + 2));
    ASSERT_TRUE (reloaded) << "the footswitch put the stored patch back into the edit buffer";
    EXPECT_EQ (questions.size(), param.by == StoredBy::saveAnswer ? 1u : 0u);

    auto expected = before;
    expected[(size_t)cell] = edited;
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{}) << "the saved edit stays in its cell";
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getCellImage (cell))
            << "the program's copy is what the pedal holds";
    }
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, SameFootswitchThenStored,
                          ::testing::Values (SameFootswitchStoreCase{ "SaveWithTheReportDuringTheQuestion",
                                                                      StoredBy::saveAnswer, 0 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A slow pedal reports the press only after the store has gone out, before the store's answer: the pedal's edit
// buffer then holds the patch as it was before the store, which it puts back on leaving. The program cannot tell
// that press from one to another patch (see ApplyAsTheFootswitchLeaves below), so it loads nothing into the edit
// buffer; once the pedal has left the patch, the cell is read back and the saved edit written again by address.
INSTANTIATE_TEST_SUITE_P (
    Slow, SameFootswitchThenStored,
    ::testing::Values (SameFootswitchStoreCase{ "SaveBeforeTheReportOfASlowPedal", StoredBy::saveAnswer, 250 },
                       SameFootswitchStoreCase{ "ApplyBeforeTheReportOfASlowPedal", StoredBy::apply, 250 },
                       SameFootswitchStoreCase{ "AutoSaveBeforeTheReportOfASlowPedal", StoredBy::autoSave, 250 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Apply on a slow G3n just after the player stepped on to another patch with the footswitch (the pedal has not
// reported the press yet): the edit is stored into its own patch, and the patch the footswitch chose keeps what it
// holds, in the pedal's memory and in what the pedal plays.
class ApplyAsTheFootswitchLeaves : public PlayerOnPedal, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ApplyAsTheFootswitchLeaves, TheChosenPatchKeepsWhatItHolds)
{
    const bool storeOnLeave = GetParam();
    ASSERT_TRUE (openG3n());
    pedal->setStoreEditBufferOnLeave (storeOnLeave);
    const int cell = device->getCurrentCell();
    ASSERT_LT (cell, 4);
    const auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    const auto edited = pedal->getEditBuffer();
    ASSERT_NE (edited, before[(size_t)cell]);

    pedal->setLatency (250);
    zxnActions->pressFootswitch (cell + 1);
    ASSERT_TRUE (view->applyChanges());
    ASSERT_TRUE (waitForShown (cell + 1));
    kz::test::pump (1500);
    pedal->setLatency (0);

    EXPECT_EQ (pedal->getEditBuffer(), before[(size_t)cell + 1]) << "the pedal plays the patch it was sent to";
    EXPECT_FALSE (view->getModified()) << "the chosen patch shows as stored";

    zxnActions->pressFootswitch (cell + 3);
    ASSERT_TRUE (waitForShown (cell + 3));
    kz::test::pump (1000);

    auto expected = before;
    expected[(size_t)cell] = edited;
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{}) << "only the applied cell changed";
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, ApplyAsTheFootswitchLeaves, ::testing::Values (false, true),
                          [] (const auto& info) { return std::string (info.param ? "StoreOnLeave" : "Plain"); });

//==============================================================================
// A classic pedal takes the program's edit-buffer writes into the patch it is on. An edit made to the shown patch
// just as the pedal goes to another one (its footswitch, or a row clicked in the list that the pedal has taken but
// not reported yet) was made for the patch left: it must not reach the patch the pedal went to. Applied before the
// pedal has reported the row clicked, it is stored in the patch it was made to; reverted, the patch left keeps what
// it held and the patch clicked is not touched.
namespace
{
enum class ClassicEdit
{
    knob, // a knob of the shown patch turned
    paste // another patch pasted over the shown one
};

struct ClassicLeftCase
{
    const char* name;
    ClassicEdit edit;
    WayBack way;                // how the pedal is taken to the next patch
    bool applied = false;       // Apply right after the edit, while the window still shows the patch left
    bool selectionSent = false; // the edit waits until the row clicked has reached the pedal, not yet reported
    bool reverted = false;      // Revert right after the edit, while the window still shows the patch left
};

void PrintTo (const ClassicLeftCase& c, std::ostream* os) { *os << c.name; }

class ClassicLeftAtOnce : public PlayerOnPedal, public ::testing::WithParamInterface<ClassicLeftCase>
{
};
} // namespace

TEST_P (ClassicLeftAtOnce, TheEditNeverReachesThePatchThePedalWentTo)
{
    const auto& param = GetParam();
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (pressCell (5));
    view->copyPatchToClipboard();
    ASSERT_TRUE (pressCell (2));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const auto before = memory();

    // The knob is found before the click: finding it runs the message loop, which a slow machine may spend
    // hearing the pedal's report of the row clicked.
    PlimParamEditorNum* knob = nullptr;
    if (param.edit == ClassicEdit::knob)
    {
        knob = findKnob();
        ASSERT_NE (knob, nullptr);
    }

    // The list click goes first: the edit follows while the window still shows the patch left.
    if (param.way == WayBack::listClick)
    {
        clickRow (3);
        if (param.selectionSent)
            ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 3; }, 3000));
        else
            kz::test::pump (30);
        ASSERT_EQ (view->getShownCell(), 2);
    }

    if (knob != nullptr)
        turn (*knob);
    else
        view->pasteClipboardPatch();

    std::optional<juce::MemoryBlock> applied;
    if (param.applied)
    {
        // The edit reaches the view by its change message.
        ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getModified(); }, 1000));
        ASSERT_EQ (view->getShownCell(), 2);
        applied = bytesOf (device->getCellData (2));
        ASSERT_NE (*applied, before[2]);
        view->applyChanges(); // what the Apply button's command runs
        EXPECT_FALSE (view->getModified());
    }

    if (param.reverted)
    {
        ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getModified(); }, 1000));
        ASSERT_EQ (view->getShownCell(), 2);
        view->revertChanges(); // what the Revert button's command runs
        EXPECT_FALSE (view->getModified());
    }

    if (param.way == WayBack::footswitch)
        pedal->pressCell (3); // at once, before the program's send queue has sent the edit
    ASSERT_TRUE (waitForShown (3));
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    if (applied)
    {
        EXPECT_EQ (pedal->getCellImage (2), *applied) << "the applied edit is stored in its patch";
    }
    if (param.reverted)
    {
        EXPECT_EQ (pedal->getCellImage (2), before[2]) << "the reverted patch holds what it held";
    }
    EXPECT_EQ (pedal->getCurrentCell(), 3) << "the pedal is on the patch clicked";
    EXPECT_EQ (pedal->getEditBuffer(), before[3]) << "the pedal plays the patch clicked";
    EXPECT_EQ (pedal->getCellImage (3), before[3]) << "the patch the pedal went to is as it was stored";
    for (int c : { 0, 1, 4, 5, 6, 7 })
        EXPECT_EQ (pedal->getCellImage (c), before[(size_t)c]) << "cell " << c;
    {
        const juce::ScopedLock sl (device->getLock());
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ (bytesOf (device->getCellData (c)), pedal->getCellImage (c))
                << "the program's copy of cell " << c << " is what the pedal holds";
    }
    EXPECT_FALSE (view->isPatchModified()) << "the patch the pedal went to is shown as stored";
}

INSTANTIATE_TEST_SUITE_P (
    LeftEdit, ClassicLeftAtOnce,
    ::testing::Values (
        ClassicLeftCase{ "FootswitchKnob", ClassicEdit::knob, WayBack::footswitch },
        ClassicLeftCase{ "FootswitchPaste", ClassicEdit::paste, WayBack::footswitch },
        ClassicLeftCase{ "ListClickKnob", ClassicEdit::knob, WayBack::listClick },
        ClassicLeftCase{ "ListClickPaste", ClassicEdit::paste, WayBack::listClick },
        ClassicLeftCase{ "ListClickKnobApplied", ClassicEdit::knob, WayBack::listClick, true },
        ClassicLeftCase{ "ListClickPasteApplied", ClassicEdit::paste, WayBack::listClick, true },
        ClassicLeftCase{ "SelectionSentKnobApplied", ClassicEdit::knob, WayBack::listClick, true, true },
        ClassicLeftCase{ "ListClickKnobReverted", ClassicEdit::knob, WayBack::listClick, false, false, true },
        ClassicLeftCase{ "SelectionSentKnobReverted", ClassicEdit::knob, WayBack::listClick, false, true, true },
        ClassicLeftCase{ "SelectionSentPasteReverted", ClassicEdit::paste, WayBack::listClick, false, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// The pedal is asked where it is (the device's idle poll) as a row is clicked, and its answer, naming the shown patch,
// is heard only after the selection of the row has been queued, or has even gone out: it tells where the pedal was
// before the selection, not that the pedal stayed. A patch pasted over the shown one, before or after that answer is
// heard, then applied once the selection has gone and while the window still shows the patch, is stored in its patch,
// and the pedal goes on to the row clicked.
namespace
{
struct OldAnswerCase
{
    const char* name;
    bool answerAfterTheSelectionWent; // else heard while the selection still waits in the queue
    bool pasteBeforeTheAnswer;
};

void PrintTo (const OldAnswerCase& c, std::ostream* os) { *os << c.name; }

class ClassicOldAnswer : public PlayerOnPedal, public ::testing::WithParamInterface<OldAnswerCase>
{
};
} // namespace

TEST_P (ClassicOldAnswer, AnEditAppliedAfterTheAnswerIsStoredInItsPatch)
{
    const auto& param = GetParam();
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (pressCell (5));
    view->copyPatchToClipboard();
    ASSERT_TRUE (pressCell (2));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const auto before = memory();
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);

    // The device's timer is held, so that the question, the selection and the hearing of the answer come in the
    // order each case needs.
    hardware->stopTimer();
    const auto selectionsBefore = programChanges();
    const auto sendTheSelection = [&]
    {
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                hardware->timerCallback();
                if (programChanges() > selectionsBefore)
                    return true;
                juce::Thread::sleep (2);
                return false;
            },
            1000));
    };
    const auto paste = [&]
    {
        view->pasteClipboardPatch();
        ASSERT_TRUE (view->getModified());
    };
    // The answer reaches the window; the device's next question (its idle poll) comes later.
    const auto hearTheAnswer = [&]
    {
        ASSERT_TRUE (ports->waitUntilDelivered());
        kz::test::pump (30);
        ASSERT_EQ (view->getShownCell(), 2) << "the pedal's report of the row clicked is still to come";
    };

    clickRow (3);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! hardware->getSendQueue().empty(); }, 1000))
        << "the click queues the selection";
    device->requestCurrentCellIndex (true);
    if (param.answerAfterTheSelectionWent)
    {
        // Sent with no turn of the message loop after the question, so before its answer is heard.
        ASSERT_NO_FATAL_FAILURE (sendTheSelection());
        if (param.pasteBeforeTheAnswer)
        {
            ASSERT_NO_FATAL_FAILURE (paste());
        }
        ASSERT_NO_FATAL_FAILURE (hearTheAnswer());
        if (! param.pasteBeforeTheAnswer)
        {
            ASSERT_NO_FATAL_FAILURE (paste());
        }
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE (hearTheAnswer());
        ASSERT_EQ (programChanges(), selectionsBefore) << "the selection still waits in the queue";
        ASSERT_NO_FATAL_FAILURE (paste());
        ASSERT_NO_FATAL_FAILURE (sendTheSelection());
    }
    hardware->startTimer (hardware->getTimerInterval());

    juce::MemoryBlock applied;
    {
        const juce::ScopedLock sl (device->getLock());
        applied = bytesOf (device->getCellData (2));
    }
    ASSERT_NE (applied, before[2]) << "the program's copy holds the paste";
    EXPECT_TRUE (view->applyChanges()); // what the Apply button's command runs
    EXPECT_FALSE (view->getModified());

    ASSERT_TRUE (waitForShown (3));
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (pedal->getCellImage (2), applied) << "the applied edit is stored in its patch";
    EXPECT_EQ (pedal->getCurrentCell(), 3) << "the pedal is on the patch clicked";
    EXPECT_EQ (pedal->getEditBuffer(), before[3]) << "the pedal plays the patch clicked";
    for (int c : { 0, 1, 3, 4, 5, 6, 7 })
        EXPECT_EQ (pedal->getCellImage (c), before[(size_t)c]) << "cell " << c;
    {
        const juce::ScopedLock sl (device->getLock());
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ (bytesOf (device->getCellData (c)), pedal->getCellImage (c))
                << "the program's copy of cell " << c << " is what the pedal holds";
    }
    EXPECT_FALSE (view->isPatchModified()) << "the patch the pedal went to is shown as stored";
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, ClassicOldAnswer,
                          ::testing::Values (OldAnswerCase{ "SelectionSentThenAnswerThenPaste", true, false },
                                             OldAnswerCase{ "SelectionSentThenPasteThenAnswer", true, true },
                                             OldAnswerCase{ "AnswerWhileTheSelectionIsQueued", false, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// An edit turned in the window, then the player steps on the footswitch of the very patch being played (with no
// question up, or while the question of a click on another row is up, answered Cancel): the pedal loads the patch
// again from its memory. A ZxN pedal drops the edit: the window follows it and shows the stored patch, with nothing
// to apply or revert, and the pedal's memory stays as it was. A classic pedal already holds the edit in its cell.
namespace
{
enum class Pedal
{
    g3n,
    b1on
};

struct SameFootswitchCase
{
    const char* name;
    Pedal pedal;
    bool duringQuestion;
};

void PrintTo (const SameFootswitchCase& c, std::ostream* os) { *os << c.name; }

class FootswitchOfTheEditedPatch : public PlayerOnPedal, public ::testing::WithParamInterface<SameFootswitchCase>
{
protected:
    void stepOn (int cell)
    {
        if (zxnActions != nullptr)
            zxnActions->pressFootswitch (cell);
        else
            pedal->pressCell (cell);
    }
};
} // namespace

TEST_P (FootswitchOfTheEditedPatch, TheWindowShowsThePatchThePedalLoadedAgain)
{
    const auto& param = GetParam();
    ASSERT_TRUE (param.pedal == Pedal::g3n ? openG3n() : openB1on());
    if (param.pedal == Pedal::b1on)
    {
        ASSERT_TRUE (pressCell (2));
    }
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const int cell = device->getCurrentCell();
    const auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const auto old = turn (*knob);
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    ASSERT_TRUE (view->isPatchModified());

    if (param.duringQuestion)
    {
        bool steppedOn = false;
        PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool&)
        {
            questions.push_back (q);
            stepOn (cell);
            kz::test::pump (500);
            steppedOn = kz::test::settle (*ports, 300);
            return 3; // "Cancel"
        };
        clickRow (cell + 1);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 10000));
        ASSERT_TRUE (steppedOn);
        EXPECT_EQ (questions.size(), 1u);
    }
    else
    {
        stepOn (cell);
    }

    ASSERT_NO_FATAL_FAILURE (settleShowing (cell));

    EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellImage (cell)) << "the pedal plays the patch as its cell holds it";
    expectCopyIsWhatThePedalPlays (cell);
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);

    // A classic pedal keeps what its edit buffer receives in its cell: there the edit is what the cell holds, and
    // it stays on screen, still to be reverted.
    if (param.pedal == Pedal::b1on)
    {
        EXPECT_NE (shown->getKnob().getValue(), old) << "the knob shows the edit the pedal holds";
        return;
    }

    EXPECT_EQ (cellsUnlike (before), std::vector<int>{}) << "the pedal's memory is as it was";
    EXPECT_EQ (shown->getKnob().getValue(), old) << "the knob shows the patch as stored";
    EXPECT_FALSE (view->isPatchModified()) << "nothing shown differs from the stored patch";
    EXPECT_FALSE (view->getModified());
    EXPECT_FALSE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_FALSE (view->getToolbar().getRevertButton()->isVisible());

    // Leaving the patch now asks nothing and stores nothing.
    const auto asked = questions.size();
    answer = 2;
    clickRow (cell + 2);
    ASSERT_TRUE (waitForShown (cell + 2));
    EXPECT_EQ (questions.size(), asked);
    EXPECT_EQ (cellsUnlike (before), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P (
    LeftEdit, FootswitchOfTheEditedPatch,
    ::testing::Values (SameFootswitchCase{ "G3n", Pedal::g3n, false },
                       SameFootswitchCase{ "G3nDuringTheQuestionAnsweredCancel", Pedal::g3n, true },
                       SameFootswitchCase{ "B1on", Pedal::b1on, false },
                       SameFootswitchCase{ "B1onDuringTheQuestionAnsweredCancel", Pedal::b1on, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// The same report from a G3n that did not reload the patch: the echo of an earlier selection of the patch being
// played comes late, after the window's edit was turned, before or after that edit reached the pedal. The pedal's
// edit buffer holds the edit in the end, and the window keeps it, still to be applied or reverted.
namespace
{
struct LateReportCase
{
    const char* name;
    /** The report comes before the edit's load has gone to the pedal. */
    bool beforeTheLoad;
};

void PrintTo (const LateReportCase& c, std::ostream* os) { *os << c.name; }

class LateReportOfTheEditedPatch : public PlayerOnPedal, public ::testing::WithParamInterface<LateReportCase>
{
};
} // namespace

TEST_P (LateReportOfTheEditedPatch, TheWindowKeepsTheEditThePedalHolds)
{
    ASSERT_TRUE (openG3n());
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const int cell = device->getCurrentCell();
    const auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const auto old = turn (*knob);
    if (GetParam().beforeTheLoad)
    {
        // Well within the quiet time before the edit is loaded into the pedal.
        ASSERT_EQ (sent (0x28), 0);
        zxnActions->reportCell (cell);
    }
    else
    {
        ASSERT_TRUE (waitForLoads (1));
        kz::test::pump (300);
        ASSERT_TRUE (kz::test::settle (*ports, 300));
        ASSERT_NE (pedal->getEditBuffer(), pedal->getCellImage (cell)) << "the edit reached the pedal";
        zxnActions->reportCell (cell);
    }

    ASSERT_NO_FATAL_FAILURE (settleShowing (cell));

    EXPECT_NE (pedal->getEditBuffer(), pedal->getCellImage (cell)) << "the pedal plays the edit";
    expectCopyIsWhatThePedalPlays (cell);
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);
    EXPECT_NE (shown->getKnob().getValue(), old) << "the knob shows the edit";
    EXPECT_TRUE (view->isPatchModified());
    EXPECT_TRUE (view->getModified());
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_TRUE (view->getToolbar().getRevertButton()->isVisible());
    EXPECT_EQ (cellsUnlike (before), std::vector<int>{}) << "nothing was stored";
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, LateReportOfTheEditedPatch,
                          ::testing::Values (LateReportCase{ "BeforeTheEditReachedThePedal", true },
                                             LateReportCase{ "AfterTheEditReachedThePedal", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A slow classic pedal reports a footswitch press only after its latency; an edit of the shown patch sent
// meanwhile reaches the patch the pedal went to, which keeps it, and never the one it was made to. The
// pedal answers in order, so its report of the new patch comes before its acknowledgement of that load. A name the
// user gave the patch is then in no patch, and the user is told; an edit of its effects alone is dropped as the
// pedal dropped it, with nothing said.
namespace
{
struct SlowLeftCase
{
    const char* name;
    bool renamed; // the name typed into the shown patch's name field, else a knob turned
};

void PrintTo (const SlowLeftCase& c, std::ostream* os) { *os << c.name; }

class ClassicLeftSlow : public PlayerOnPedal, public ::testing::WithParamInterface<SlowLeftCase>
{
};
} // namespace

TEST_P (ClassicLeftSlow, AnEditSentAfterTheFootswitchLeavesEveryPatchAsThePedalHoldsIt)
{
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const int cell = device->getCurrentCell();
    const auto before = memory();
    pedal->setLatency (150);
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);

    // The edit's load waits in the program's queue: the device's timer, which sends it, is held until the
    // footswitch has been pressed, since one turn of the message loop may both queue the load and send it.
    hardware->stopTimer();
    if (GetParam().renamed)
    {
        view->getInfoEditor()->setPatchName ("Lead", juce::sendNotification);
    }
    else
    {
        auto* knob = findKnob();
        ASSERT_NE (knob, nullptr);
        turn (*knob);
    }
    ASSERT_TRUE (kz::test::waitUntil ([&] { return loadQueued(); }, 1000));

    // The footswitch while the edit waits in the program's queue: it goes out before the pedal's report arrives.
    PlimMain::getInstance()->showMessageSplash ({}); // none left from an earlier test
    pedal->pressCell (cell + 2);
    // The queue goes on at once, so that the load leaves well within the pedal's latency, before its report.
    ASSERT_NO_FATAL_FAILURE (sendTheNextLoadAtOnce (*hardware));
    ASSERT_TRUE (waitForShown (cell + 2));
    const auto told = kz::test::waitUntil (
        []
        {
            auto* splash = PlimMain::getInstance()->getMessageSplash();
            return splash != nullptr && splash->isVisible() &&
                   splash->getText().getText() ==
                       "The patch was not renamed: the pedal went to another patch before it took the name.";
        },
        GetParam().renamed ? 3000 : 1500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (cellsUnlike (before), std::vector<int>{}) << "no patch took the edit";
    EXPECT_EQ (pedal->getEditBuffer(), before[(size_t)cell + 2]) << "the pedal plays the patch it went to";
    {
        const juce::ScopedLock sl (device->getLock());
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ (bytesOf (device->getCellData (c)), pedal->getCellImage (c))
                << "the program's copy of cell " << c << " is what the pedal holds";
    }
    EXPECT_FALSE (view->isPatchModified()) << "the patch the pedal went to is shown as stored";
    EXPECT_EQ (told, GetParam().renamed) << "the user is told exactly when a name they gave is in no patch";
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, ClassicLeftSlow,
                          ::testing::Values (SlowLeftCase{ "Rename", true }, SlowLeftCase{ "Knob", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The same rename on a slow B1on, then another row renamed in place at once: the program writes that row, taking the
// pedal there and back to the shown patch, while the pedal's report of the press is still on its way. The report is
// read only after the program has asked the pedal where it is and moved it: it no longer says where the pedal is,
// but still tells that the rename's load went into the patch the player pressed. That patch gets its own patch back,
// written where the pedal is; no patch holds another's, and the program's copies are what the pedal holds.
TEST_F (PlayerOnPedal, ARowRenamedWhileTheShownRenameWentIntoThePressedPatchLeavesEachPatchItsOwn)
{
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const int cell = device->getCurrentCell();
    const int pressed = cell + 2, renamed = cell + 5;
    ASSERT_LT (renamed, 10);
    const auto before = memory();
    pedal->setLatency (300);
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);

    // As above: the shown rename's load waits in the program's queue until the footswitch has been pressed, then
    // leaves well within the pedal's latency, before its report of the press.
    hardware->stopTimer();
    view->getInfoEditor()->setPatchName ("Lead", juce::sendNotification);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return loadQueued(); }, 1000));
    PlimMain::getInstance()->showMessageSplash ({});
    pedal->pressCell (pressed);
    ASSERT_NO_FATAL_FAILURE (sendTheNextLoadAtOnce (*hardware));
    ASSERT_EQ (pedal->getCellImage (pressed), pedal->getEditBuffer()) << "the rename went into the pressed patch";
    ASSERT_NE (pedal->getCellImage (pressed), before[(size_t)pressed]);

    ASSERT_NO_FATAL_FAILURE (views_test::renameRow (*view->getPresetListEditor(), renamed, "Kept"));
    kz::test::pump (3000);
    pedal->setLatency (0);
    kz::test::pump (1000);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    auto expected = before;
    expected[(size_t)renamed] = pedal->getCellImage (renamed);
    EXPECT_NE (expected[(size_t)renamed], before[(size_t)renamed]) << "the renamed row is written";
    expected[(size_t)cell] = pedal->getCellImage (cell);
    expectEachPatchItsOwn (expected);
    auto* splash = PlimMain::getInstance()->getMessageSplash();
    const bool told = splash != nullptr && splash->getText().getText() ==
                                               "The patch was not renamed: the pedal went to another patch before it "
                                               "took the name.";
    EXPECT_TRUE (device->getPresetName (cell).trim() == "Lead" || told)
        << "the shown patch holds its new name, or the user was told it does not";
}

// As above, but the player presses two footswitches in a row, the shown rename's load leaving between the two
// presses (param) or after both: it goes into the first pressed patch or the second. Both reports are read only after
// the program has written the other row. No patch holds another's, the program's copies are what the pedal holds, and
// the program ends on the patch the pedal is on.
class PlayerOnPedalPressingTwice : public PlayerOnPedal, public ::testing::WithParamInterface<bool>
{
};

TEST_P (PlayerOnPedalPressingTwice, ARowRenamedAfterTwoPressesLeavesEachPatchItsOwn)
{
    const bool loadBetweenPresses = GetParam();
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const int cell = device->getCurrentCell();
    const int pressed = cell + 2, pressedNext = cell + 3, renamed = cell + 5;
    ASSERT_LT (renamed, 8);
    const auto before = memory();
    pedal->setLatency (300);
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);

    hardware->stopTimer();
    view->getInfoEditor()->setPatchName ("Lead", juce::sendNotification);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return loadQueued(); }, 1000));
    PlimMain::getInstance()->showMessageSplash ({});
    pedal->pressCell (pressed);
    if (! loadBetweenPresses)
        pedal->pressCell (pressedNext);
    ASSERT_NO_FATAL_FAILURE (sendTheNextLoadAtOnce (*hardware, false));
    if (loadBetweenPresses)
    {
        ASSERT_TRUE (
            kz::test::waitUntil ([&] { return pedal->getCellImage (pressed) != before[(size_t)pressed]; }, 1000));
        pedal->pressCell (pressedNext);
    }
    hardware->startTimer (hardware->getTimerInterval());

    ASSERT_NO_FATAL_FAILURE (views_test::renameRow (*view->getPresetListEditor(), renamed, "Kept"));
    kz::test::pump (3000);
    pedal->setLatency (0);
    kz::test::pump (1000);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    auto expected = before;
    expected[(size_t)renamed] = pedal->getCellImage (renamed);
    expected[(size_t)cell] = pedal->getCellImage (cell);
    expectEachPatchItsOwn (expected);
    EXPECT_EQ (device->getCurrentCell(), pedal->getCurrentCell());
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, PlayerOnPedalPressingTwice, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "LoadBetweenThePresses" : "LoadAfterBoth"); });

// A B1on that keeps its edit buffer on leaving: a knob of the shown patch turned and another row renamed in place,
// on a quiet pedal or (slow) after a row was clicked and before the pedal has reported it, the edit then being kept
// back. Auto-save is off and nothing is applied: only the renamed row changes beyond what the edit sent.
class RenameWhileEdited : public PlayerOnPedal, public ::testing::WithParamInterface<bool>
{
};

TEST_P (RenameWhileEdited, RenameStoresNoUnsavedEdit)
{
    const bool click = GetParam();
    ASSERT_TRUE (openB1on());
    pedal->setStoreEditBufferOnLeave (true);
    const int cell = device->getCurrentCell();
    ASSERT_LT (cell, 3);
    auto before = memory();

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    if (click)
    {
        pedal->setLatency (300);
        clickRow (cell + 4);
        kz::test::pump (20);
        turn (*knob);
        kz::test::pump (20);
    }
    else
    {
        turn (*knob);
        kz::test::pump (1500);
        // A classic pedal keeps what its edit buffer receives: the edit sent is in the shown cell already.
        before[(size_t)cell] = pedal->getCellImage (cell);
    }
    ASSERT_NO_FATAL_FAILURE (views_test::renameRow (*view->getPresetListEditor(), cell + 2, "Kept"));
    kz::test::pump (3000);
    pedal->setLatency (0);
    kz::test::pump (1500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    auto expected = before;
    expected[(size_t)cell + 2] = pedal->getCellImage (cell + 2);
    EXPECT_NE (expected[(size_t)cell + 2], before[(size_t)cell + 2]) << "the renamed row is written";
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{}) << "nothing else changed";
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, RenameWhileEdited, ::testing::Bool());

// An edit turned in the window, another row clicked, and while the question about the edit is up the player goes to
// a third patch on the pedal and turns one of its knobs there. Cancel leaves the window on that patch, which then
// differs from the one its cell holds: Apply and Revert show, and Revert puts the stored patch back. A ZxN pedal and
// a classic one alike: the program's copy already holds the turn when the window comes to the patch.
namespace
{
class KnobOnThePedalWhileAQuestionIsUp : public PlayerOnPedal, public ::testing::WithParamInterface<Pedal>
{
protected:
    /** Turns a knob of the patch the pedal plays, as the player does on the pedal. */
    bool turnAKnobOnThePedal()
    {
        if (GetParam() == Pedal::b1on)
            return classicProtocol->turnKnob (*pedal, 30);

        kz::emulator::ZxnPatchImage image;
        const auto buffer = pedal->getEditBuffer();
        const auto* bytes = static_cast<const uint8_t*> (buffer.getData());
        if (! image.decode (std::vector<uint8_t> (bytes, bytes + buffer.getSize())))
            return false;
        const int value = image.units[0].params[0];
        zxnActions->turnKnob (0, 2, value > 0 ? value - 1 : value + 1);
        return true;
    }
};
} // namespace

TEST_P (KnobOnThePedalWhileAQuestionIsUp, ShowsApplyAndRevertAfterIt)
{
    const bool classic = GetParam() == Pedal::b1on;
    ASSERT_TRUE (classic ? openB1on() : openG3n());
    if (classic)
    {
        ASSERT_TRUE (pressCell (2));
    }
    pedal->setStoreEditBufferOnLeave (true);
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const int cell = device->getCurrentCell();
    const int other = cell + 3;
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    const auto before = memory();

    bool turned = false;
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        if (classic)
            pedal->pressCell (other);
        else
            zxnActions->pressFootswitch (other);
        if (! kz::test::waitUntil ([&] { return device->getCurrentCell() == other; }, 5000) ||
            ! kz::test::settle (*ports, 300) || ! turnAKnobOnThePedal())
            return 3;

        turned = kz::test::waitUntil (
            [&]
            {
                const juce::ScopedLock sl (device->getLock());
                return pedal->getEditBuffer() != before[(size_t)other] &&
                       bytesOf (device->getCellData (other)) == pedal->getEditBuffer();
            },
            5000);
        autoSave = false;
        return 3; // Cancel
    };

    clickRow (cell + 2);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 5000));
    ASSERT_TRUE (turned) << "the program's copy took the turn made on the pedal";
    ASSERT_TRUE (waitForShown (other));
    kz::test::pump (300);

    EXPECT_TRUE (view->getModified()) << "the patch differs from the one its cell holds";
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_TRUE (view->getToolbar().getRevertButton()->isVisible());

    view->revertChanges();
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), before[(size_t)other]) << "the patch as stored is played again";
    EXPECT_EQ (pedal->getCellImage (other), before[(size_t)other]);
    EXPECT_FALSE (view->getModified());
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, KnobOnThePedalWhileAQuestionIsUp, ::testing::Values (Pedal::g3n, Pedal::b1on),
                          [] (const auto& info) { return std::string (info.param == Pedal::g3n ? "G3n" : "B1on"); });

// A knob turned on a B1on, then the player steps on to another patch and the user clicks Apply once the program has
// followed the pedal there but before the window has (its change message still waits): the edit shown is of the patch
// the pedal left. It is stored into that patch, never into the one the pedal went to, and the window then shows the
// pedal's patch as stored.
using ApplyAfterTheProgramFollowedTheFootswitch = KnobOnThePedalWhileAQuestionIsUp;

TEST_P (ApplyAfterTheProgramFollowedTheFootswitch, StoresTheEditInThePatchItWasMadeTo)
{
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (pressCell (2));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    pedal->setStoreEditBufferOnLeave (false);
    const int cell = device->getCurrentCell();
    const int other = cell + 3;
    const auto before = memory();

    ASSERT_TRUE (turnAKnobOnThePedal());
    const auto turned = pedal->getEditBuffer();
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            const juce::ScopedLock sl (device->getLock());
            return view->getModified() && bytesOf (device->getCellData (cell)) == turned;
        },
        5000));

    // The pedal's report of the press has been taken (the program asks a B1on where it is), its change message to
    // the window not yet.
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);
    pedal->pressCell (other);
    {
        const juce::ScopedLock sl (device->getLock());
        hardware->setCurrentCell (other);
    }
    device->sendChangeMessage();
    ASSERT_EQ (view->getShownCell(), cell);

    view->applyChanges(); // what the Apply button's command runs
    ASSERT_TRUE (waitForShown (other));
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (pedal->getCellImage (cell), turned) << "the applied edit is stored in its patch";
    EXPECT_EQ (pedal->getCellImage (other), before[(size_t)other]) << "the patch the pedal went to keeps what it holds";
    EXPECT_EQ (pedal->getCurrentCell(), other) << "the pedal stays where the player took it";
    EXPECT_FALSE (view->getModified()) << "the pedal's patch is shown as stored";
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, ApplyAfterTheProgramFollowedTheFootswitch, ::testing::Values (Pedal::b1on),
                          [] (const auto& info) { return std::string (info.param == Pedal::g3n ? "G3n" : "B1on"); });

// An edit made in the window on a B1on, which keeps it in the patch as it is loaded, then the player steps on to
// another patch and the user clicks Revert once the program has followed the pedal there but before the window has:
// the edit undone is of the patch the pedal left. That patch gets its stored patch back, the patch the pedal went to
// keeps its own, the pedal stays where the player took it, and the program's copies are what the pedal holds.
TEST_F (PlayerOnPedal, ARevertAfterTheProgramFollowedTheFootswitchUndoesTheEditInThePatchItWasMadeTo)
{
    ASSERT_TRUE (openB1on());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const int cell = edit->cell;
    const int other = cell + 3;
    ASSERT_LT (other, 8);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    kz::test::pump (300);
    ASSERT_EQ (pedal->getCellImage (cell), edit->edited) << "a B1on keeps what its edit buffer receives";
    ASSERT_TRUE (view->getModified());
    const auto before = memory();

    // The pedal's report of the press has come and been taken, its change message to the window not yet.
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);
    pedal->pressCell (other);
    juce::Thread::sleep (100);
    {
        const juce::ScopedLock sl (device->getLock());
        hardware->setCurrentCell (other);
    }
    device->sendChangeMessage();
    ASSERT_EQ (view->getShownCell(), cell);

    view->revertChanges(); // what the Revert button's command runs
    ASSERT_TRUE (waitForShown (other));
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (pedal->getCellImage (cell), edit->stored) << "the discarded edit is still in its patch";
    EXPECT_EQ (pedal->getCellImage (other), before[(size_t)other]) << "the patch the pedal went to keeps what it holds";
    EXPECT_EQ (pedal->getCurrentCell(), other) << "the pedal stays where the player took it";
    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            const juce::ScopedLock sl (device->getLock());
            return bytesOf (device->getCellData (cell)) == pedal->getCellImage (cell);
        },
        3000))
        << "the program's copy of the patch left is not what the pedal holds";
    EXPECT_FALSE (view->getModified()) << "the pedal's patch is shown as stored";
}

// A knob turned on a B1on, which keeps only what its edit buffer receives: the patch's memory does not hold the turn.
// The player steps on to another patch and turns a knob there too, and the user clicks Revert once the program has
// followed the pedal but before the window has: the edit undone is of the patch left, which its memory holds as
// stored already. Nothing is written: the patch the pedal went to keeps what its memory holds, not the player's turn.
TEST_F (PlayerOnPedal, ARevertOfAPatchLeftAsStoredWritesNothingIntoThePatchThePedalWentTo)
{
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (pressCell (2));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    const auto before = memory();
    const auto turned = turnKnobShownAsEdit (2);
    ASSERT_FALSE (turned.isEmpty());

    // The press reported and taken, and the turn on the next patch read into its copy; the window's change message
    // still waits.
    auto* hardware = dynamic_cast<PlimHrdwDevice*> (device.get());
    ASSERT_NE (hardware, nullptr);
    pedal->pressCell (5);
    juce::Thread::sleep (100);
    ASSERT_TRUE (classicProtocol->turnKnob (*pedal, 20));
    const auto turnedThere = pedal->getEditBuffer();
    {
        const juce::ScopedLock sl (device->getLock());
        hardware->setCurrentCell (5);
        auto copy = device->getCellData (5)->copy();
        copy->setData (static_cast<const juce::uint8*> (turnedThere.getData()), (int)turnedThere.getSize());
        device->setCellData (5, copy);
    }
    device->sendChangeMessage();
    ASSERT_EQ (view->getShownCell(), 2);

    view->revertChanges(); // what the Revert button's command runs
    ASSERT_TRUE (waitForShown (5));
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (pedal->getCellImage (5), before[5]) << "the turn on the patch the pedal went to was stored";
    EXPECT_EQ (pedal->getCellImage (2), before[2]) << "the patch left is not as stored";
    EXPECT_EQ (pedal->getCurrentCell(), 5) << "the pedal stays where the player took it";
}

// A knob turned on a B1on that keeps its edit buffer on leaving, and the player steps to the next patch and straight
// back: the pedal stored the turn as it left the patch. Once the program has read the patch back, the window shows
// it as stored, with nothing to apply or revert.
TEST_F (PlayerOnPedal, AKnobAB1onKeptAsItLeftThePatchIsNoEditOnceThePedalIsBack)
{
    ASSERT_TRUE (openB1on());
    ASSERT_TRUE (pressCell (2));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    pedal->setStoreEditBufferOnLeave (true);
    const auto before = memory();

    const auto turned = turnKnobShownAsEdit (2);
    ASSERT_FALSE (turned.isEmpty());
    ASSERT_NE (turned, before[2]);

    pedal->pressCell (3);
    pedal->pressCell (2);
    ASSERT_NO_FATAL_FAILURE (settleShowing (2));

    ASSERT_EQ (pedal->getCellImage (2), turned) << "the pedal kept the turn as it left the patch";
    expectCopyIsWhatThePedalPlays (2);
    EXPECT_FALSE (view->getModified()) << "the shown patch is what its cell holds";
    EXPECT_FALSE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_FALSE (view->getToolbar().getRevertButton()->isVisible());
}

// A B1on misses a load of patch 5 and takes the next; the acknowledgement of the later load is counted for the missed
// one and the later load is given up on (told), so the record of what the patch's memory holds is in doubt. The player
// steps to the next patch and straight back before the program has looked elsewhere, and a window then comes to show
// the patch: it shows the patch as the pedal holds it, not edited, and an edit made in it and reverted puts back the
// load the pedal took, never the one it missed.
TEST_F (PlayerOnPedal, AB1onPatchInDoubtSteppedAwayAndBackIsShownAndRevertedAsThePedalHoldsIt)
{
    constexpr int shownCell = 5;
    pedal = &plugClassic (PlimModel::B1on);
    scan();
    manager->openDevice (0);
    ASSERT_TRUE (waitForOpen ("Zoom B1on"));
    device = manager->getDevice();
    pedal->pressCell (shownCell);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == shownCell; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    device->setPresetName (shownCell, "Missed");
    const auto missed = bytesOf (device->getCellData (shownCell));
    classicProtocol->failNextStore();
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return classicProtocol->getFailedStores() == 1; }, 5000));
    device->setPresetName (shownCell, "Taken");
    const auto taken = bytesOf (device->getCellData (shownCell));
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getCellImage (shownCell) == taken; }, 5000));
    ASSERT_TRUE (
        kz::test::waitUntil ([this] { return boxes->texts.joinIntoString ("\n").contains ("did not confirm"); }, 5000))
        << "the later load is given up on";

    pedal->pressCell (shownCell + 1);
    pedal->pressCell (shownCell);
    kz::test::pump (1000);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    ASSERT_EQ (device->getCurrentCell(), shownCell);
    ASSERT_EQ (pedal->getCellImage (shownCell), taken);

    ASSERT_TRUE (showEditor (1366, 768));
    ASSERT_NO_FATAL_FAILURE (settleShowing (shownCell));
    EXPECT_FALSE (view->getModified()) << "the window measures the patch against the load the pedal missed";
    EXPECT_FALSE (view->getToolbar().getRevertButton()->isVisible());
    expectCopyIsWhatThePedalPlays (shownCell);

    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getModified(); }, 5000));
    view->revertChanges(); // what the Revert button's command runs
    kz::test::pump (500);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    const auto held = pedal->getCellImage (shownCell);
    EXPECT_EQ (held, taken) << (held == missed ? "Revert put back the load the pedal missed" : "");
    expectCopyIsWhatThePedalPlays (shownCell);
    EXPECT_FALSE (view->getModified());
}

namespace
{
/** Another thread in a sequence of requests to a ZxN pedal (a move of cells in its progress window): it holds the
    request lock a while, then looks for some seconds whether the device lock is free. A thread that holds the device
    lock while it waits its turn at the pedal keeps it from it: each would wait for the other's lock for ever. */
class RequestSequenceOnAnotherThread
{
public:
    explicit RequestSequenceOnAnotherThread (ZxNDevice& d)
        : device (d)
    {
    }

    ~RequestSequenceOnAnotherThread()
    {
        if (worker.joinable())
            worker.join();
    }

    /** Returns once the other thread holds the request lock. */
    void start()
    {
        worker = std::thread (
            [this]
            {
                const ZxNDevice::RequestScope requests (device.getRequestLock());
                requesting = true;
                // The thread on the pedal reaches it meanwhile and waits for this sequence.
                std::this_thread::sleep_for (std::chrono::milliseconds (500));
                for (int tries = 0; tries < 300 && ! gotDeviceLock; ++tries)
                {
                    if (device.getLock().tryEnter())
                    {
                        gotDeviceLock = true;
                        device.getLock().exit();
                    }
                    else
                    {
                        std::this_thread::sleep_for (std::chrono::milliseconds (10));
                    }
                }
            });
        while (! requesting)
            std::this_thread::yield();
    }

    bool wasStarted() const { return worker.joinable() || requesting; }

    /** Whether the other thread got the device lock while it held the request lock; waits for it to end. */
    bool tookTheDeviceLock()
    {
        if (worker.joinable())
            worker.join();
        return gotDeviceLock;
    }

private:
    ZxNDevice& device;
    std::thread worker;
    std::atomic<bool> requesting{ false }, gotDeviceLock{ false };
};

} // namespace

// Revert sends the stored patch to the pedal while another thread may be in a sequence of requests (a move of
// cells in its progress window) that checks the link under the device lock. The revert must not hold the device
// lock while it waits its turn for the pedal, or each thread waits for the other's lock for ever.
TEST_F (PlayerOnPedal, RevertWaitsForTheRequestLockWithoutHoldingTheDeviceLock)
{
    ASSERT_TRUE (openG3n());
    auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
    ASSERT_NE (zxn, nullptr);
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    ASSERT_TRUE (view->getModified());

    RequestSequenceOnAnotherThread requests (*zxn);
    requests.start();

    view->revertChanges(); // what the Revert button's command runs
    const bool gotDeviceLock = requests.tookTheDeviceLock();
    kz::test::pump (300);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_TRUE (gotDeviceLock) << "the revert held the device lock while it waited for the pedal";
    EXPECT_EQ (pedal->getEditBuffer(), edit->stored) << "the patch as stored is played again";
    EXPECT_EQ (pedal->getCellImage (edit->cell), edit->stored);
    EXPECT_FALSE (view->getModified());
}

namespace
{
enum class StoreWay
{
    apply,                      // the Apply button's command
    save,                       // "Save" to the question on leaving for another row
    saveAfterThePedalReloadedIt // the same, after the player stepped on the patch's own footswitch meanwhile
};

struct StoreWhileRequestsCase
{
    const char* name;
    StoreWay way;
};

void PrintTo (const StoreWhileRequestsCase& c, std::ostream* os) { *os << c.name; }

class StoreWhileAnotherThreadTalksToThePedal : public PlayerOnPedal,
                                               public ::testing::WithParamInterface<StoreWhileRequestsCase>
{
};
} // namespace

// A store of the shown patch waits for the pedal, and for the request lock a move's thread may hold while it takes
// the device lock: the store, and the load that puts the edit back into the edit buffer before it, go without the
// device lock held. The edit is then stored in its own patch.
TEST_P (StoreWhileAnotherThreadTalksToThePedal, WaitsForTheRequestLockWithoutHoldingTheDeviceLock)
{
    const auto way = GetParam().way;
    ASSERT_TRUE (openG3n());
    auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
    ASSERT_NE (zxn, nullptr);
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    ASSERT_TRUE (view->getModified());
    ASSERT_NE (edit->edited, edit->stored);

    RequestSequenceOnAnotherThread requests (*zxn);

    if (way == StoreWay::apply)
    {
        requests.start();
        EXPECT_TRUE (view->applyChanges()) << "the pedal took the store";
    }
    else
    {
        bool reloaded = way != StoreWay::saveAfterThePedalReloadedIt;
        PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
        {
            questions.push_back (q);
            if (way == StoreWay::saveAfterThePedalReloadedIt)
            {
                zxnActions->pressFootswitch (edit->cell);
                reloaded = kz::test::waitUntil ([&] { return pedal->getEditBuffer() == edit->stored; }, 2000);
                kz::test::pump (300); // the pedal's report reaches the program while the question is up
            }
            requests.start();
            autoSave = false;
            return 1; // Save
        };

        const int next = edit->cell + 2;
        clickRow (next);
        ASSERT_TRUE (waitForShown (next));
        ASSERT_TRUE (reloaded) << "the footswitch put the stored patch back into the edit buffer";
        ASSERT_EQ (questions.size(), 1u);
    }

    ASSERT_TRUE (requests.wasStarted());
    EXPECT_TRUE (requests.tookTheDeviceLock()) << "the store held the device lock while it waited for the pedal";
    kz::test::pump (300);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (pedal->getCellImage (edit->cell), edit->edited) << "the edit is stored in its own patch";
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (edit->cell)), edit->edited) << "the program's copy is what it stored";
    }
    EXPECT_FALSE (view->getModified());
}

INSTANTIATE_TEST_SUITE_P (LeftEdit, StoreWhileAnotherThreadTalksToThePedal,
                          ::testing::Values (StoreWhileRequestsCase{ "Apply", StoreWay::apply },
                                             StoreWhileRequestsCase{ "Save", StoreWay::save },
                                             StoreWhileRequestsCase{ "SaveAfterThePedalReloadedThePatch",
                                                                     StoreWay::saveAfterThePedalReloadedIt }),
                          [] (const auto& info) { return std::string (info.param.name); });
