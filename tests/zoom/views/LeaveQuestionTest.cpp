// The question asked before an edited patch is left runs a modal loop, and the pedal goes on meanwhile: its
// footswitch, an unplug. The answer acts on the patch the question named; the pedal's own choice is shown after
// it; a view whose pedal went is never used after it is gone; an edit that could not be stored is reported.

#include "ClientOnPedal.h"
#include "PatchListInput.h"

#include "cmn/ui/PeerInput.h"
#include "zoom/shared/PlimSettings.h"

#include <algorithm>

namespace
{
using namespace views_test;

// The model picks how a test opens the pedal and presses its footswitch, and also what the memory
// should hold: an edit on a g3n reaches its cell through a store, while a b1on cell holds it
// already when the question comes up.
enum class Model
{
    g3n,
    b1on
};

/** How the patch is left. */
enum class Way
{
    rowClick, // another row of the patch list clicked
    quit,     // the program asked to quit (its close button)
    drag      // the shown row dragged onto another row
};

// These are the values an installed leaveQuestionAsker returns. WhileTheBoxIsUp closes the
// program's own box with the same 3, so a change here has to be made there too.
constexpr int save = 1, discard = 2, cancel = 3;

/** The message that tells the user an edit of a patch was not stored. */
juce::String notSaved (const juce::String& label) { return "The changes to patch \"" + label + "\" were not saved."; }

// Whole texts are compared, so a box that merely contains the message does not count. The tests
// expect an exact number, which makes a message shown twice fail just like a missing one.
int countOf (const juce::StringArray& texts, const juce::String& text)
{
    int n = 0;
    for (auto& t : texts)
        n += t == text ? 1 : 0;
    return n;
}

/** Helpers for a view whose patch list the player uses with the mouse. */
template <typename Base> class PlayerAtTheList : public Base
{
protected:
    juce::Point<int> rowCentre (PlimPresetListEditor& list, int row)
    { return views_test::rowCentreOf (list, row); }

    void clickRow (int row)
    {
        // The this-> is needed because Base is a template parameter: the compiler does not look up
        // unqualified names in a dependent base class.
        auto& list = *this->view->getPresetListEditor();
        input.click (list, rowCentre (list, row));
    }

    void dragRow (int row, int onto)
    {
        auto& list = *this->view->getPresetListEditor();
        views_test::dragListRow (input, list, row, onto);
    }

    /** The pedal's cells from 0 on. */
    std::vector<juce::MemoryBlock> memory (int count = 10)
    {
        // The cells are copied, so a snapshot taken before an action can be compared with the
        // memory after it. Ten cells cover the rows used here: with the edit in cell 2, the
        // footswitch goes to cell 3 and the click or drag to row 5.
        std::vector<juce::MemoryBlock> cells;
        for (int c = 0; c < count; ++c)
            cells.push_back (this->pedal->getCellImage (c));
        return cells;
    }

    /** The cells that do not hold what they should. */
    std::vector<int> cellsUnlike (const std::vector<juce::MemoryBlock>& expected)
    {
        // The result is a list of cell numbers rather than a bool, so that a failed expectation
        // prints which cells differ.
        std::vector<int> out;
        // As many cells are read as expected holds, so the same index is valid in both vectors.
        const auto now = memory ((int)expected.size());
        for (size_t c = 0; c < now.size(); ++c)
            if (now[c] != expected[c])
                out.push_back ((int)c);
        return out;
    }

    kz::test::PeerInput input;
};

//==============================================================================
struct FootswitchCase
{
    // The name ends up as the last part of the test's name through the lambda given to
    // INSTANTIATE_TEST_SUITE_P, so it must be unique in its suite and consist of letters, digits
    // and underscores.
    const char* name;
    Model model;
    Way way;
    // One of save, discard and cancel.
    int answer;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the case type. Without it a failure would print the raw bytes of the struct.
void PrintTo (const FootswitchCase& c, std::ostream* os) { *os << c.name; }

class FootswitchDuringQuestion : public PlayerAtTheList<EditorViewOnPedal>,
                                 public ::testing::WithParamInterface<FootswitchCase>
{
protected:
    bool open() { return GetParam().model == Model::g3n ? openG3n() : openB1on(); }

    /** The player steps on the pedal's footswitch for a cell. */
    void stepOn (int cell)
    {
        if (GetParam().model == Model::g3n)
            zxnActions->pressFootswitch (cell);
        else
            pedal->pressCell (cell);
    }
};
} // namespace

// The asker set below stands in for the box: it steps on the footswitch while the program waits
// for the answer, and returns only once the program has noticed. What the answer did is then read
// from the pedal's memory, the view and the message boxes.
TEST_P (FootswitchDuringQuestion, TheAnswerActsOnTheAskedPatchAndThePedalsChoiceIsShownAfterIt)
{
    const auto& param = GetParam();
    ASSERT_TRUE (open());
    // The starting cell is chosen and settled before the edit, so that the knob is turned on a
    // patch that both the pedal and the program have finished changing to.
    ASSERT_TRUE (pressCell (2));
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    // Three different cells tell the outcomes apart. With the edit in cell 2, ending on 3 means
    // the pedal's choice won, ending on 5 that the click did, and staying on 2 that the switch was
    // missed.
    const int cell = edit->cell, away = cell + 1, clicked = cell + 3;
    const auto label = device->getCellLabel (cell);
    const auto before = memory(); // a classic pedal holds the edit already: it keeps its edit buffer
    // Counted before the leave, so that a move started by the drag shows up as a difference.
    const auto runs = runner->runs.size();

    int shownWhileAsked = -1;
    bool pedalWent = false;
    // The asker captures locals of this test by reference, so it must not be called after the test
    // body has ended.
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        stepOn (away);
        // The wait is on the program's device object and not on the pedal, because the answer is
        // of interest only after the program has learned of the switch. A timeout leaves pedalWent
        // false and stops the test below.
        pedalWent = kz::test::waitUntil ([&] { return device->getCurrentCell() == away; }, 10000) &&
                    kz::test::settle (*ports, 300);
        // Read before the answer is returned, as the view is expected to move on to the pedal's
        // patch right after it.
        shownWhileAsked = view->getShownCell();
        autoSave = false;
        return param.answer;
    };

