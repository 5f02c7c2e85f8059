#include "EditorViewSupport.h"

#include "cmn/core/Version.h"
#include "cmn/ui/PeerInput.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/editors/PlimPresetVolumeEditor.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimEditorParts.h"
#include "zoom/zxn/ZxNDevice.h"
#include "emulator/zxn/ZxnPatchImage.h"

#include <atomic>
#include <thread>

namespace
{
using namespace views_test;

bool autoSaveSetting() { return PlimMain::getInstance()->getProperties().getBoolValue ("auto.save.changes", false); }

/** The ids of a menu's items in order, 0 standing for a separator and -1 for a submenu. */
juce::Array<int> itemIds (const juce::PopupMenu& menu)
{
    juce::Array<int> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out.add (item.isSeparator ? 0 : item.subMenu != nullptr ? -1 : item.itemID);
    }
    return out;
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

using EditorView = EditorViewOnPedal;
} // namespace

//==============================================================================
TEST_F (EditorView, AKnobEditLoadsTheEditBufferOnlyAndApplyStoresItOnce)
{
    ASSERT_TRUE (openG3n());
    pedal->getTraffic().clear();
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, oldValue] = *edit;

    EXPECT_EQ (sent (0x45), 0) << "an edit never writes the pedal's memory";
    EXPECT_EQ (pedal->getCellImage (cell), stored);
    EXPECT_NE (pedal->getEditBuffer(), stored);
    EXPECT_TRUE (view->getModified());
    EXPECT_TRUE (view->getToolbar().getRevertButton()->isVisible());
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());

    view->applyChanges();
    kz::test::pump (100);

    EXPECT_EQ (sent (0x45), 1);
    EXPECT_EQ (pedal->getCellImage (cell), edited);
    EXPECT_FALSE (view->getModified());
    EXPECT_FALSE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_FALSE (view->isPatchModified()) << "the applied patch is the new snapshot";
}

TEST_F (EditorView, RevertPutsTheSnapshotBackIntoTheEditBufferAndTheMemory)
{
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, old] = *edit;
    ASSERT_NE (pedal->getEditBuffer(), stored);

    view->revertChanges();
    kz::test::pump (300);

    EXPECT_EQ (pedal->getEditBuffer(), stored);
    EXPECT_EQ (pedal->getCellImage (cell), stored);
    EXPECT_FALSE (view->getModified());
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getKnob().getValue(), old);
}

TEST_F (EditorView, AKnobTurnedOnThePedalThatTheEditorsCannotShowStillShowsApplyAndRevert)
{
    ASSERT_TRUE (openG3n());
    auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
    ASSERT_NE (zxn, nullptr);

    // A patch led by an effect the catalogue does not know (one of a newer firmware): the editors show none of
    // its knobs.
    const int target = device->getCurrentCell() + 3;
    auto image = kz::emulator::ZxnPatchImage::emptyPatch (kz::emulator::ZxnModel::byId ("zg3n"));
    image.name = "Newer";
    image.units.assign (3, {});
    image.units[0].id = 0x1C7F0010;
    image.units[0].on = 1;
    image.unitFlags = 1;
    const auto bytes = image.encode (736);
    const juce::MemoryBlock stored (bytes.data(), bytes.size());
    pedal->setCellImage (target, stored);
    ASSERT_EQ (zxn->requestPatchAt (target), "");

    zxnActions->pressFootswitch (target);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 600));
    ASSERT_FALSE (view->getModified());

    // The player turns its first knob on the pedal.
    zxnActions->turnKnob (0, 2, 28);
    ASSERT_NE (pedal->getEditBuffer(), stored);
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return pedal->getEditBuffer() == bytesOf (device->getCellData (target)); }, 5000))
        << "the program's copy is the pedal's edit buffer";
    kz::test::pump (300);

    EXPECT_TRUE (view->getModified()) << "the patch differs from the one its cell holds";
    EXPECT_TRUE (view->getToolbar().getRevertButton()->isVisible());
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());

    view->revertChanges();
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), stored);
    EXPECT_EQ (pedal->getCellImage (target), stored);
    EXPECT_FALSE (view->getModified());
}

TEST_F (EditorView, AnEditStoredWithThePedalsOwnStoreIsTheNewSnapshotAndRevertKeepsIt)
{
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, before, edited, oldValue] = *edit;
    ASSERT_TRUE (view->getModified());
    const double editedValue = knob->getKnob().getValue();

    // The player stores the edit with the pedal's own store: there is nothing left to apply or revert.
    zxnActions->storeEditBuffer();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! view->getModified(); }, 3000)) << "Apply and Revert stay";
    EXPECT_FALSE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_FALSE (view->getToolbar().getRevertButton()->isVisible());
    EXPECT_FALSE (view->isPatchModified());
    ASSERT_EQ (pedal->getCellImage (cell), edited);

    // Revert leaves the pedal with what it stored.
    view->revertChanges();
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), edited);
    EXPECT_EQ (pedal->getCellImage (cell), edited);
    EXPECT_NE (pedal->getCellImage (cell), before);

    // A later edit is reverted to the stored one, not to the patch before it.
    auto* again = findKnob();
    ASSERT_NE (again, nullptr);
    turn (*again);
    ASSERT_TRUE (waitForLoads (3));
    kz::test::pump (300);
    ASSERT_TRUE (view->getModified());
    view->revertChanges();
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), edited);
    EXPECT_EQ (pedal->getCellImage (cell), edited);
    EXPECT_FALSE (view->getModified());
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getKnob().getValue(), editedValue);
}

TEST_F (EditorView, AStoreOnThePedalOvertakenByALaterEditIsMeasuredAgainstWhatItStored)
{
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, first, oldValue] = *edit;
    const double firstValue = knob->getKnob().getValue();

    // A second turn waits in the damper as the pedal stores the first one.
    turn (*knob);
    zxnActions->storeEditBuffer();
    ASSERT_TRUE (waitForLoads (2));
    kz::test::pump (300);
    ASSERT_EQ (pedal->getCellImage (cell), first);
    ASSERT_NE (pedal->getEditBuffer(), first);

    EXPECT_TRUE (view->getModified()) << "the second turn is not stored";
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());
    EXPECT_TRUE (view->isPatchModified()) << "measured against the stored patch, not the edited copy";

    view->revertChanges();
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), first);
    EXPECT_EQ (pedal->getCellImage (cell), first);
    auto* shown = findKnob();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getKnob().getValue(), firstValue);
}

TEST_F (EditorView, AnEditSetBackToItsOldValueKeepsRevertButAsksNothingOnLeaving)
{
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    edit->knob->getKnob().setValue (edit->oldValue, PlimParamNumControl::syncNotification);
    kz::test::pump (400);

    EXPECT_TRUE (view->getModified());
    EXPECT_FALSE (view->isPatchModified());
    EXPECT_TRUE (view->canClose (false));
    EXPECT_TRUE (questions.empty());
}

TEST_F (EditorView, OnAB1onAKnobTurnedBackAfterApplyIsKeptAndRevertBringsBackTheAppliedEdit)
{
    ASSERT_TRUE (openB1on());
    pedal->getTraffic().clear();
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, applied, old] = *edit;
    ASSERT_NE (applied, stored);
    EXPECT_EQ (pedal->getCellImage (cell), applied) << "a B1on keeps what its edit buffer receives";
    EXPECT_TRUE (view->applyChanges());
    EXPECT_FALSE (view->getModified());

    // The same knob back to where it was: the patch as it was before the Apply, an edit of the applied one.
    knob->getKnob().setValue (old, PlimParamNumControl::syncNotification);
    ASSERT_TRUE (waitForLoads (2));
    kz::test::pump (300);
    EXPECT_EQ (pedal->getCellImage (cell), stored);
    EXPECT_EQ (bytesOf (device->getCellData (cell)), stored);
    EXPECT_TRUE (view->getModified());
    EXPECT_TRUE (view->getToolbar().getRevertButton()->isVisible());
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());

    view->revertChanges();
    kz::test::pump (300);
    EXPECT_EQ (pedal->getCellImage (cell), applied);
    EXPECT_EQ (pedal->getEditBuffer(), applied);
    EXPECT_FALSE (view->getModified());
}

// Revert on a B1on, which keeps each load of its edit buffer in the patch at once: the load that puts the patch back
// as stored is missed. A pedal that answers again right after is given the patch once more and keeps it, and the user
// is told, as news, that it took two tries; one that stays silent may still hold the discarded edit, and the user is
// told that plainly, as an error. Either way the program's copy is what the pedal holds once it answers.
struct MissedRevertCase
{
    const char* name;
    bool staysSilent;
};

void PrintTo (const MissedRevertCase& c, std::ostream* os) { *os << c.name; }

class RevertOnAB1onThatMissesTheReload : public EditorView, public ::testing::WithParamInterface<MissedRevertCase>
{
};

TEST_P (RevertOnAB1onThatMissesTheReload, NeverLeavesTheDiscardedEditUntold)
{
    const bool silent = GetParam().staysSilent;
    ASSERT_TRUE (openB1on());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, old] = *edit;
    ASSERT_EQ (pedal->getCellImage (cell), edited) << "a B1on keeps what its edit buffer receives";
    const auto label = device->getCellLabel (cell);

    if (silent)
        pedal->setMuteAfter (0, 0);
    else
        pedal->ignoreNextCommand (0x28);
    view->revertChanges();
    if (silent)
        pedal->setMuteFrom (0);

    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! boxes->texts.isEmpty(); }, 5000)) << "nothing was told";
    ASSERT_EQ (boxes->texts.size(), 1) << boxes->texts.joinIntoString ("\n");
    EXPECT_TRUE (boxes->texts[0].contains (label)) << boxes->texts[0];
    EXPECT_EQ (pedal->getCellImage (cell), silent ? edited : stored);
    if (silent)
    {
        EXPECT_TRUE (boxes->texts[0].contains ("discarded")) << boxes->texts[0];
        EXPECT_EQ (boxes->titles[0], "Error");
    }
    else
    {
        EXPECT_EQ (pedal->getEditBuffer(), stored);
        // The patch is as stored: news, its outcome first.
        EXPECT_TRUE (boxes->texts[0].startsWith ("The changes were discarded.")) << boxes->texts[0];
        EXPECT_EQ (boxes->icons[0], juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (boxes->titles[0], cmn::Version::current().getProductName());
    }

    EXPECT_TRUE (
        kz::test::waitUntil ([&] { return bytesOf (device->getCellData (cell)) == pedal->getCellImage (cell); }, 5000))
        << "the program's copy is not what the pedal holds";
    EXPECT_EQ (view->getModified(), silent);
}

