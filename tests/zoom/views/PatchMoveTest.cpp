// The shown patch dragged onto another row of the patch list, through the window as the player does, with and
// without an edit that was not stored: the leaving question comes first, and the pedal's memory then holds what
// the answer says. A row dragged at once after a click on another row moves the dragged patch, not the one the
// pedal is still on.

#include "EditorViewSupport.h"
#include "PatchListInput.h"

#include "cmn/ui/PeerInput.h"

#include <algorithm>

namespace
{
using namespace views_test;

enum class Model
{
    g3n,
    b1on,
    ms50g
};

enum class Answer
{
    none, // nothing edited: nothing is asked
    save = 1,
    discard = 2,
    cancel = 3
};

struct MoveCase
{
    const char* name;
    Model model;
    Answer answer;
};

void PrintTo (const MoveCase& c, std::ostream* os) { *os << c.name; }

// The patch of cell 6 is dragged onto row 4. A ZxN pedal moves it there and shifts cells 4 and 5 one place
// down; a classic pedal exchanges the two cells.
constexpr int from = 6, to = 4;

/** The editor view of a pedal in its window, with the player's mouse on the patch list. */
class PatchListMouse : public EditorViewOnPedal
{
protected:
    bool open (Model model)
    {
        return model == Model::g3n ? openG3n() : model == Model::ms50g ? openMs50g() : openB1on();
    }

    /** The centre of a row in the patch list editor's coordinates. */
    juce::Point<int> rowCentre (PlimPresetListEditor& list, int row)
    { return views_test::rowCentreOf (list, row); }

    /** Presses on a row, drags it in small steps onto another row and lets go, as the player does. */
    void dragRow (PlimPresetListEditor& list, int row, int onto)
    {
        views_test::dragListRow (input, list, row, onto);
    }

    /** What the pedal's memory should hold after the patch of one cell was moved to another. */
    static std::vector<kz::test::Bytes> moved (std::vector<kz::test::Bytes> cells, int source, int target, Model model)
    {
        const auto patch = cells[(size_t)source];

        if (model == Model::g3n)
        {
            for (int c = source; c > target; --c)
                cells[(size_t)c] = cells[(size_t)c - 1];
            for (int c = source; c < target; ++c)
                cells[(size_t)c] = cells[(size_t)c + 1];
        }
        else
        {
            cells[(size_t)source] = cells[(size_t)target];
        }

        cells[(size_t)target] = patch;
        return cells;
    }

    /** The pedal's first cells. */
    std::vector<kz::test::Bytes> memory (int count = from + 2)
    {
        std::vector<kz::test::Bytes> cells;
        for (int c = 0; c < count; ++c)
            cells.push_back (kz::test::bytesOf (pedal->getCellImage (c)));
        return cells;
    }

    /** The program's copy of the first cells. */
    std::vector<kz::test::Bytes> programCopy (int count)
    {
        std::vector<kz::test::Bytes> cells;
        for (int c = 0; c < count; ++c)
            cells.push_back (kz::test::bytesOf (device->getCellData (c)));
        return cells;
    }

    kz::test::PeerInput input;
};

class PatchMove : public PatchListMouse, public ::testing::WithParamInterface<MoveCase>
{
protected:
    bool open() { return PatchListMouse::open (GetParam().model); }

    static std::vector<kz::test::Bytes> moved (std::vector<kz::test::Bytes> cells, const kz::test::Bytes& patch,
                                               Model model)
    {
        cells[(size_t)from] = patch;
        return PatchListMouse::moved (std::move (cells), from, to, model);
    }
};
} // namespace