    // Of the three ways only canClose reports a verdict, so the optional stays empty for a click
    // or a drag.
    std::optional<bool> left;
    switch (param.way)
    {
    case Way::rowClick:
        clickRow (clicked);
        break;
    case Way::quit:
        left = view->canClose (true);
        break;
    case Way::drag:
        dragRow (cell, cell + 3);
        break;
    }

    // A click or a drag may bring up the question after the call has returned, so its arrival is
    // waited for before anything the asker recorded is looked at.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 5000));
    ASSERT_TRUE (pedalWent);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == away; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 500));

    EXPECT_EQ (questions.size(), 1u);
    EXPECT_EQ (shownWhileAsked, cell) << "the patch asked about stays on screen while the question is up";
    EXPECT_EQ (pedal->getCurrentCell(), away) << "the pedal's own choice stands";
    EXPECT_EQ (view->getShownCell(), away) << "the window shows the pedal's patch";
    EXPECT_EQ (view->getPresetListEditor()->getSelectedRow(), away);
    EXPECT_FALSE (view->getModified()) << "the newly shown patch is not modified";

    // Only Save on a g3n changes the expected memory: with cell 2 edited, entry 2 becomes the
    // edited image and the others stay. On a b1on the snapshot already contains the edit, so even
    // Discard expects it to remain there.
    auto expected = before;
    if (param.answer == save && param.model == Model::g3n)
        expected[(size_t)cell] = edit->edited;
    EXPECT_EQ (cellsUnlike (expected), std::vector<int>{})
        << "the asked patch holds the edit after Save, as stored otherwise; no other patch changes";
    {
        // The device's lock is held while its cell data is read and compared, and is released at
        // the end of this block.
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getCellImage (cell))
            << "the program's copy of the patch asked about is what the pedal holds";
    }

    // Only an edit that is nowhere any more is reported: a classic pedal has kept it.
    const bool lost = param.answer == cancel && param.model == Model::g3n;
    // Among the cases listed below, G3nRowClickCancel is the one that expects a report: the user
    // chose to stay on the edit, but the pedal had already left the patch without storing it.
    EXPECT_EQ (countOf (boxes->texts, notSaved (label)), lost ? 1 : 0) << boxes->texts.joinIntoString ("\n");

    if (param.way == Way::quit)
    {
        // Comparing with an optional also fails if canClose was never reached.
        EXPECT_EQ (left, std::optional<bool> (param.answer != cancel));
    }
    if (param.way == Way::drag)
    {
        EXPECT_EQ (runner->runs.size(), runs) << "a move asked for over a patch the pedal has left is called off";
    }
}