INSTANTIATE_TEST_SUITE_P (EditorView, RevertOnAB1onThatMissesTheReload,
                          ::testing::Values (MissedRevertCase{ "MissedOnce", false },
                                             MissedRevertCase{ "SilentFromTheReload", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorView, LeavingAModifiedPatchAsksAndCancelKeepsThePatchAndItsRow)
{
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const int cell = edit->cell;
    pedal->getTraffic().clear();

    answer = 3;
    auto* list = view->getPresetListEditor();
    list->selectRow (cell + 1, true);
    kz::test::pump (600);

    ASSERT_EQ (questions.size(), 1u);
    const auto& q = questions[0];
    EXPECT_EQ (q.title, " ");
    EXPECT_EQ (q.message, "Do you want to save changes to patch \"" + device->getCellLabel (cell) + "\"?");
    EXPECT_EQ (q.toggleText, "Don't show this message again (Auto-save)");
    EXPECT_EQ (q.buttons, juce::StringArray ({ "Save", "Discard changes", "Cancel" }));
    EXPECT_FALSE (q.quitting);

    EXPECT_EQ (list->getSelectedRow(), cell);
    EXPECT_EQ (device->getCurrentCell(), cell);
    EXPECT_EQ (programChanges(), 0);
    EXPECT_TRUE (view->getModified());

    // At quit time the question has only two answers.
    EXPECT_FALSE (view->canClose (true));
    ASSERT_EQ (questions.size(), 2u);
    EXPECT_EQ (questions[1].buttons, juce::StringArray ({ "Yes", "Discard changes" }));
    EXPECT_TRUE (questions[1].quitting);
}

TEST_F (EditorView, SaveStoresThePatchAndTheToggleDiscardRevertsIt)
{
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, oldValue] = *edit;

    // "Discard changes" does not store the toggle and puts the old patch back.
    answer = 2;
    answerAutoSave = true;
    EXPECT_TRUE (view->canClose (false));
    kz::test::pump (200);
    EXPECT_EQ (pedal->getCellImage (cell), stored);
    EXPECT_EQ (pedal->getEditBuffer(), stored);
    EXPECT_FALSE (autoSaveSetting());

    // The edit reaches the pedal once the load damper has been quiet for a while: wait for that load.
    const int loads = sent (0x28);
    turn (*findKnob());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->isPatchModified(); }));
    ASSERT_TRUE (waitForLoads (loads + 1));
    kz::test::pump (300);
    const auto editedAgain = pedal->getEditBuffer();
    const int storesBefore = sent (0x45);

    answer = 1;
    EXPECT_TRUE (view->canClose (false));
    EXPECT_EQ (sent (0x45), storesBefore + 1);
    EXPECT_EQ (pedal->getCellImage (cell), editedAgain);
    EXPECT_TRUE (autoSaveSetting()) << "Save stores the toggle";
    juce::ignoreUnused (edited);
}

TEST_F (EditorView, WithAutoSaveTheModifiedPatchIsStoredWithoutAsking)
{
    PlimMain::getInstance()->getProperties().setValue ("auto.save.changes", true);
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, oldValue] = *edit;

    view->getPresetListEditor()->selectRow (cell + 1, true);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == cell + 1; }, 10000));

    EXPECT_TRUE (questions.empty());
    EXPECT_EQ (sent (0x45), 1);
    EXPECT_EQ (pedal->getCellImage (cell), edited);
    EXPECT_FALSE (view->getModified()) << "a newly selected patch is not modified";
}

/** A store of the shown patch that does not happen, and how leaving the patch asked for it. */
struct FailedStoreCase
{
    const char* name;
    /** The pedal does not answer the write; otherwise it refuses it with a status. */
    bool silent;
    /** Auto-save stores without asking; otherwise the user answers "Save". */
    bool autoSave;
};

void PrintTo (const FailedStoreCase& storeCase, std::ostream* out) { *out << storeCase.name; }

class EditorViewFailedStore : public EditorViewOnPedal, public ::testing::WithParamInterface<FailedStoreCase>
{
};

TEST_P (EditorViewFailedStore, LeavingThePatchKeepsTheEditPendingAndShowsWhy)
{
    const auto& storeCase = GetParam();
    PlimMain::getInstance()->getProperties().setValue ("auto.save.changes", storeCase.autoSave);
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, oldValue] = *edit;
    ASSERT_NE (edited, stored);

    if (storeCase.silent)
        pedal->setMuteOnCommand (0x45);
    else
        zxnProtocol->setStatusCode (0x45, 3);

    // "Save"; once the automatic store has failed, the question that follows is answered "Cancel".
    answer = storeCase.autoSave ? 3 : 1;
    pedal->getTraffic().clear();
    auto* list = view->getPresetListEditor();
    list->selectRow (cell + 1, true);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! boxes->texts.isEmpty(); }, 10000)) << "the failure is shown";
    kz::test::pump (600);

    EXPECT_EQ (sent (0x45), 1) << "the store was tried";
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].message.contains ("could not be saved"), storeCase.autoSave);
    EXPECT_TRUE (boxes->texts.contains (storeCase.silent ? "Device response timeout"
                                                         : "Device response error: Flash Write Error Defect"))
        << boxes->texts.joinIntoString ("\n");
    EXPECT_EQ (pedal->getCellImage (cell), stored) << "the pedal's memory holds what it held";
    EXPECT_EQ (pedal->getCurrentCell(), cell) << "the pedal stays on the patch";
    EXPECT_EQ (list->getSelectedRow(), cell) << "the list stays on the patch";
    EXPECT_EQ (view->getShownCell(), cell);
    EXPECT_TRUE (view->getModified()) << "the edit is still to be saved";
    EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());

    if (storeCase.silent)
        return; // a pedal that does not answer is let go: there is nothing more to store on

    // Once the pedal takes the store again, the same edit can be saved.
    EXPECT_TRUE (view->isPatchModified());
    zxnProtocol->setStatusCode (0x45, 0);
    EXPECT_TRUE (view->applyChanges());
    EXPECT_EQ (pedal->getCellImage (cell), edited);
    EXPECT_FALSE (view->getModified());
    EXPECT_FALSE (view->getToolbar().getApplyButton()->isVisible());
}

INSTANTIATE_TEST_SUITE_P (Stores, EditorViewFailedStore,
                          ::testing::Values (FailedStoreCase{ "refusedToSave", false, false },
                                             FailedStoreCase{ "refusedToAutoSave", false, true },
                                             FailedStoreCase{ "silentToSave", true, false },
                                             FailedStoreCase{ "silentToAutoSave", true, true }),
                          [] (const ::testing::TestParamInfo<FailedStoreCase>& info)
                          { return std::string (info.param.name); });

/** A knob edit of the shown patch whose load the pedal refuses, after some edits it took. */
struct RefusedLoadCase
{
    const char* name;
    /** Knob edits the pedal took before the refused one. */
    int editsTaken;
};

void PrintTo (const RefusedLoadCase& loadCase, std::ostream* out) { *out << loadCase.name; }

class EditorViewRefusedLoad : public EditorViewOnPedal, public ::testing::WithParamInterface<RefusedLoadCase>
{
};

TEST_P (EditorViewRefusedLoad, IsToldAndTheEditorShowsWhatThePedalPlays)
{
    const auto& loadCase = GetParam();
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();
    const auto stored = pedal->getCellImage (cell);

    for (int edit = 0; edit < loadCase.editsTaken; ++edit)
        ASSERT_TRUE (turnAKnobOfTheShownPatch().has_value());
    const auto playing = pedal->getEditBuffer();
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const double playingValue = knob->getKnob().getValue();

    zxnProtocol->failNextLoad (false);
    pedal->getTraffic().clear();
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! boxes->texts.isEmpty(); }, 5000)) << "the refusal is told";
    kz::test::pump (300);

    EXPECT_EQ (boxes->texts, juce::StringArray ("Unable to load a Patch Data to the device memory\n\nThe pedal did not "
                                                "take the change to patch \"" +
                                                device->getCellLabel (cell) +
                                                "\": the editor shows the patch as the pedal plays it."));
    EXPECT_EQ (zxnProtocol->getFailedLoads(), 1);
    EXPECT_EQ (sent (0x28), 1) << "the refused edit is not loaded again";
    EXPECT_EQ (pedal->getEditBuffer(), playing);
    EXPECT_EQ (bytesOf (device->getCellData (cell)), playing) << "the program's copy is what the pedal plays";
    knob = findKnob();
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getKnob().getValue(), playingValue) << "the knob shows what the pedal plays";
    EXPECT_EQ (view->getModified(), loadCase.editsTaken > 0) << "only an edit the pedal took is left to apply";
    EXPECT_EQ (view->getToolbar().getApplyButton()->isVisible(), loadCase.editsTaken > 0);
    EXPECT_EQ (pedal->getCellImage (cell), stored);

    // A pedal that refuses again is not told about once more; once it takes an edit, the two agree again.
    zxnProtocol->failNextLoad (false);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (2));
    kz::test::pump (300);
    EXPECT_EQ (boxes->texts.size(), 1);
    knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (3));
    kz::test::pump (300);
    EXPECT_EQ (zxnProtocol->getFailedLoads(), 2);
    EXPECT_NE (pedal->getEditBuffer(), playing);
    EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getEditBuffer());
    EXPECT_TRUE (view->getModified());
}

INSTANTIATE_TEST_SUITE_P (Loads, EditorViewRefusedLoad,
                          ::testing::Values (RefusedLoadCase{ "firstEdit", 0 }, RefusedLoadCase{ "laterEdit", 1 }),
                          [] (const ::testing::TestParamInfo<RefusedLoadCase>& info)
                          { return std::string (info.param.name); });

/** How the user gives up an edit of the shown patch whose return to the patch as stored the pedal refuses. */
enum class GivenUp
{
    discardedOnLeaving,        // clicks another row and answers "Discard changes"
    revertedThenLeftOnThePedal // Revert, then the footswitch of another patch
};

void PrintTo (GivenUp how, std::ostream* out)
{
    *out << (how == GivenUp::discardedOnLeaving ? "discardedOnLeaving" : "revertedThenLeftOnThePedal");
}

class EditorViewRefusedReturn : public EditorViewOnPedal, public ::testing::WithParamInterface<GivenUp>
{
};