TEST_P (PatchMove, TheShownPatchDraggedWithAnEditAsksFirstAndTheMemoryHoldsWhatTheAnswerSays)
{
    const auto& param = GetParam();
    ASSERT_TRUE (open());
    ASSERT_TRUE (pressCell (from));
    kz::test::pump (300);

    auto* list = view->getPresetListEditor();
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (list->getListBox().isShowing());
    ASSERT_EQ (list->getSelectedRow(), from);

    const auto stored = memory();
    ASSERT_NE (stored[from], stored[to]);
    auto edited = stored[from];

    if (param.answer != Answer::none)
    {
        auto* knob = findKnob();
        ASSERT_NE (knob, nullptr);
        turn (*knob);
        ASSERT_TRUE (waitForLoads (1));
        kz::test::pump (300);
        ASSERT_TRUE (view->isPatchModified());
        edited = kz::test::bytesOf (pedal->getEditBuffer());
        ASSERT_NE (edited, stored[from]);
        answer = (int)param.answer;
    }

    // A classic pedal keeps an edit in its current program as it arrives; a ZxN pedal only in its edit buffer.
    const auto before = memory();
    const auto runs = runner->runs.size();
    dragRow (*list, from, to);
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    if (param.answer == Answer::none)
    {
        EXPECT_TRUE (questions.empty()) << "a patch nobody edited moves without a question";
    }
    else
    {
        ASSERT_EQ (questions.size(), 1u) << "the edit is stored only when the player says so";
        EXPECT_EQ (questions[0].message,
                   "Do you want to save changes to patch \"" + device->getCellLabel (from) + "\"?");
        EXPECT_EQ (questions[0].buttons, juce::StringArray ({ "Save", "Discard changes", "Cancel" }));
    }

    if (param.answer == Answer::cancel)
    {
        EXPECT_EQ (runner->runs.size(), runs) << "nothing moves";
        EXPECT_EQ (memory(), before);
        EXPECT_EQ (kz::test::bytesOf (pedal->getEditBuffer()), edited)
            << "the edit is still in the pedal's edit buffer";
        EXPECT_EQ (device->getCurrentCell(), from);
        EXPECT_EQ (view->getShownCell(), from);
        EXPECT_EQ (list->getSelectedRow(), from);
        EXPECT_TRUE (view->isPatchModified()) << "the edit is still pending";
        EXPECT_TRUE (view->getToolbar().getApplyButton()->isVisible());
        return;
    }

    if (param.model == Model::g3n)
    {
        ASSERT_TRUE (kz::test::waitUntil ([&] { return runner->runs.size() == runs + 1; }, 5000))
            << "the move starts";
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    }

    ASSERT_TRUE (kz::test::waitUntil ([this] { return view->getShownCell() == to; }, 10000));
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    const auto& patch = param.answer == Answer::save ? edited : stored[from];
    EXPECT_EQ (memory(), moved (stored, patch, param.model));
    EXPECT_FALSE (view->getModified());
    EXPECT_FALSE (view->isPatchModified());
}

INSTANTIATE_TEST_SUITE_P (ZxnAndClassic, PatchMove,
                          ::testing::Values (MoveCase{ "G3nUnedited", Model::g3n, Answer::none },
                                             MoveCase{ "G3nSave", Model::g3n, Answer::save },
                                             MoveCase{ "G3nDiscard", Model::g3n, Answer::discard },
                                             MoveCase{ "G3nCancel", Model::g3n, Answer::cancel },
                                             MoveCase{ "B1onUnedited", Model::b1on, Answer::none },
                                             MoveCase{ "B1onSave", Model::b1on, Answer::save },
                                             MoveCase{ "B1onDiscard", Model::b1on, Answer::discard },
                                             MoveCase{ "B1onCancel", Model::b1on, Answer::cancel }),
                          [] (const auto& info) { return std::string (info.param.name); });

namespace
{
struct QuickDragCase
{
    const char* name;
    Model model;
    /** The clicked patch is edited before the click on the dragged row (and its question answered "Save"). */
    bool clickedEdited;
    /** How long the pedal takes to answer from the click on the dragged row on (ms). A slow pedal's answer to
        what the program asked when it reached the dragged patch comes only after the move has begun. */
    int latencyMs = 0;
};

void PrintTo (const QuickDragCase& c, std::ostream* os) { *os << c.name; }

// Patch 006 is clicked, then patch 007 dragged at once onto the row of patch 003: the pedal is still on its
// way to 007 when the row is dropped.
constexpr int clicked = 5, dragged = 6, onto = 2;

class QuickPatchDrag : public PatchListMouse, public ::testing::WithParamInterface<QuickDragCase>
{
};
} // namespace