INSTANTIATE_TEST_SUITE_P (LeaveQuestion, FootswitchDuringQuestion,
                          ::testing::Values (FootswitchCase{ "G3nRowClickSave", Model::g3n, Way::rowClick, save },
                                             FootswitchCase{ "G3nRowClickDiscard", Model::g3n, Way::rowClick, discard },
                                             FootswitchCase{ "G3nRowClickCancel", Model::g3n, Way::rowClick, cancel },
                                             FootswitchCase{ "G3nQuitYes", Model::g3n, Way::quit, save },
                                             FootswitchCase{ "G3nQuitDiscard", Model::g3n, Way::quit, discard },
                                             FootswitchCase{ "G3nDragSave", Model::g3n, Way::drag, save },
                                             FootswitchCase{ "B1onRowClickSave", Model::b1on, Way::rowClick, save },
                                             FootswitchCase{ "B1onRowClickDiscard", Model::b1on, Way::rowClick,
                                                             discard },
                                             FootswitchCase{ "B1onRowClickCancel", Model::b1on, Way::rowClick, cancel },
                                             FootswitchCase{ "B1onQuitYes", Model::b1on, Way::quit, save }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct RefusedAutoSaveCase
{
    const char* name;
    // True leaves through canClose, false by selecting the next row of the patch list.
    bool quitting;
    int answer;
};

void PrintTo (const RefusedAutoSaveCase& c, std::ostream* os) { *os << c.name; }

class RefusedAutoSave : public EditorViewOnPedal, public ::testing::WithParamInterface<RefusedAutoSaveCase>
{
};
} // namespace

// With automatic saving on, no question would normally be needed. The pedal is made to refuse the
// store, and the test checks the question that follows and what each answer leaves in the pedal
// and the view.
TEST_P (RefusedAutoSave, TheQuestionComesWithTheReasonAndDiscardLetsTheUserLeave)
{
    const auto& param = GetParam();
    PlimMain::getInstance()->getProperties().setValue ("auto.save.changes", true);
    ASSERT_TRUE (openG3n());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const int cell = edit->cell;
    const auto label = device->getCellLabel (cell);
    // The refusal is set after the opening and the edit, so that neither of them meets it, and it
    // stays in force for a second attempt. The traffic is cleared with it, so that the count of
    // 0x45 messages below starts at zero.
    zxnProtocol->setStatusCode (0x45, 3);
    pedal->getTraffic().clear();
    // This test installs no asker of its own; the answer is handed to the fixture through this
    // member.
    answer = param.answer;

    bool left = false;
    if (param.quitting)
    {
        left = view->canClose (true);
    }
    else
    {
        view->getPresetListEditor()->selectRow (cell + 1, true);
        // Selecting a row gives no verdict, so having left is taken from the shown cell. Where the
        // user is to stay, the wait runs its full three seconds and yields false.
        left = kz::test::waitUntil ([&] { return view->getShownCell() == cell + 1; }, 3000);
    }
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    // An assertion and not an expectation, because the first question is indexed right after it.
    ASSERT_EQ (questions.size(), 1u) << "the user is asked what to do with the edit the pedal did not take";
    EXPECT_EQ (questions[0].message, "The changes to patch \"" + label +
                                         "\" could not be saved: Device response error: Flash Write Error Defect"
                                         "\n\nDo you want to save them again?");
    EXPECT_EQ (questions[0].buttons, juce::StringArray ({ "Save again", "Discard changes", "Cancel" }));
    EXPECT_EQ (pedal->getCellImage (cell), edit->stored) << "the pedal's memory holds what it held";
    // The refused automatic store accounts for one message in every case. Cancel adds none; Save
    // again and Discard add one each, which makes two.
    EXPECT_EQ (sent (0x45), param.answer == cancel ? 1 : 2)
        << "Save again tries once more, Discard puts the stored patch back";

    // Save again does not let the user leave either, since the pedal refuses the second store as
    // well.
    EXPECT_EQ (left, param.answer == discard);
    if (param.answer == discard)
    {
        // The current cell is asked for instead of assumed: after a row click it is the next cell,
        // after a quit still the edited one.
        EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellImage (pedal->getCurrentCell()));
        EXPECT_FALSE (view->getModified());
    }
    else
    {
        EXPECT_EQ (view->getShownCell(), cell);
        EXPECT_EQ (pedal->getCurrentCell(), cell);
        EXPECT_TRUE (view->getModified()) << "the edit is still to be saved";
    }
}