// The G3n stores its edit buffer on leaving a patch; when it refuses the load that puts the stored patch back, the
// edit given up is still in its edit buffer as it leaves.
TEST_P (EditorViewRefusedReturn, TheEditGivenUpIsNotKeptInThePatchLeft)
{
    ASSERT_TRUE (openG3n());
    pedal->setStoreEditBufferOnLeave (true); // the pedal's own auto-save
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, oldValue] = *edit;
    const int target = cell + 3;
    const auto storedTarget = pedal->getCellImage (target);
    ASSERT_NE (pedal->getEditBuffer(), stored) << "the pedal plays the edit";

    zxnProtocol->failNextLoad (false);
    if (GetParam() == GivenUp::discardedOnLeaving)
    {
        answer = 2; // "Discard changes"
        auto& box = view->getPresetListEditor()->getListBox();
        kz::test::PeerInput input;
        input.click (box, box.getRowPosition (target, true).getCentre());
        ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target; }, 10000));
        ASSERT_EQ (questions.size(), 1u);
    }
    else
    {
        view->revertChanges();
        kz::test::pump (300);
        zxnActions->pressFootswitch (target);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target; }, 10000));
        EXPECT_TRUE (questions.empty());
    }
    kz::test::pump (500);

    EXPECT_EQ (zxnProtocol->getFailedLoads(), 1) << "the load of the stored patch was refused";
    ASSERT_EQ (boxes->texts.size(), 1) << "the user is told once";
    EXPECT_TRUE (boxes->texts[0].contains ("\"" + device->getCellLabel (cell) + "\"")) << boxes->texts[0];
    EXPECT_EQ (pedal->getCellImage (cell), stored) << "the edit given up is not kept in the patch left";
    EXPECT_EQ (bytesOf (device->getCellData (cell)), stored) << "the program's copy is what the pedal holds";
    EXPECT_EQ (pedal->getCellImage (target), storedTarget);
    EXPECT_EQ (pedal->getEditBuffer(), storedTarget) << "the pedal plays the patch chosen";
}

INSTANTIATE_TEST_SUITE_P (Ways, EditorViewRefusedReturn,
                          ::testing::Values (GivenUp::discardedOnLeaving, GivenUp::revertedThenLeftOnThePedal),
                          [] (const ::testing::TestParamInfo<GivenUp>& info)
                          {
                              return info.param == GivenUp::discardedOnLeaving
                                         ? std::string ("discardedOnLeaving")
                                         : std::string ("revertedThenLeftOnThePedal");
                          });

class EditorViewMissedReturn : public EditorViewOnPedal, public ::testing::WithParamInterface<GivenUp>
{
};

// As above, with the load that puts the stored patch back never answered: the program counts the pedal as lost,
// yet the pedal is still there and is sent on (to the patch clicked, the patch chosen, or at the close) with the
// edit given up in its edit buffer.
TEST_P (EditorViewMissedReturn, TheEditGivenUpIsNotKeptInThePatchLeft)
{
    ASSERT_TRUE (openG3n());
    pedal->setStoreEditBufferOnLeave (true); // the pedal's own auto-save
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto& [knob, cell, stored, edited, oldValue] = *edit;
    const int target = cell + 3;
    ASSERT_NE (pedal->getEditBuffer(), stored) << "the pedal plays the edit";

    zxnProtocol->failNextLoad (true);
    const int loads = sent (0x28);
    if (GetParam() == GivenUp::discardedOnLeaving)
    {
        answer = 2; // "Discard changes"
        auto& box = view->getPresetListEditor()->getListBox();
        kz::test::PeerInput input;
        input.click (box, box.getRowPosition (target, true).getCentre());
    }
    else
    {
        view->revertChanges();
    }
    ASSERT_TRUE (waitForLoads (loads + 1));
    // The pedal's silence lasts the request's time-out; the program then counts it as lost and lets it go.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! pedal->isEditMode(); }, 15000)) << "the link was ended";
    if (GetParam() == GivenUp::revertedThenLeftOnThePedal)
        pedal->pressCell (target);
    kz::test::pump (300);

    EXPECT_EQ (zxnProtocol->getFailedLoads(), 1) << "the load of the stored patch was missed";
    EXPECT_FALSE (boxes->texts.isEmpty()) << "the user is told the pedal did not answer";
    EXPECT_EQ (pedal->getCellImage (cell), stored) << "the edit given up is not kept in the patch left";
}

INSTANTIATE_TEST_SUITE_P (Ways, EditorViewMissedReturn,
                          ::testing::Values (GivenUp::discardedOnLeaving, GivenUp::revertedThenLeftOnThePedal),
                          [] (const ::testing::TestParamInfo<GivenUp>& info)
                          {
                              return info.param == GivenUp::discardedOnLeaving
                                         ? std::string ("discardedOnLeaving")
                                         : std::string ("revertedThenLeftOnThePedal");
                          });

TEST_F (EditorView, AnEditStillWaitingWhenAnotherPatchIsClickedStaysWithItsOwnPatch)
{
    const auto g3n = openG3nOnTheTestsClock (true); // the pedal's own auto-save
    ASSERT_NE (g3n.knob, nullptr);
    auto* const zxn = g3n.zxn;
    auto* const knob = g3n.knob;
    const auto clock = g3n.clock;
    const int cell = g3n.cell;
    const int target = cell + 7;
    const auto storedTarget = pedal->getCellImage (target);
    answer = 1; // "Save"

    // The user turns a knob and, while the load waits out the damper's quiet time, clicks another patch.
    turn (*knob);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return zxn->getLoadDamper().getPendingCell() == cell; }, 2000));
    auto& box = view->getPresetListEditor()->getListBox();
    kz::test::PeerInput input;
    input.click (box, box.getRowPosition (target, true).getCentre());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target; }, 10000));
    clock->advance (300);
    kz::test::pump (300);

    EXPECT_EQ (questions.size(), 1u);
    EXPECT_EQ (pedal->getEditBuffer(), storedTarget) << "the pedal plays the patch chosen";
    EXPECT_EQ (pedal->getCellImage (cell), bytesOf (device->getCellData (cell))) << "the saved edit stays saved";

    // Leaving the chosen patch, the pedal keeps it as it was.
    zxnActions->pressFootswitch (target + 1);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target + 1; }, 10000));
    EXPECT_EQ (pedal->getCellImage (target), storedTarget);
}

/** An edit still waiting for the damper's quiet time when the user is asked about leaving it, on a pedal that stores
    its edit buffer on leaving. */
struct AskedWhileWaitingCase
{
    const char* name;
    int answer;         // 1 "Save", 2 "Discard changes", 3 "Cancel"
    bool playerStepsOn; // the player steps on to another patch on the pedal while the question is up
};

void PrintTo (const AskedWhileWaitingCase& c, std::ostream* out) { *out << c.name; }

class EditorViewAskedWhileTheEditWaits : public EditorViewOnPedal,
                                         public ::testing::WithParamInterface<AskedWhileWaitingCase>
{
};

TEST_P (EditorViewAskedWhileTheEditWaits, TheEditReachesThePedalOnlyOnceTheUserKeptIt)
{
    const auto& param = GetParam();
    const auto g3n = openG3nOnTheTestsClock (true); // the pedal's own auto-save
    ASSERT_NE (g3n.knob, nullptr);
    auto* const zxn = g3n.zxn;
    auto* const knob = g3n.knob;
    const auto clock = g3n.clock;
    const int cell = g3n.cell;
    const int clicked = cell + 3, away = cell + 5;
    const auto stored = pedal->getCellImage (cell);

    // The question stays up well past the quiet time; the player may step on meanwhile.
    int loadsWhileAsked = -1;
    bool steppedOn = false;
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        const int loads = sent (0x28);
        clock->advance (1000);
        kz::test::pump (400);
        if (param.playerStepsOn)
        {
            steppedOn = stepPedalTo (away);
        }
        loadsWhileAsked = sent (0x28) - loads;
        autoSave = false;
        return param.answer;
    };

    // The user turns a knob and, while its load waits out the quiet time, clicks another patch.
    turn (*knob);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return zxn->getLoadDamper().getPendingCell() == cell; }, 2000));
    const auto edited = bytesOf (device->getCellData (cell));
    ASSERT_NE (edited, stored);
    auto& box = view->getPresetListEditor()->getListBox();
    kz::test::PeerInput input;
    input.click (box, box.getRowPosition (clicked, true).getCentre());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 5000));
    ASSERT_EQ (steppedOn, param.playerStepsOn);
    clock->advance (1000);
    kz::test::pump (400);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    EXPECT_EQ (loadsWhileAsked, 0) << "the edit asked about stays in the program while the question is up";
    EXPECT_EQ (zxn->getLoadDamper().getHeldCell(), -1) << "the answer ends the hold";

    // The pedal, wherever it is now, leaves for one more patch: what it keeps in the cell asked about is the edit
    // only when the user saved it, or cancelled and stayed with it on the patch.
    if (device->getCurrentCell() == cell)
    {
        zxnActions->pressFootswitch (away + 1);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == away + 1; }, 10000));
        ASSERT_TRUE (kz::test::settle (*ports, 300));
    }

    const bool kept = param.answer == 1 || (param.answer == 3 && ! param.playerStepsOn);
    EXPECT_EQ (pedal->getCellImage (cell), kept ? edited : stored)
        << (kept ? "the edit the user kept is in its cell" : "an edit the user did not keep never reached the cell");
    EXPECT_EQ (pedal->getCellImage (cell), bytesOf (device->getCellData (cell)))
        << "the program's copy of the patch asked about is what the pedal holds";
}

INSTANTIATE_TEST_SUITE_P (
    EditorView, EditorViewAskedWhileTheEditWaits,
    ::testing::Values (AskedWhileWaitingCase{ "DiscardAfterTheFootswitch", 2, true },
                       AskedWhileWaitingCase{ "Discard", 2, false },
                       AskedWhileWaitingCase{ "SaveAfterTheFootswitch", 1, true },
                       AskedWhileWaitingCase{ "Save", 1, false },
                       AskedWhileWaitingCase{ "CancelAfterTheFootswitch", 3, true },
                       AskedWhileWaitingCase{ "Cancel", 3, false }),
    [] (const auto& info) { return std::string (info.param.name); });

/** An edit asked about while the player steps on the pedal to another patch and back: the pedal comes back to the
    patch as stored when the edit never reached it (held back while the question is up) or the pedal drops its edit
    buffer on leaving. */
struct SteppedAwayAndBackCase
{
    const char* name;
    bool storeOnLeave;      // the pedal's own auto-save
    bool loadedBeforeAsked; // the edit's load went to the pedal before the question came up
    bool turnedOnThePedal = false; // back on the patch, the player turns a knob on the pedal before the answer
};

void PrintTo (const SteppedAwayAndBackCase& c, std::ostream* out) { *out << c.name; }