TEST_P (QuickPatchDrag, MovesTheDraggedPatchOnceThePedalIsOnIt)
{
    const auto& param = GetParam();
    ASSERT_TRUE (open (param.model));
    auto* list = view->getPresetListEditor();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (view->getShownCell(), clicked);
    ASSERT_NE (view->getShownCell(), dragged);

    constexpr int cells = dragged + 2;
    auto before = memory (cells);
    ASSERT_EQ (programCopy (cells), before);
    ASSERT_NE (before[dragged], before[clicked]);

    input.click (*list, rowCentre (*list, clicked));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == clicked; }, 30000));

    if (param.clickedEdited)
    {
        auto* knob = findKnob();
        ASSERT_NE (knob, nullptr);
        turn (*knob);
        ASSERT_TRUE (waitForLoads (1));
        ASSERT_TRUE (view->isPatchModified());
        answer = (int)Answer::save;
    }

    // At once, as a quick hand does: the selection of the clicked patch has just gone out, so the one the
    // press on the dragged row makes waits its turn.
    const auto edited = programCopy (cells)[clicked];
    pedal->setLatency (param.latencyMs);
    dragRow (*list, dragged, onto);

    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == onto; }, 10000))
        << "shown: " << view->getShownCell();
    if (param.model == Model::g3n)
    {
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
    }
    ASSERT_TRUE (kz::test::settle (*ports, 300));

    if (param.clickedEdited)
    {
        ASSERT_EQ (questions.size(), 1u) << "only the clicked patch was edited, and it is asked about when left";
        EXPECT_EQ (questions[0].message,
                   "Do you want to save changes to patch \"" + device->getCellLabel (clicked) + "\"?");
        before[clicked] = edited;
    }
    else
    {
        EXPECT_TRUE (questions.empty()) << "nothing was edited: " << questions[0].message;
    }

    // Which cell's patch each cell holds now, by the patches as they were ("?" for one that was nowhere).
    const auto origins = [&] (const std::vector<kz::test::Bytes>& now)
    {
        juce::StringArray text;
        for (auto& patch : now)
        {
            const auto found = std::find (before.begin(), before.end(), patch);
            text.add (found == before.end() ? "?" : juce::String (found - before.begin()));
        }
        return text.joinIntoString (" ").toStdString();
    };

    const auto expected = moved (before, dragged, onto, param.model);
    EXPECT_TRUE (memory (cells)[onto] == before[dragged])
        << "the dragged patch is on the row it was dropped on; the pedal's cells hold those of "
        << origins (memory (cells));
    EXPECT_EQ (origins (memory (cells)), origins (expected))
        << "every other patch is where the move puts it, each once";
    EXPECT_TRUE (memory (cells) == expected);
    EXPECT_EQ (origins (programCopy (cells)), origins (expected)) << "the list shows what the pedal holds";
    EXPECT_TRUE (programCopy (cells) == expected);
    EXPECT_EQ (list->getSelectedRow(), onto);
    EXPECT_FALSE (view->isPatchModified());
}

INSTANTIATE_TEST_SUITE_P (ZxnAndClassic, QuickPatchDrag,
                          ::testing::Values (QuickDragCase{ "G3n", Model::g3n, false },
                                             QuickDragCase{ "G3nClickedPatchEdited", Model::g3n, true },
                                             QuickDragCase{ "B1on", Model::b1on, false },
                                             QuickDragCase{ "B1onSlowPedal", Model::b1on, false, 300 },
                                             QuickDragCase{ "Ms50gSlowPedal", Model::ms50g, false, 300 }),
                          [] (const auto& info) { return std::string (info.param.name); });