INSTANTIATE_TEST_SUITE_P (LeaveQuestion, RefusedAutoSave,
                          ::testing::Values (RefusedAutoSaveCase{ "RowClickDiscard", false, discard },
                                             RefusedAutoSaveCase{ "RowClickSaveAgain", false, save },
                                             RefusedAutoSaveCase{ "RowClickCancel", false, cancel },
                                             RefusedAutoSaveCase{ "QuitDiscard", true, discard },
                                             RefusedAutoSaveCase{ "QuitSaveAgain", true, save }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct UnplugCase
{
    const char* name;
    // Either rowClick or quit here: the test treats whatever is not quit as a selection in the
    // list.
    Way way;
    int answer;
};

void PrintTo (const UnplugCase& c, std::ostream* os) { *os << c.name; }

// The client window is needed here, not just an editor view, because the subject is the window
// replacing its view while the question is still waiting.
class UnplugDuringQuestion : public PlayerAtTheList<ClientOnPedal>, public ::testing::WithParamInterface<UnplugCase>
{
};
} // namespace

TEST_P (UnplugDuringQuestion, TheViewOutlivesItsQuestionAndTheUserIsToldTheEditWasNotSaved)
{
    const auto& param = GetParam();
    ASSERT_TRUE (openG3nInClient());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto label = device->getCellLabel (edit->cell);
    // A weak pointer watches the view without keeping it alive. A shared one would make the check
    // during the question pass by itself and the check after it fail.
    std::weak_ptr<cmn::EditorViewBase> asking = client->getEditorView();

    bool welcomeWhileAsked = false, aliveWhileAsked = false;
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        pedal->unplug();
        scan();
        // Both conditions matter: once the client has let go of its editor view, the client is no
        // longer what keeps the view alive.
        welcomeWhileAsked = kz::test::waitUntil (
            [&]
            { return client->getViewKind() == cmn::ClientWndBase::welcomeShown && client->getEditorView() == nullptr; },
            10000);
        // Taken after the wait, so it shows that something other than the client holds the view
        // until the answer is in.
        aliveWhileAsked = ! asking.expired();
        autoSave = false;
        return param.answer;
    };

    std::optional<bool> left;
    if (param.way == Way::quit)
        left = client->canQuit();
    else
        view->getPresetListEditor()->selectRow (edit->cell + 2, true); // the list's own click

    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! questions.empty(); }, 5000));
    // Gives the messages posted by the answer time to run, so that the report is shown and the
    // view released before both are checked.
    kz::test::pump (500);

    EXPECT_TRUE (welcomeWhileAsked) << "the window went to the welcome view while the question was up";
    EXPECT_TRUE (aliveWhileAsked) << "the view lives as long as its question";
    EXPECT_TRUE (asking.expired()) << "and goes once it has been answered";
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
    // Save cannot reach an unplugged pedal and Cancel has no view to return to, so both lose the
    // edit and are reported once. Discard gave the edit up, so there is nothing to tell.
    EXPECT_EQ (countOf (boxes->texts, notSaved (label)), param.answer == discard ? 0 : 1)
        << boxes->texts.joinIntoString ("\n");
    EXPECT_EQ (pedal->getCellImage (edit->cell), edit->stored);
    if (left.has_value())
    {
        // Of the two quit cases, CloseButtonDiscard expects true and CloseButtonYes false.
        EXPECT_EQ (*left, param.answer == discard) << "the user stays to read why the edit was not saved";
    }
}