class EditorViewCancelAfterSteppingAwayAndBack : public EditorViewOnPedal,
                                                 public ::testing::WithParamInterface<SteppedAwayAndBackCase>
{
};

/** Cancel keeps the user on the edit: the window still shows it as unsaved and the pedal plays it. A knob the player
    turned on the pedal after coming back is the last word on what the pedal plays: Cancel puts the edit asked about
    back only over a copy that holds the patch as stored (reloaded so on the way back); loaded over the turn, the
    pedal and the program would end on the old edit and nobody would know the turn was gone. */
TEST_P (EditorViewCancelAfterSteppingAwayAndBack, KeepsTheEditOrThePlayersLaterTurn)
{
    const auto& param = GetParam();
    const auto g3n = openG3nOnTheTestsClock (param.storeOnLeave);
    ASSERT_NE (g3n.knob, nullptr);
    auto* const zxn = g3n.zxn;
    auto* const knob = g3n.knob;
    const auto clock = g3n.clock;
    const int cell = g3n.cell;
    const int clicked = cell + 3, away = cell + 5;
    const auto stored = pedal->getCellImage (cell);

    bool back = false;
    juce::MemoryBlock turnedOnPedal;
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        clock->advance (1000);
        kz::test::pump (400);
        back = stepPedalTo (away) && stepPedalTo (cell);
        if (param.turnedOnThePedal)
        {
            // The program reads the turn into its copy.
            zxnActions->turnKnob (0, 2, 7);
            turnedOnPedal = pedal->getEditBuffer();
            back = back && kz::test::waitUntil (
                               [&] { return bytesOf (device->getCellData (cell)) == turnedOnPedal; }, 5000);
        }
        autoSave = false;
        return 3;
    };

    turn (*knob);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return zxn->getLoadDamper().getPendingCell() == cell; }, 2000));
    const auto edited = bytesOf (device->getCellData (cell));
    ASSERT_NE (edited, stored);
    if (param.loadedBeforeAsked)
    {
        clock->advance (1000);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return zxn->getLoadDamper().getPendingCell() < 0; }, 2000));
        ASSERT_TRUE (kz::test::settle (*ports, 300));
        ASSERT_EQ (pedal->getEditBuffer(), edited);
    }
    auto& box = view->getPresetListEditor()->getListBox();
    kz::test::PeerInput input;
    input.click (box, box.getRowPosition (clicked, true).getCentre());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 5000));
    ASSERT_TRUE (back);
    clock->advance (1000);
    kz::test::pump (400);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    ASSERT_EQ (view->getShownCell(), cell);
    if (param.turnedOnThePedal)
    {
        ASSERT_NE (turnedOnPedal, edited);
        EXPECT_EQ (pedal->getEditBuffer(), turnedOnPedal)
            << "the player's turn on the pedal was undone by Cancel"
            << (pedal->getEditBuffer() == edited ? " (the pedal plays the old edit again)" : "");
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getEditBuffer());
        return;
    }

    EXPECT_TRUE (view->isPatchModified()) << "the edit the user stayed with is still unsaved on screen";
    EXPECT_EQ (bytesOf (device->getCellData (cell)), edited);
    EXPECT_EQ (pedal->getEditBuffer(), edited) << "the pedal plays the edit shown";
    EXPECT_EQ (pedal->getCellImage (cell), param.storeOnLeave && param.loadedBeforeAsked ? edited : stored)
        << "nothing was stored but what the pedal kept on leaving";
}

INSTANTIATE_TEST_SUITE_P (
    EditorView, EditorViewCancelAfterSteppingAwayAndBack,
    ::testing::Values (
        SteppedAwayAndBackCase{ "WaitingEditOnAPedalThatStoresOnLeaving", true, false },
        SteppedAwayAndBackCase{ "WaitingEditOnAPedalThatKeepsNothing", false, false },
        SteppedAwayAndBackCase{ "LoadedEditOnAPedalThatKeepsNothing", false, true },
        SteppedAwayAndBackCase{ "LoadedEditOnAPedalThatStoresOnLeaving", true, true },
        SteppedAwayAndBackCase{ "WaitingEditOnAPedalThatKeepsNothingThenAKnobOnThePedal", false, false, true },
        SteppedAwayAndBackCase{ "LoadedEditOnAPedalThatStoresOnLeavingThenAKnobOnThePedal", true, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

/** Cancel after the player stepped away and back on a G3n whose edit was held back while asked: the pedal plays the
    patch as stored, and Cancel puts the edit back and loads it. Then that load meets a mishap. */
enum class PutBackMishap
{
    refused,       // the pedal refuses the load
    pressedBefore, // the player steps on to another patch just before the load reaches the pedal
    pressedAfter   // the player steps on to another patch once the pedal took the load, before its answer arrives
};

struct PutBackCase
{
    const char* name;
    PutBackMishap mishap;
    bool storeOnLeave; // the pedal's own auto-save
};

void PrintTo (const PutBackCase& c, std::ostream* out) { *out << c.name; }

class EditorViewCancelPutBack : public EditorViewOnPedal, public ::testing::WithParamInterface<PutBackCase>
{
};

/** A refused load must not leave the window showing the edit as what the pedal plays with nobody told, and the edit
    must not be written anywhere. A footswitch pressed while the load is on its way must not leave the edit in the
    patch pressed, nor the patch left marked with an edit its cell does not hold. */
TEST_P (EditorViewCancelPutBack, LeavesEveryPatchAsThePedalHoldsItOrTellsTheUser)
{
    const auto& param = GetParam();
    const auto g3n = openG3nOnTheTestsClock (param.storeOnLeave);
    ASSERT_NE (g3n.knob, nullptr);
    auto* const zxn = g3n.zxn;
    auto* const knob = g3n.knob;
    const auto clock = g3n.clock;
    const int cell = g3n.cell;
    const int clicked = cell + 3, away = cell + 5, pressed = cell + 1;
    const auto stored = pedal->getCellImage (cell);
    const auto storedPressed = pedal->getCellImage (pressed);
    ASSERT_NE (stored, storedPressed);

    bool back = false;
    int loadsBeforeCancel = -1;
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        clock->advance (1000);
        kz::test::pump (400);
        back = stepPedalTo (away) && stepPedalTo (cell) && pedal->getEditBuffer() == stored;
        loadsBeforeCancel = sent (0x28);

        // Armed last: the next load is the one that puts the edit back.
        switch (param.mishap)
        {
        case PutBackMishap::refused:
            zxnProtocol->failNextLoad (false);
            break;
        case PutBackMishap::pressedBefore:
            // The pedal tells of the press only after its latency: the load goes out before the program knows.
            pedal->setLatency (400);
            zxnActions->pressFootswitch (pressed);
            break;
        case PutBackMishap::pressedAfter:
            pedal->setLatency (400);
            zxnActions->pressAfterNextLoadOrSelection (pressed);
            break;
        }
        autoSave = false;
        return 3; // "Cancel"
    };

    turn (*knob);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return zxn->getLoadDamper().getPendingCell() == cell; }, 2000));
    const auto edited = bytesOf (device->getCellData (cell));
    ASSERT_NE (edited, stored);
    auto& box = view->getPresetListEditor()->getListBox();
    kz::test::PeerInput input;
    input.click (box, box.getRowPosition (clicked, true).getCentre());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 5000));
    ASSERT_TRUE (back) << "the pedal came back to the patch as stored";
    ASSERT_EQ (sent (0x28), loadsBeforeCancel + 1) << "Cancel put the edit back";
    for (int i = 0; i < 3; ++i)
    {
        clock->advance (1000);
        kz::test::pump (400);
    }
    pedal->setLatency (0);
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    kz::test::pump (300);

    const int now = param.mishap == PutBackMishap::refused ? cell : pressed;
    ASSERT_EQ (pedal->getCurrentCell(), now);
    ASSERT_TRUE (waitForShownCell());
    EXPECT_EQ (bytesOf (device->getCellData (now)), pedal->getEditBuffer())
        << "the program's copy of the patch shown is what the pedal plays";
    EXPECT_EQ (view->isPatchModified(), pedal->getEditBuffer() != pedal->getCellImage (now))
        << "the window shows an edit exactly when the pedal plays one";

    if (param.mishap == PutBackMishap::refused)
    {
        EXPECT_EQ (zxnProtocol->getFailedLoads(), 1);
        EXPECT_EQ (pedal->getCellImage (cell), stored) << "the edit was written nowhere";
        if (pedal->getEditBuffer() != edited)
        {
            ASSERT_EQ (boxes->texts.size(), 1) << "the edit is gone from the pedal: the user is told once";
            EXPECT_TRUE (boxes->texts[0].contains ("\"" + device->getCellLabel (cell) + "\"")) << boxes->texts[0];
        }
        return;
    }

    EXPECT_FALSE (zxnActions->isPressAfterLoadOrSelectionArmed());
    EXPECT_EQ (pedal->getCellImage (pressed), storedPressed) << "the edit did not land in the patch pressed";
    EXPECT_EQ (pedal->getEditBuffer(), storedPressed) << "the pedal plays the patch pressed as stored";
    EXPECT_EQ (pedal->getCellImage (cell),
               param.storeOnLeave && param.mishap == PutBackMishap::pressedAfter ? edited : stored)
        << "the patch left holds the edit only when the pedal had it and kept it on leaving";
    EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getCellImage (cell))
        << "the program's copy of the patch left is what its cell holds";

    // Leaving the patch pressed, the pedal keeps it as it was.
    zxnActions->pressFootswitch (pressed + 1);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == pressed + 1; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    EXPECT_EQ (pedal->getCellImage (pressed), storedPressed) << "the pedal kept the edit in the patch pressed";
}

INSTANTIATE_TEST_SUITE_P (
    EditorView, EditorViewCancelPutBack,
    ::testing::Values (
        PutBackCase{ "Refused", PutBackMishap::refused, true },
        PutBackCase{ "FootswitchBeforeTheLoadOnAPedalThatStoresOnLeaving", PutBackMishap::pressedBefore, true },
        PutBackCase{ "FootswitchBeforeTheLoadOnAPedalThatKeepsNothing", PutBackMishap::pressedBefore, false },
        PutBackCase{ "FootswitchAfterTheLoadOnAPedalThatStoresOnLeaving", PutBackMishap::pressedAfter, true },
        PutBackCase{ "FootswitchAfterTheLoadOnAPedalThatKeepsNothing", PutBackMishap::pressedAfter, false }),
    [] (const auto& info) { return std::string (info.param.name); });