INSTANTIATE_TEST_SUITE_P (LeaveQuestion, UnplugDuringQuestion,
                          ::testing::Values (UnplugCase{ "RowClickSave", Way::rowClick, save },
                                             UnplugCase{ "RowClickDiscard", Way::rowClick, discard },
                                             UnplugCase{ "RowClickCancel", Way::rowClick, cancel },
                                             UnplugCase{ "CloseButtonYes", Way::quit, save },
                                             UnplugCase{ "CloseButtonDiscard", Way::quit, discard }),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
/** Runs an action once the leave question's box is on screen, from inside its modal loop; closes the box with
    "Cancel" should it still be there long after. */
class WhileTheBoxIsUp : private juce::Timer
{
public:
    // The timer is started before the question is asked and fires from the message loop, which the
    // box's modal loop keeps running. That is how the action gets its turn while the asking call
    // is still blocked.
    explicit WhileTheBoxIsUp (std::function<void()> actionToRun)
        : action (std::move (actionToRun))
    {
        startTimer (50);
    }

    // Stopped here so that no callback comes while the members are being destroyed.
    ~WhileTheBoxIsUp() override { stopTimer(); }

    // Guards against a second run, and lets the test check that the box really came up.
    bool ran = false;

private:
    void timerCallback() override
    {
        // Another modal component, or none, gives null here, and the timer simply tries again 50
        // ms later.
        auto* box = dynamic_cast<PlimEditorManager::LeaveQuestionBox*> (juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            return;

        if (! ran)
        {
            // Set before the action is called: the action may itself run the message loop, and a
            // timer callback arriving then must not start it again.
            ran = true;
            startedAt = juce::Time::getMillisecondCounter();
            action();
        }
        else if (juce::Time::getMillisecondCounter() - startedAt > 15000)
        {
            box->exitModalState (3);
        }
    }

    // The action may refer to locals of the test, so this object must not outlive them.
    std::function<void()> action;
    juce::uint32 startedAt = 0;
};
} // namespace

// This test shares the fixture with the parameterised ones but has no parameter itself, so
// GetParam() must not be called in it.
TEST_F (UnplugDuringQuestion, TheBoxOnScreenClosesWhenThePedalGoesAndTheUserIsTold)
{
    // No guide or reminder stands in front of the question.
    auto& settings = PlimMain::getInstance()->getProperties();
    settings.setValue (PlimSettings::Keys::dontShowQuickStart, true);
    settings.setValue (PlimSettings::Keys::haveAnyBackup, true);
    ASSERT_TRUE (openG3nInClient());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const auto label = device->getCellLabel (edit->cell);
    std::weak_ptr<cmn::EditorViewBase> asking = client->getEditorView();
    PlimEditorManager::leaveQuestionAsker() = previousAsker; // the program's own box

    // It has to exist before canQuit is called, because that call does not return until the box
    // has closed.
    WhileTheBoxIsUp unplug (
        [&]
        {
            pedal->unplug();
            scan();
        });
    const bool left = client->canQuit();

    EXPECT_TRUE (unplug.ran);
    EXPECT_FALSE (left) << "the user stays to read why the edit was not saved";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // A report posted while the box was closing is shown during this time, before the count is
    // taken.
    kz::test::pump (300);
    EXPECT_EQ (countOf (boxes->texts, notSaved (label)), 1) << boxes->texts.joinIntoString ("\n");
    EXPECT_TRUE (kz::test::waitUntil ([&] { return asking.expired(); }, 5000));
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
}

//==============================================================================
namespace
{
struct LostPedalCase
{
    const char* name;
    // The cases use three combinations; applied without edited does not occur, as there would be
    // nothing to apply.
    bool edited, applied;
};

void PrintTo (const LostPedalCase& c, std::ostream* os) { *os << c.name; }

class LostPedal : public ClientOnPedal, public ::testing::WithParamInterface<LostPedalCase>
{
};
} // namespace

// No question is asked here: the pedal simply goes, and the view has to report an unstored edit on
// its own.
TEST_P (LostPedal, AnEditThatWasNotStoredIsReportedWithItsPatch)
{
    const auto& param = GetParam();
    ASSERT_TRUE (openG3nInClient());
    // The label is taken while the pedal is still connected, and from the current cell, since the
    // unedited case has no edit to take it from.
    const auto label = device->getCellLabel (device->getCurrentCell());

    if (param.edited)
    {
        ASSERT_TRUE (turnAKnobOfTheShownPatch().has_value());
    }
    if (param.applied)
    {
        // A successful apply stores the edit, so losing the pedal afterwards costs the user
        // nothing.
        ASSERT_TRUE (view->applyChanges());
    }

    pedal->unplug();
    scan();
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::welcomeShown; }, 10000));
    // Without this time a late report would be missed, and the cases that expect none would pass
    // without proving it.
    kz::test::pump (300);

    // Edited gives 1; Unedited and EditedAndApplied give 0.
    EXPECT_EQ (countOf (boxes->texts, notSaved (label)), param.edited && ! param.applied ? 1 : 0)
        << boxes->texts.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (LeaveQuestion, LostPedal,
                          ::testing::Values (LostPedalCase{ "Unedited", false, false },
                                             LostPedalCase{ "Edited", true, false },
                                             LostPedalCase{ "EditedAndApplied", true, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The question that follows a refused automatic store, while the player steps on the pedal's footswitch: "Save
// again" writes the edit into the patch it was made to, unless the pedal has kept it there by itself, and an edit
// that is in the pedal nowhere is reported as not saved.
namespace
{
struct RefusedAndLeftCase
{
    const char* name;
    /** The pedal's own auto-save: it stores its edit buffer into the patch it leaves. */
    bool pedalKeepsEdit;
};

void PrintTo (const RefusedAndLeftCase& c, std::ostream* os) { *os << c.name; }

class FootswitchDuringRefusedAutoSave : public EditorViewOnPedal,
                                        public ::testing::WithParamInterface<RefusedAndLeftCase>
{
};
} // namespace

// The two cases differ in what the simulated pedal does when it leaves the patch: it drops its
// edit buffer or stores it. The memory, the number of stores sent and the boxes then show whether
// Save again recognised which of the two happened.
TEST_P (FootswitchDuringRefusedAutoSave, SaveAgainTellsWhatBecameOfTheEdit)
{
    const auto& param = GetParam();
    PlimMain::getInstance()->getProperties().setValue ("auto.save.changes", true);
    ASSERT_TRUE (openG3n());
    pedal->setStoreEditBufferOnLeave (param.pedalKeepsEdit);
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const int cell = edit->cell, away = cell + 1;
    const auto label = device->getCellLabel (cell);
    // Taken after the edit but before the patch is left, so the edited cell still has its stored
    // image here.
    std::vector<juce::MemoryBlock> before;
    for (int c = 0; c < 8; ++c)
        before.push_back (pedal->getCellImage (c));
    zxnProtocol->setStatusCode (0x45, 3);
    pedal->getTraffic().clear();

    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        zxnActions->pressFootswitch (away);
        // The results are not looked at inside the asker; the wait for the shown cell after the
        // row selection fails if the switch did not come through.
        kz::test::waitUntil ([&] { return device->getCurrentCell() == away; }, 10000);
        kz::test::settle (*ports, 300);
        autoSave = true;
        return save;
    };
    // The row asked for is not the one the footswitch chose: with the edit in cell 2 it is row 5
    // against cell 3, and 3 is what must be shown in the end.
    view->getPresetListEditor()->selectRow (cell + 3, true);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == away; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    ASSERT_EQ (questions.size(), 1u);
    ASSERT_EQ (questions[0].buttons[0], "Save again");
    // Even after the answer Save, the dropped edit is not expected in the memory; it appears there
    // only where the pedal stored it by itself.
    auto expected = before;
    if (param.pedalKeepsEdit)
        expected[(size_t)cell] = edit->edited;
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ (pedal->getCellImage (c), expected[(size_t)c]) << "cell " << c;
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedal->getCellImage (cell));
    }
    EXPECT_FALSE (view->getModified());

    const auto refused = juce::String ("Device response error: Flash Write Error Defect");
    if (param.pedalKeepsEdit)
    {
        // The one message is the refused automatic store. A second would mean that the answer had
        // written a patch that needed no write.
        EXPECT_EQ (sent (0x45), 1) << "the patch already holds the edit: it is not written again";
        // The refusal is still shown once as a box of its own, though the edit is not lost.
        EXPECT_EQ (countOf (boxes->texts, refused), 1) << boxes->texts.joinIntoString ("\n");
        EXPECT_EQ (countOf (boxes->texts, notSaved (label)), 0) << boxes->texts.joinIntoString ("\n");
    }
    else
    {
        EXPECT_EQ (countOf (boxes->texts, notSaved (label)), 1)
            << "the edit is in the pedal nowhere: " << boxes->texts.joinIntoString ("\n");
    }
}