/** What the player does right after turning the knob of the patch still shown while a second click waits. */
enum class AfterTheKnob
{
    nothing,
    revert // the Revert button, which loads the stored patch at once
};

void PrintTo (AfterTheKnob after, std::ostream* out) { *out << (after == AfterTheKnob::revert ? "revert" : "nothing"); }

class EditorViewQuickClicks : public EditorViewOnPedal, public ::testing::WithParamInterface<AfterTheKnob>
{
};

TEST_P (EditorViewQuickClicks, AnEditMadeWhileAQuickSecondClickWaitsNeverReachesThePatchThePedalIsOn)
{
    ASSERT_TRUE (openG3n());
    auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
    ASSERT_NE (zxn, nullptr);
    pedal->setStoreEditBufferOnLeave (true); // the pedal's own auto-save
    const int cell = device->getCurrentCell();
    std::vector<juce::MemoryBlock> before;
    for (int c = 0; c < cell + 10; ++c)
        before.push_back (pedal->getCellImage (c));
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);

    // A pedal slow to report the patch it took. The player clicks two rows at once (the second waits for
    // further clicks) and turns a knob of the patch still shown.
    pedal->setLatency (100);
    kz::test::pump (500); // clear of the selection made at the opening
    auto& box = view->getPresetListEditor()->getListBox();
    kz::test::PeerInput input;
    input.click (box, box.getRowPosition (cell + 5, true).getCentre());
    kz::test::pump (10);
    input.click (box, box.getRowPosition (cell + 6, true).getCentre());
    kz::test::pump (10);
    ASSERT_EQ (zxn->getPendingSelection(), cell + 6) << "the second selection waits";
    turn (*knob);
    const bool reverted = GetParam() == AfterTheKnob::revert;
    if (reverted)
    {
        // What the Revert button's command runs.
        ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getToolbar().getRevertButton()->isShowing(); }, 50));
        view->revertChanges();
        EXPECT_FALSE (view->getModified());
    }
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == cell + 6; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 600));

    EXPECT_EQ (pedal->getEditBuffer(), before[(size_t)cell + 6]) << "the pedal plays the patch chosen";
    for (int c = 0; c < (int)before.size(); ++c)
    {
        // The edit is stored with the patch it was made to only by a pedal that stores what it leaves.
        if (c == cell && ! reverted)
            continue;
        EXPECT_EQ (pedal->getCellImage (c), before[(size_t)c]) << "cell " << c;
    }
}

INSTANTIATE_TEST_SUITE_P (KnobTurned, EditorViewQuickClicks,
                          ::testing::Values (AfterTheKnob::nothing, AfterTheKnob::revert),
                          [] (const ::testing::TestParamInfo<AfterTheKnob>& info)
                          { return info.param == AfterTheKnob::revert ? "ThenRevert" : "Only"; });

TEST_F (EditorView, ARowOfMinusOneSelectsNoCell)
{
    ASSERT_TRUE (openG3n());
    pedal->getTraffic().clear();

    view->getPresetListEditor()->selectRow (-1, true);
    view->editorChanged (view->getPresetListEditor());
    kz::test::pump (600);

    EXPECT_EQ (programChanges(), 0);
}

/** Runs a job on a thread of its own and hands the message thread to the test right after the completion,
    before anything the completion posted (the device's change message) has been delivered. */
class CompletionHookRunner : public ProgressRunner
{
public:
    void launch (Job job) override
    {
        worker = std::thread (
            [this, job = std::move (job)]() mutable
            {
                if (job.run)
                {
                    NoExit task;
                    job.run (task);
                }
                juce::MessageManager::callAsync (
                    [this, completion = std::move (job.completion)]
                    {
                        if (beforeCompletion)
                            beforeCompletion();
                        if (completion)
                            completion (false);
                        if (afterCompletion)
                            afterCompletion();
                        completed = true;
                    });
            });
    }

    ~CompletionHookRunner() override
    {
        if (worker.joinable())
            worker.join();
    }

    std::function<void()> beforeCompletion, afterCompletion;
    std::atomic<bool> completed{ false };

private:
    struct NoExit : ProgressTask
    {
        bool shouldExit() const override { return false; }
        void setProgressValue (double) override {}
    };

    std::thread worker;
};

TEST_F (EditorView, AQuitRightAfterAMoveOfTheShownPatchAsksNothing)
{
    ASSERT_TRUE (openG3n());
    ASSERT_TRUE (pressCell (0));
    ASSERT_NE (device->getPresetName (0), device->getPresetName (1)) << "the patch that takes its place differs";

    auto hooked = std::make_shared<CompletionHookRunner>();
    ProgressRunner::set (hooked);
    // The pedal answers the move's selection of the new position only later: until then the current cell
    // is the one the shown patch left, which now holds another patch.
    hooked->beforeCompletion = [this] { pedal->setLatency (300); };
    bool mayQuit = false;
    hooked->afterCompletion = [&] { mayQuit = view->canClose (true); };

    device->insertCellToCurrentCellPos (2);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return hooked->completed.load(); }, 20000));
    ProgressRunner::set (runner);

    EXPECT_TRUE (mayQuit);
    EXPECT_TRUE (questions.empty()) << "the moved patch is not an edit of the position it left";
    EXPECT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 2; }, 5000));
    EXPECT_TRUE (view->canClose (true));
    EXPECT_TRUE (questions.empty());
}

// A G3n shown on row 1, whose patch is then moved to row 2 with the move's worker held at its start.
class EditorViewMovingRow1 : public EditorViewOnPedal
{
protected:
    // Shows row 1 and keeps what the first four cells held.
    void showRow1()
    {
        ASSERT_TRUE (openG3n());
        ASSERT_TRUE (pressCell (1));
        kz::test::pump (300);
        for (int c = 0; c < 4; ++c)
            before.push_back (pedal->getCellImage (c));
        ASSERT_NE (before[1], before[2]);
    }

    // Lets the held move run to its end; rows 1 and 2 are then exchanged in the pedal and in the program's copies.
    void finishMove()
    {
        runner->releaseStarts();
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 20000));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == 2; }, 10000));
        kz::test::pump (600);
        ASSERT_TRUE (kz::test::settle (*ports, 300));

        auto expected = before;
        std::swap (expected[1], expected[2]);
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ (pedal->getCellImage (c), expected[(size_t)c]) << "cell " << c;
            EXPECT_EQ (bytesOf (device->getCellData (c)), pedal->getCellImage (c))
                << "the program's copy of cell " << c;
        }
    }

    std::vector<juce::MemoryBlock> before;
};

// A knob turned with the mouse tells the view of its new value only through queued messages. A dropped row whose
// pedal is already on the dragged patch may start its move in between: the view saw nothing modified, so nothing was
// asked, and the turn reaches the view while the move runs. The pedal's memory then holds each of its patches as it
// held them, moved, and no cell holds the turn.
TEST_F (EditorViewMovingRow1, AKnobTurnStillOnItsWayWhenAMoveStartsIsNeitherMovedNorStoredAndTheUserIsTold)
{
    showRow1();
    ASSERT_FALSE (HasFatalFailure());
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);

    runner->holdStarts();
    auto& control = knob->getKnob();
    const double old = control.getValue();
    control.setValue (old < control.getMaximum() ? old + 1.0 : old - 1.0, PlimParamNumControl::asyncNotification);

    // What the patch list does once the pedal is on the dropped row.
    ASSERT_TRUE (view->confirmShownPatchMove()) << "the view cannot see the turn yet, so it asks nothing";
    device->insertCellToCurrentCellPos (2);
    kz::test::pump (300); // the turn reaches the view; the move's worker has not begun
    finishMove();
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_EQ (pedal->getEditBuffer(), before[1]) << "the pedal is on the moved patch as it is stored";
    EXPECT_FALSE (view->getModified());
    EXPECT_TRUE (questions.empty());
    auto* splash = PlimMain::getInstance()->getMessageSplash();
    ASSERT_NE (splash, nullptr) << "the user is told that the turn was not made";
    EXPECT_EQ (splash->getText().getText(), "The change was not made: a patch was being moved.");
}

// Clicking another effect of the shown patch only shows that effect's parameters: no byte of any patch changes.
// While a move runs there is then nothing to refuse, and the user is told nothing; the move goes on as asked.
TEST_F (EditorViewMovingRow1, AnEffectClickedWhileAMoveRunsIsNoChangeAndNothingIsSaid)
{
    showRow1();
    ASSERT_FALSE (HasFatalFailure());
    auto* chain = view->getEffectsEditor()->getChain();
    ASSERT_NE (chain, nullptr);
    ASSERT_GE (chain->getNumItems(), 2) << "the shown patch has another effect to click";
    const int other = chain->getSelectedIndex() == 0 ? 1 : 0;

    PlimMain::getInstance()->showMessageSplash ({}); // none left from an earlier test
    runner->holdStarts();
    ASSERT_TRUE (view->confirmShownPatchMove());
    device->insertCellToCurrentCellPos (2);
    ASSERT_TRUE (device->isMoveUnderway());
    chain->getItem (other)->triggerClick();
    kz::test::pump (300);
    EXPECT_EQ (chain->getSelectedIndex(), other) << "the effect clicked shows its parameters";
    auto* splash = PlimMain::getInstance()->getMessageSplash();
    EXPECT_FALSE (splash != nullptr && splash->isVisible() && splash->getText().getText().contains ("not made"))
        << "nothing was refused";

    finishMove();
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_FALSE (view->getModified());
    EXPECT_TRUE (questions.empty());
}

//==============================================================================
TEST_F (EditorView, APatchSelectedOnThePedalIsShownUnmodified)
{
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();

    ASSERT_TRUE (pressCell (cell + 2));
    EXPECT_FALSE (view->getModified());
    EXPECT_EQ (view->getPresetListEditor()->getSelectedRow(), cell + 2);
    EXPECT_EQ (view->getSnapshotCell(), cell + 2);
}

//==============================================================================
TEST_F (EditorView, ThePatchTextHasItsHeaderEffectLinesAndRules)
{
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();
    PlimEffectInfoSet set;
    int selected = -1;
    device->getPresetEffects (cell, set, &selected);
    ASSERT_GE (set.effects.size(), 2u);

    // The second effect switched off.
    set.effects[1]->setOn (0);
    set.effects[0]->setOn (1);
    device->setPresetEffects (cell, set, selected);

    const auto text = view->describePatchAsText (cell);
    const auto rule = juce::String::repeatedString ("=", 63);

    EXPECT_TRUE (text.startsWith ("\r\n" + rule + "\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\n" + rule + "\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);

    auto lines = juce::StringArray::fromTokens (text.replace ("\r\n", "\n"), "\n", "");
    lines.remove (lines.size() - 1); // after the last CR LF
    ASSERT_GT (lines.size(), 10);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], rule);
    EXPECT_EQ (lines[2], "Device: Zoom G3n (Firmware ver. " + device->getFirmwareVersion() + ")");
    EXPECT_EQ (device->getFirmwareVersion().length(), 4);
    EXPECT_EQ (lines[3], "Device cell: " + device->getCellLabel (cell));
    EXPECT_EQ (lines[4], "Patch name: " + device->getPresetName (cell));
    EXPECT_EQ (lines[5], "Patch description: " + device->getPresetDescription (cell));
    EXPECT_EQ (lines[6], "");
    EXPECT_EQ (lines[7], "Effects: {");
    EXPECT_EQ (lines[8], "");

    const auto& first = *set.effects[0];
    const auto category = first.getGroup() != nullptr ? first.getGroup()->name : juce::String();
    EXPECT_EQ (lines[9], "  Effect: \"" + first.getName() + "\" (" + category + "), active - \"yes\"");
    ASSERT_GT (first.getNumParams(), 0);
    EXPECT_EQ (lines[10],
               "      \"" + first.getParams()[0]->getName() + "\"\t= " + first.getParams()[0]->getValueText());

    const int second = 9 + first.getNumParams() + 2;
    EXPECT_EQ (lines[second - 1], "");
    EXPECT_TRUE (lines[second].startsWith ("  Effect: \"" + set.effects[1]->getName() + "\""));
    EXPECT_TRUE (lines[second].endsWith (", active - \"no\""));

    EXPECT_EQ (lines[lines.size() - 3], "");
    EXPECT_EQ (lines[lines.size() - 2], "}; // Generated by " + cmn::Version::current().getApplicationName() + " " +
                                            cmn::Version::current().getVersionText() + " (https://kestrum.example)");
    EXPECT_EQ (lines[lines.size() - 1], rule);
}

/** The user clicks the next patch in the list and the player at once steps back to the shown patch with the
    footswitch, then turns a knob of it in the window. The pedal is on the shown patch and keeps what its edit
    buffer receives: the turn must reach it and stay. */
TEST_F (EditorView, AKnobTurnedAfterTheFootswitchBackToTheShownPatchReachesThePedal)
{
    ASSERT_TRUE (openMs50g());
    const int cell = device->getCurrentCell();
    const int target = cell + 1;
    const auto stored = pedal->getCellImage (cell);

    auto& box = view->getPresetListEditor()->getListBox();
    kz::test::PeerInput input;
    input.click (box, box.getRowPosition (target, true).getCentre());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getCurrentCell() == target; }, 5000));
    pedal->pressCell (cell);
    kz::test::pump (50);
    ASSERT_EQ (view->getShownCell(), cell) << "the pedal reported the clicked patch before the footswitch";

    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const double old = turn (*knob);
    const double turned = knob->getKnob().getValue();
    ASSERT_NE (old, turned);

    // Three seconds of the device's polls.
    kz::test::pump (3000);

    EXPECT_EQ (pedal->getCurrentCell(), cell);
    EXPECT_EQ (view->getShownCell(), cell);
    EXPECT_NE (pedal->getCellImage (cell), stored)
        << "the turn never reached the pedal (edit-buffer loads sent: " << sent (0x28) << ")";
    EXPECT_EQ (knob->getKnob().getValue(), turned) << "the window took the turn back";
}

TEST_F (EditorView, AnEmptyChainPositionHasOnlyItsName)
{
    ASSERT_TRUE (openMs50g());
    const int cell = device->getCurrentCell();
    PlimEffectInfoSet set;
    int selected = -1;
    device->getPresetEffects (cell, set, &selected);
    auto empty = device->getEffectFactory()->getEffectInfo (0);
    ASSERT_NE (empty, nullptr);
    set.effects.insert (set.effects.begin(), empty->clone());
    device->setPresetEffects (cell, set, 0);
    device->getPresetEffects (cell, set, &selected);
    ASSERT_EQ (set.effects[0]->getId(), 0);

    const auto text = view->describePatchAsText (cell);
    const auto line = "\r\n  Effect: \"" + set.effects[0]->getName() + "\"\r\n";
    EXPECT_TRUE (text.contains (line)) << text;
    // The next line is the empty line before the next effect, not a parameter.
    EXPECT_TRUE (text.contains (line + "\r\n  Effect: ")) << text;
}

TEST_F (EditorView, CutLeavesTheEmptyPatchAndPasteBringsItIntoAnotherCellWhichApplyStores)
{
    ASSERT_TRUE (openG3n());
    const int from = device->getCurrentCell();
    const int to = from + 3;
    const auto original = pedal->getCellImage (from);
    const auto empty = bytesOf (device->getEffectFactory()->createDefaultPresetData (device->getDeviceId()));
    ASSERT_FALSE (view->hasClipboardPatch());

    view->copyPatchToClipboard();
    view->clearPatch();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == empty; }));
    kz::test::pump (300);

    EXPECT_TRUE (view->hasClipboardPatch());
    EXPECT_TRUE (view->getModified());
    EXPECT_EQ (pedal->getCellImage (from), original) << "cut changes the edit buffer, not the memory";
    EXPECT_EQ (device->getPresetDescription (from), "");
    EXPECT_TRUE (clipboardText.contains ("Patch name: "));

    // Revert, so that leaving asks nothing, then the pedal moves on.
    view->revertChanges();
    ASSERT_TRUE (pressCell (to));
    const auto target = pedal->getCellImage (to);

    view->pasteClipboardPatch();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == original; }));
    kz::test::pump (300);
    EXPECT_TRUE (view->getModified());
    EXPECT_EQ (pedal->getCellImage (to), target);

    view->applyChanges();
    EXPECT_EQ (pedal->getCellImage (to), original);
    EXPECT_EQ (pedal->getCellImage (from), original);
}

TEST_F (EditorView, PasteBeforeAnyCopyIsDisabledAndDoesNothing)
{
    ASSERT_TRUE (openG3n());
    pedal->getTraffic().clear();

    view->pasteClipboardPatch();
    kz::test::pump (400);

    EXPECT_EQ (sent (0x28), 0);
    EXPECT_FALSE (view->getModified());
}

TEST_F (EditorView, APatchOfAnotherFamilyIsNeverPasted)
{
    ASSERT_TRUE (openG3n());
    pedal->getTraffic().clear();

    // An MS-50G image, which the G3n's factory does not accept.
    auto foreign = std::make_shared<PlimRawPresetData>();
    const juce::uint8 bytes[] = { 0xF0, 0x52, 0x00, 0x58, 0x28, 0x01, 0x02, 0xF7 };
    foreign->setData (bytes, (int)sizeof (bytes));

    EXPECT_FALSE (view->pastePatch (foreign, "foreign"));
    kz::test::pump (400);
    EXPECT_EQ (sent (0x28), 0);
    EXPECT_NE (device->getPresetDescription (device->getCurrentCell()), "foreign");
}

TEST_F (EditorView, ADownloadedPatchIsValidatedBeforeItReachesTheEditBuffer)
{
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();

    // A record that claims to come from a classic pedal.
    auto foreign = std::make_shared<PlimPresetInfo>();
    foreign->fromDeviceCell (*device, cell + 1);
    foreign->setDeviceId (0x58);
    pedal->getTraffic().clear();

    view->setPendingDownloadedPatch (cell, foreign);
    view->forgetShownCell();
    view->refreshFromDevice();
    kz::test::pump (400);

    EXPECT_EQ (sent (0x28), 0);
    EXPECT_FALSE (view->getModified());
    ASSERT_FALSE (boxes->texts.isEmpty());
    EXPECT_TRUE (boxes->texts[boxes->texts.size() - 1].startsWith ("Invalid device type"));

    // A patch of its own model for another cell: the pedal switches there, then the patch is loaded.
    auto own = std::make_shared<PlimPresetInfo>();
    own->fromDeviceCell (*device, cell + 1);
    own->setDescription ("from the forum");
    const auto before = pedal->getCellImage (cell + 2);
    PlimEffectInfoSet source;
    device->getPresetEffects (cell + 1, source, nullptr);

    view->setPendingDownloadedPatch (cell + 2, own);
    device->selectCell (cell + 2, false);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == cell + 2 && view->getModified(); }, 10000));
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return pedal->getEditBuffer() == bytesOf (device->getCellData (cell + 2)); }));

    EXPECT_EQ (device->getPresetDescription (cell + 2), "from the forum");
    PlimEffectInfoSet installed;
    device->getPresetEffects (cell + 2, installed, nullptr);
    EXPECT_TRUE (installed.equals (source));
    EXPECT_NE (pedal->getEditBuffer(), before);
    EXPECT_EQ (pedal->getCellImage (cell + 2), before) << "stored only on Apply";
}

//==============================================================================
TEST_F (EditorView, SavingTheEffectsSetWritesTheChosenCellAndKeepsTheCurrentOne)
{
    ASSERT_TRUE (openG3n());
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const int current = device->getCurrentCell();
    const int chosen = current + 5;
    const auto stored = pedal->getCellImage (current);
    const auto chosenName = device->getPresetName (chosen);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    PlimEffectInfoSet edited;
    device->getPresetEffects (current, edited, nullptr);
    pedal->getTraffic().clear();

    EXPECT_TRUE (view->saveEffectsSetToCell (chosen));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == stored; }, 10000));
    kz::test::pump (300);

    // The chosen cell holds the edited effects under its own name, on the pedal too.
    PlimEffectInfoSet saved;
    device->getPresetEffects (chosen, saved, nullptr);
    EXPECT_TRUE (saved.equals (edited));
    EXPECT_EQ (device->getPresetName (chosen), chosenName);
    EXPECT_EQ (pedal->getCellImage (chosen), bytesOf (device->getCellData (chosen)));

    // The current cell stays as it was stored: the pedal, the program's copy and the editors.
    EXPECT_EQ (pedal->getCellImage (current), stored);
    EXPECT_EQ (bytesOf (device->getCellData (current)), stored);
    EXPECT_EQ (device->getCurrentCell(), current);
    EXPECT_EQ (programChanges(), 0) << "the pedal stays on its patch";
    EXPECT_EQ (view->getShownCell(), current);
    EXPECT_FALSE (view->getModified());
    EXPECT_FALSE (view->isPatchModified());

    // The current cell and a cell outside the pedal are refused.
    EXPECT_FALSE (view->saveEffectsSetToCell (current));
    EXPECT_FALSE (view->saveEffectsSetToCell (-1));
    EXPECT_FALSE (view->saveEffectsSetToCell (device->getNumCells()));
}