INSTANTIATE_TEST_SUITE_P (LeaveQuestion, FootswitchDuringRefusedAutoSave,
                          ::testing::Values (RefusedAndLeftCase{ "PedalDropsTheEdit", false },
                                             RefusedAndLeftCase{ "PedalKeepsTheEdit", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// "Discard changes" at a quit on a G3n that stores its edit buffer on leaving, after the player stepped off the
// patch and back while asked: the pedal's memory holds the edit then. The load that puts the patch back as stored
// goes unanswered, and the pedal is counted as lost; the patch is still written back where the pedal answers, and
// the user is told which patch may hold the discarded changes where it does not.
namespace
{
struct MissedReloadCase
{
    const char* name;
    /** The pedal misses the write that follows the missed load too. */
    bool writeMissed;
};

void PrintTo (const MissedReloadCase& c, std::ostream* os) { *os << c.name; }

class MissedReloadAtQuit : public EditorViewOnPedal, public ::testing::WithParamInterface<MissedReloadCase>
{
};
} // namespace

TEST_P (MissedReloadAtQuit, TheDiscardedEditIsWrittenOverOrTheUserIsToldWhichPatchHoldsIt)
{
    const auto& param = GetParam();
    ASSERT_TRUE (openG3n());
    // With this set, stepping off the patch puts the edit into the pedal's memory, so discarding
    // it takes a write and not just a reload.
    pedal->setStoreEditBufferOnLeave (true);
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    const int cell = edit->cell;
    // Built before the patch is left, in the form the message uses: the trimmed name in quotes,
    // then the label in parentheses.
    const auto named = "\"" + device->getPresetName (cell).trim() + "\" (" + device->getCellLabel (cell) + ")";

    bool keptOnLeaving = false;
    PlimEditorManager::leaveQuestionAsker() = [&] (const PlimEditorManager::LeaveQuestion& q, bool& autoSave)
    {
        questions.push_back (q);
        // The steps are joined with &&, so the flag is true only if the pedal went away, came back
        // and held the edited image in the cell. Without that the rest would prove nothing.
        keptOnLeaving = stepPedalTo (cell + 1) && stepPedalTo (cell) && pedal->getCellImage (cell) == edit->edited;
        // The failures are armed after the footswitch steps, so that these cannot use them up and
        // they hit the load and the write that follow the answer.
        zxnProtocol->failNextLoad (true);
        if (param.writeMissed)
            zxnProtocol->failNextStore (true);
        autoSave = false;
        return discard;
    };

    const bool left = view->canClose (true);
    // The program ends once the answer is taken: a box only posted by then is never shown.
    const auto toldBeforeTheEnd = boxes->texts;
    kz::test::pump (300);

    ASSERT_EQ (questions.size(), 1u);
    ASSERT_TRUE (keptOnLeaving) << "the pedal stored the edit into the patch as the player stepped off it";
    ASSERT_EQ (zxnProtocol->getFailedLoads(), 1) << "the load of the patch as stored was missed";
    EXPECT_TRUE (left) << "Discard changes ends a quit whatever the pedal missed";

    const auto told = "The pedal did not confirm that it took patch " + named +
                      " back as stored: the patch may still hold the changes that were discarded.";
    // The texts are searched for the sentence instead of compared whole, so a box may carry other
    // text around it.
    const auto toldIn = [&] (const juce::StringArray& texts)
    { return std::any_of (texts.begin(), texts.end(), [&] (const juce::String& t) { return t.contains (told); }); };
    if (param.writeMissed)
    {
        EXPECT_EQ (pedal->getCellImage (cell), edit->edited) << "the pedal took nothing";
        // The copy from before the pump is used here, as the warning has to be up in time. The
        // other branch searches the later list, so that a late, needless warning is caught as
        // well.
        EXPECT_TRUE (toldIn (toldBeforeTheEnd)) << boxes->texts.joinIntoString ("\n");
    }
    else
    {
        EXPECT_EQ (pedal->getCellImage (cell), edit->stored) << "the patch is written back as stored";
        // The pedal must be back on the patch and play the stored version: a right memory with the
        // edit still in the edit buffer would not be enough.
        EXPECT_EQ (pedal->getCurrentCell(), cell);
        EXPECT_EQ (pedal->getEditBuffer(), edit->stored) << "the pedal plays the patch from its memory again";
        EXPECT_FALSE (toldIn (boxes->texts)) << boxes->texts.joinIntoString ("\n");
    }
}

INSTANTIATE_TEST_SUITE_P (LeaveQuestion, MissedReloadAtQuit,
                          ::testing::Values (MissedReloadCase{ "PedalTakesTheWriteBack", false },
                                             MissedReloadCase{ "PedalMissesTheWriteBackToo", true }),
                          [] (const auto& info) { return std::string (info.param.name); });