TEST_F (EditorView, SavingTheEffectsSetReportsAStoreThePedalRefused)
{
    ASSERT_TRUE (openG3n());
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    const int chosen = device->getCurrentCell() + 1;
    const auto before = pedal->getCellImage (chosen);

    zxnProtocol->setStatusCode (0x45, 3);
    EXPECT_FALSE (view->saveEffectsSetToCell (chosen));
    kz::test::pump (300);

    EXPECT_EQ (pedal->getCellImage (chosen), before);
    EXPECT_FALSE (boxes->texts.isEmpty()) << "the pedal's refusal is shown";
}

//==============================================================================
TEST_F (EditorView, DuringABackupRestoreTheEditorsDoNotFollowThePedal)
{
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();
    auto& files = device->getFileManager();

    // The restore asks for a file first; the request stays open until it ends.
    view->handleRestoreBackup (cmn::FileURL());
    EXPECT_TRUE (view->isRefreshSuspended());
    EXPECT_TRUE (files->hasRestoreContext());

    pedal->pressCell (cell + 4);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == cell + 4; }, 10000));
    kz::test::pump (500);
    EXPECT_EQ (view->getShownCell(), cell) << "the editors stay where they were";

    ASSERT_EQ (dialogs->callbacks.size(), 1u);
    dialogs->callbacks[0](cmn::FileURL());
    EXPECT_FALSE (files->hasRestoreContext());
    EXPECT_FALSE (view->isRefreshSuspended());
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return device->getCurrentCell() == cell && view->getShownCell() == cell; }, 10000));
    EXPECT_FALSE (view->getModified());
}

//==============================================================================
TEST_F (EditorView, ThePatchMenuHoldsItsCommandsWithAndWithoutExpressionPedal)
{
    auto* commands = &PlimMain::getInstance()->getCommandManager();
    const juce::Array<int> withPedal{ 10015, 10016, 10017, 0, 10019, 10020, 10021, 0, 10022, 0, 10025 };
    const juce::Array<int> withoutPedal{ 10015, 10016, 10017, 0, 10019, 10020, 10021, 0, 10022 };
    const juce::Array<int> noShare{ 10015, 10016, 0, 10019, 10020, 10021, 0, 10022 };

    EXPECT_EQ (itemIds (PlimPopupMenus::buildPatchMenu (true, false, commands)), withPedal);
    EXPECT_EQ (itemIds (PlimPopupMenus::buildPatchMenu (false, false, commands)), withoutPedal);
    EXPECT_EQ (itemIds (PlimPopupMenus::buildPatchMenu (false, true, commands)), noShare);

    const auto menu = PlimPopupMenus::buildPatchMenu (true, false, commands);
    EXPECT_NE (findItem (menu, "Import the patch data from a file"), nullptr);
    EXPECT_NE (findItem (menu, "Expression pedal assignment"), nullptr);
}

TEST_F (EditorView, TheEffectMenuOffersResetReplaceRemoveAndProperties)
{
    ASSERT_TRUE (openG3n());
    auto* effects = view->getEffectsEditor();
    auto selected = effects->getSelectedEffect();
    ASSERT_NE (selected, nullptr);
    ASSERT_NE (selected->getId(), 0);

    const auto menu = view->buildEffectMenu (selected);
    EXPECT_EQ (itemIds (menu),
               juce::Array<int> ({ PlimEditorManager::resetEffectItem, -1, 0, PlimEditorManager::removeEffectItem, 0,
                                   PlimEditorManager::effectPropertiesItem }));
    EXPECT_NE (findItem (menu, "Reset effect to defaults"), nullptr);
    EXPECT_NE (findItem (menu, "Remove the effect"), nullptr);
    EXPECT_NE (findItem (menu, "Effect properties"), nullptr);

    // The replace submenu ticks the effect's category and, inside it, the effect.
    const auto* replace = findItem (menu, "Replace the effect");
    ASSERT_NE (replace, nullptr);
    ASSERT_NE (replace->subMenu, nullptr);
    bool tickedEffect = false, tickedCategory = false;
    for (juce::PopupMenu::MenuItemIterator it (*replace->subMenu); it.next();)
    {
        tickedCategory |= it.getItem().isTicked && it.getItem().text == selected->getGroup()->name;
        if (it.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator inner (*it.getItem().subMenu); inner.next();)
                tickedEffect |= inner.getItem().isTicked && inner.getItem().itemID == selected->getId();
    }
    EXPECT_TRUE (tickedCategory);
    EXPECT_TRUE (tickedEffect);

    // No effect id can be taken for a fixed item.
    for (const auto& [id, effect] : device->getEffectFactory()->getEffects())
        EXPECT_GE (id, 0) << effect->getName();

    // The empty effect has no properties.
    const auto emptyMenu = view->buildEffectMenu (device->getEffectFactory()->getEffectInfo (0)->clone());
    EXPECT_FALSE (itemIds (emptyMenu).contains (PlimEditorManager::effectPropertiesItem));
}

TEST_F (EditorView, ResettingAndReplacingAnEffectGoToThePedal)
{
    ASSERT_TRUE (openG3n());
    auto* effects = view->getEffectsEditor();
    auto selected = effects->getSelectedEffect();
    ASSERT_NE (selected, nullptr);
    const auto factory = device->getEffectFactory();

    // Replacing keeps the on state and takes the defaults; a one-slot effect of another id.
    selected->setOn (0);
    int replacement = 0;
    for (const auto& [id, effect] : factory->getEffects())
        if (id != 0 && id != selected->getId() && effect->getSlots() == selected->getSlots() && effect->isInstalled() &&
            effect->getGroup() != nullptr && effect->getGroup()->id != 0 && id != PlimEffectFactory::rhythmEffectId)
            replacement = id;
    ASSERT_NE (replacement, 0);
    pedal->getTraffic().clear();

    view->showEffectMenu (selected);
    ASSERT_EQ (menuResults.size(), 1u);
    menuResults[0](replacement);
    ASSERT_TRUE (waitForLoads (1));

    auto now = effects->getSelectedEffect();
    ASSERT_NE (now, nullptr);
    EXPECT_EQ (now->getId(), replacement);
    EXPECT_EQ (now->getOn(), 0);
    for (int i = 0; i < now->getNumParams(); ++i)
        EXPECT_EQ (now->getParamValue (i),
                   factory->getEffectInfo (replacement)->getParams()[(size_t)i]->getDefaultValue());
    EXPECT_TRUE (view->getModified());
}

TEST_F (EditorView, AMenuResultAfterTheViewIsGoneDoesNothing)
{
    ASSERT_TRUE (openG3n());
    view->showEffectMenu (view->getEffectsEditor()->getSelectedEffect());
    view->showAppendEffectMenu();
    ASSERT_EQ (menuResults.size(), 2u);

    window.reset();
    kz::test::pump (50);
    pedal->getTraffic().clear();

    menuResults[0](PlimEditorManager::resetEffectItem);
    menuResults[1](device->getEffectFactory()->getEffects().rbegin()->first);
    kz::test::pump (400);
    EXPECT_EQ (sent (0x28), 0);
}

TEST_F (EditorView, AppendingNeverOverfillsTheChain)
{
    ASSERT_TRUE (openG3n());
    auto* effects = view->getEffectsEditor();
    const auto factory = device->getEffectFactory();
    const int length = device->getChainLength();
    const auto ones = effectsOfWidth (*factory, 1, length);
    const auto twos = effectsOfWidth (*factory, 2, 1);
    ASSERT_EQ (ones.size(), length);
    ASSERT_EQ (twos.size(), 1);

    // One free position: a one-slot effect fits, a two-slot effect does not.
    PlimEffectInfoSet set;
    for (int i = 0; i < length - 1; ++i)
        set.effects.push_back (factory->getEffectInfo (ones[i])->clone());
    effects->setEffects (set, 0);
    effects->sendChangeMessage();
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    pedal->getTraffic().clear();

    view->appendEffect (twos[0]);
    kz::test::pump (400);
    EXPECT_EQ (sent (0x28), 0) << "a two-slot effect must not overfill the chain";

    view->appendEffect (ones[length - 1]);
    ASSERT_TRUE (waitForLoads (1));
    PlimEffectInfoSet shown;
    int selected = -1;
    effects->getEffects (shown, selected);
    EXPECT_EQ ((int)shown.effects.size(), length);
    EXPECT_EQ (selected, length - 1);
    EXPECT_EQ (shown.effects.back()->getOn(), 1);

    // Full: neither append nor a wider replacement sends anything.
    kz::test::pump (300);
    pedal->getTraffic().clear();
    view->appendEffect (ones[0]);
    view->replaceSelectedEffect (twos[0]);
    kz::test::pump (400);
    EXPECT_EQ (sent (0x28), 0);
    PlimEffectInfoSet after;
    effects->getEffects (after, selected);
    EXPECT_EQ ((int)after.effects.size(), length);
}

//==============================================================================
TEST_F (EditorView, NarrowViewsCollapseTheSideBarsByThemselves)
{
    ASSERT_TRUE (openG3n());
    auto* left = view->getLeftSideBar();
    auto* right = view->getRightSideBar();
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! left->isAnimating() && ! right->isAnimating(); }));
    kz::test::pump (200);

    // The rule is applied by the layout itself, with the bars' thicknesses of the moment.
    const int bars = left->getCurrentThickness() + right->getCurrentThickness();
    window->setSize (bars + PlimEditorManager::minimumCentreWidth - 1, 700);
    EXPECT_TRUE (left->isAutoCollapse());
    EXPECT_TRUE (right->isAutoCollapse());

    window->setSize (bars + PlimEditorManager::minimumCentreWidth, 700);
    EXPECT_FALSE (left->isAutoCollapse());
    EXPECT_FALSE (right->isAutoCollapse());
}

TEST_F (EditorView, APedalWithoutPatchVolumeHasNoVolumeEditor)
{
    ASSERT_TRUE (openMs50g());
    EXPECT_EQ (view->getVolumeEditor() != nullptr, device->hasPresetVolume());
    EXPECT_NE (view->getEffectsEditor(), nullptr);
    EXPECT_NE (view->getInfoEditor(), nullptr);
}

TEST_F (EditorView, TheOnlineModeSlidesTheBrowserInAndOut)
{
    struct FakeBrowser : PlimOnlineBrowserPane
    {
        void restoreDevicePatch() override { ++restores; }
        void setWebBrowserVisible (bool v) override { visible.add (v); }
        void goBack() override {}
        void goForward() override {}
        void refresh() override {}
        void showStartPage() override {}
        int restores = 0;
        juce::Array<bool> visible;
    };
    std::weak_ptr<FakeBrowser> made;
    PlimEditorParts::onlineBrowser() = [&made] (PlimDeviceManager*, PlimDevice*)
    {
        auto b = std::make_shared<FakeBrowser>();
        made = b;
        return b;
    };

    ASSERT_TRUE (openG3n());
    view->setMode (1);
    EXPECT_EQ (view->getMode(), 0) << "the slide takes 300 ms";
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getMode() == 1; }, 3000));
    auto browser = made.lock();
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getBounds(), view->getLocalBounds());

    view->setCovered (true);
    view->setCovered (false);
    EXPECT_EQ (browser->visible, juce::Array<bool> ({ false, true }));

    // Leaving the online mode puts a tried patch back; the browser goes when the slide ends.
    EXPECT_TRUE (view->canClose (false));
    view->setMode (0);
    EXPECT_EQ (browser->restores, 2);
    browser.reset();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getMode() == 0; }, 3000));
    EXPECT_EQ (view->getOnlineBrowser(), nullptr);
    EXPECT_TRUE (made.expired());

    // A resize during the slide ends it at once.
    view->setMode (1);
    window->setSize (1200, 700);
    EXPECT_EQ (view->getMode(), 1);
    PlimEditorParts::resetToDefaults();
}

//==============================================================================
TEST_F (EditorView, NameAndVolumeEditsTravelTheEditRoad)
{
    ASSERT_TRUE (openG3n());
    const int cell = device->getCurrentCell();
    pedal->getTraffic().clear();

    // A typed name, as the patch list's rename hands it to the name editor.
    ASSERT_TRUE (view->renameCurrentCell ("Glassy"));
    ASSERT_TRUE (waitForLoads (1));
    EXPECT_EQ (device->getPresetName (cell), "Glassy");
    EXPECT_TRUE (view->getModified());
    EXPECT_TRUE (view->isPatchModified());
    EXPECT_EQ (sent (0x45), 0);

    auto* volume = view->getVolumeEditor();
    ASSERT_NE (volume, nullptr);
    const int loads = sent (0x28);
    const int newVolume = volume->getVolume() == 80 ? 81 : 80;
    volume->getSlider().setValue (newVolume, juce::sendNotificationSync);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return sent (0x28) > loads; }));

    PlimEffectInfoSet set;
    device->getPresetEffects (cell, set, nullptr);
    EXPECT_EQ (set.patchVolume, newVolume);
}

/** What the pedal does while a name typed into the name field waits for its change message. */
enum class WhileTheNameWaits
{
    knobTurnedOnThePedal, // the shown patch is reloaded
    footswitchPressed     // another patch is shown
};

void PrintTo (WhileTheNameWaits what, std::ostream* out)
{
    *out << (what == WhileTheNameWaits::knobTurnedOnThePedal ? "knob" : "footswitch");
}

class EditorViewLateName : public EditorViewOnPedal, public ::testing::WithParamInterface<WhileTheNameWaits>
{
protected:
    /** Types into the name field, as the field does on Return, when the device's next change message is
        delivered. Listening after the view, it is called before the view's reload, so the name's own change
        message comes after the reload. */
    struct TypeOnDeviceChange : juce::ChangeListener
    {
        std::function<void()> type;
        bool typed = false;
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (! typed)
            {
                typed = true;
                type();
            }
        }
    };
};

TEST_P (EditorViewLateName, ANameTypedJustBeforeTheViewIsReloadedIsNeitherLostNorAnEditOfTheNextPatch)
{
    ASSERT_TRUE (openG3n());
    ASSERT_TRUE (kz::test::settle (*ports, 600));
    const int cell = device->getCurrentCell();
    const int next = cell + 1;
    const auto nextName = device->getPresetName (next);
    auto& nameField = view->getInfoEditor()->getNameField();
    ASSERT_FALSE (view->getModified());

    int shownWhenTyped = -1;
    TypeOnDeviceChange typer;
    typer.type = [&]
    {
        shownWhenTyped = view->getShownCell();
        nameField.setText ("Typed", juce::sendNotification);
    };
    device->addChangeListener (&typer);

    const bool knob = GetParam() == WhileTheNameWaits::knobTurnedOnThePedal;
    if (knob)
    {
        kz::emulator::ZxnPatchImage image;
        const auto& buffer = pedal->getEditBuffer();
        const auto* bytes = static_cast<const uint8_t*> (buffer.getData());
        ASSERT_TRUE (image.decode (std::vector<uint8_t> (bytes, bytes + buffer.getSize())));
        const int value = image.units[0].params[0];
        zxnActions->turnKnob (0, 2, value > 0 ? value - 1 : value + 1);
    }
    else
    {
        zxnActions->pressFootswitch (next);
    }

    const bool typed = kz::test::waitUntil ([&] { return typer.typed; }, 5000);
    device->removeChangeListener (&typer);
    ASSERT_TRUE (typed);
    ASSERT_EQ (shownWhenTyped, cell) << "the name is typed before the view is reloaded";
    ASSERT_TRUE (kz::test::settle (*ports, 600));

    if (knob)
    {
        // The typed name stays in the field and is taken, with the knob turned on the pedal.
        EXPECT_EQ (view->getShownCell(), cell);
        EXPECT_EQ (nameField.getText(), "Typed");
        EXPECT_EQ (device->getPresetName (cell).trim(), "Typed");
        EXPECT_TRUE (
            kz::test::waitUntil ([&] { return pedal->getEditBuffer() == bytesOf (device->getCellData (cell)); }, 5000))
            << "the name reached the pedal's edit buffer";
        EXPECT_TRUE (view->getModified());
    }
    else
    {
        // The name was typed into the patch the pedal left: the next patch shows as stored, nothing to apply.
        EXPECT_EQ (view->getShownCell(), next);
        EXPECT_EQ (nameField.getText().trim(), nextName.trim());
        EXPECT_EQ (device->getPresetName (next), nextName);
        EXPECT_FALSE (view->getModified());
        EXPECT_FALSE (view->getToolbar().getRevertButton()->isShowing());
        EXPECT_FALSE (view->getToolbar().getApplyButton()->isShowing());
    }
}

INSTANTIATE_TEST_SUITE_P (PedalActs, EditorViewLateName,
                          ::testing::Values (WhileTheNameWaits::knobTurnedOnThePedal,
                                             WhileTheNameWaits::footswitchPressed),
                          [] (const ::testing::TestParamInfo<WhileTheNameWaits>& info)
                          { return info.param == WhileTheNameWaits::knobTurnedOnThePedal ? "Knob" : "Footswitch"; });

TEST_F (EditorView, FavouritesToggleAndModuleErrorsAreShown)
{
    ASSERT_TRUE (openG3n());
    const auto factory = device->getEffectFactory();
    const auto ids = effectsOfWidth (*factory, 1, 1);
    ASSERT_EQ (ids.size(), 1);
    factory->setRank (ids[0], 0);

    view->toggleFavourite (ids[0]);
    EXPECT_EQ (factory->getRank (ids[0]), 1);
    view->toggleFavourite (ids[0]);
    EXPECT_EQ (factory->getRank (ids[0]), 0);

    const int before = boxes->texts.size();
    view->memoryOperationFinished (ids[0], {});
    view->memoryOperationFinished (ids[0], "The pedal's memory is full");
    kz::test::pump (100);
    ASSERT_EQ (boxes->texts.size(), before + 1);
    EXPECT_EQ (boxes->texts[before], "The pedal's memory is full");
}

TEST_F (EditorView, WithoutAnEffectTheMenuIsThePatchMenuOfThePedal)
{
    struct Case
    {
        bool g3n;
    };

    for (const auto c : { Case{ true }, Case{ false } })
    {
        ASSERT_TRUE (c.g3n ? openG3n() : openMs50g());
        shownMenus.clear();

        view->showEffectMenu (nullptr);
        ASSERT_EQ (shownMenus.size(), 1u);
        const auto ids = itemIds (shownMenus[0]);
        EXPECT_EQ (ids.contains (CommandIDs::expressionPedalSetup), device->hasExpressionPedal()) << c.g3n;
        EXPECT_EQ (ids.contains (CommandIDs::sharePatch), ! device->isEditBufferOnly()) << c.g3n;
        EXPECT_EQ (ids.getFirst(), CommandIDs::importPatch);

        window.reset();
        manager->closeDevice();
        kz::test::pump (100);
        pedals.clear();
    }
}

TEST_F (EditorView, AClassicPedalTakesAKnobEditInItsEditBuffer)
{
    ASSERT_TRUE (openMs50g());
    ASSERT_TRUE (turnAKnobOfTheShownPatch().has_value());
    EXPECT_TRUE (view->getModified());
    EXPECT_TRUE (view->isPatchModified());
    EXPECT_EQ (bytesOf (device->getCellData (device->getCurrentCell())), pedal->getEditBuffer());
}

namespace
{
// An edit of the shown patch, the question on leaving it up, and meanwhile the player stores the edit with the
// pedal's own store: "Discard changes" goes back to what the cell holds now, the player's store, not to the patch as
// it was when the edit began. Asked on a click of another row, then on quitting.
TEST_F (EditorView, DiscardAfterThePlayerStoredTheEditOnThePedalDuringTheQuestionKeepsTheStore)
{
    ASSERT_TRUE (openG3n());
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        zxnActions->storeEditBuffer();
        kz::test::settle (*ports, 500);
        autoSave = false;
        return 2; // "Discard changes"
    };

    for (const bool quitting : { false, true })
    {
        SCOPED_TRACE (quitting ? "quitting" : "another row clicked");
        const auto edit = turnAKnobOfTheShownPatch();
        ASSERT_TRUE (edit.has_value());
        const auto& [knob, cell, before, edited, oldValue] = *edit;
        ASSERT_TRUE (view->getModified());
        ASSERT_NE (edited, before);

        questions.clear();
        if (quitting)
            view->canClose (true);
        else
            view->getPresetListEditor()->selectRow (cell + 1, true);
        ASSERT_TRUE (kz::test::settle (*ports, 500));

        ASSERT_EQ (questions.size(), 1u);
        EXPECT_TRUE (pedal->getCellImage (cell) == edited) << "the player's own store is written over";
        EXPECT_TRUE (bytesOf (device->getCellData (cell)) == edited);
        if (! quitting)
        {
            ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == cell + 1; }, 3000));
            kz::test::pump (300);
        }
    }
}
} // namespace
