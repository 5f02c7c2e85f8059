// A patch row dragged onto another row of the patch list in the whole program, with the player's mouse, under a
// window manager: the dragged row's picture has left the screen when the save question and the move's progress
// box come, and the progress box opens over the main window. A row let go anywhere else leaves no drag behind: a
// patch file dropped on a row afterwards is imported there.

#include "InProcessProgram.h"
#include "WalkSupport.h"

#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/PointerInput.h"
#include "cmn/ui/TabbedPages.h"
#include "support/Bytes.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"

#include <gtest/gtest.h>

#include <vector>

// Last: Xlib's macros clash with names in the headers above.
#include "support/WindowManager.h"

namespace
{
struct DropCase
{
    const char* label;
    bool dark;
    /** A knob of the shown patch is turned first: the drop asks whether to save it. */
    bool edited;
};

void PrintTo (const DropCase& c, std::ostream* out) { *out << c.label << (c.dark ? " dark" : " light"); }

std::string caseName (const ::testing::TestParamInfo<DropCase>& info)
{
    return kz::test::testName (juce::String (info.param.label) + (info.param.dark ? " dark" : " light"));
}

const juce::String progressTitle = "Moving patch...";

/** A window for failure messages: its class, name and screen bounds. */
juce::String describe (juce::Component& c)
{
    return juce::String (typeid (c).name()) + " \"" + c.getName() + "\" at " + c.getScreenBounds().toString();
}

/** The question or progress box of the program as it first showed, and what else was on the screen then. */
struct BoxSeen
{
    juce::String kind; // "question" or "progress"
    juce::StringArray otherWindows;
    bool dragRunning = false;
    std::vector<juce::Rectangle<int>> bounds; // each time it was seen showing
};

/** Looks at the desktop every few milliseconds, also inside the modal loop of a question: notes each question
    and progress box when it first shows, with every other window of the program showing beside the main
    window then, and the places it is seen at; saves a picture of each; answers the question with "Save". */
class BoxWatcher : private juce::Timer
{
public:
    BoxWatcher (juce::Component& mainWindow, PlimPresetListEditor& patchList, juce::String snapshotPrefix)
        : window (mainWindow),
          list (&patchList),
          prefix (std::move (snapshotPrefix))
    {
        startTimer (5);
    }

    ~BoxWatcher() override { stopTimer(); }

    std::vector<BoxSeen> seen;

private:
    void timerCallback() override
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            if (box == nullptr || ! box->isShowing())
                continue;

            const bool question = dynamic_cast<PlimEditorManager::LeaveQuestionBox*> (box) != nullptr;
            if (! question && box->getName() != progressTitle)
                continue;

            if (! known.contains (box))
                firstSight (*box, question ? "question" : "progress");

            seen[(size_t)known.indexOf (box)].bounds.push_back (box->getScreenBounds());

            if (question && ! answered.contains (box))
            {
                answered.add (box);
                if (auto* save = walk::findButton (*box, "Save"))
                    walk::clickOn (*save);
                return;
            }
        }
    }

    void firstSight (juce::AlertWindow& box, const juce::String& kind)
    {
        BoxSeen entry;
        entry.kind = kind;
        entry.dragRunning = list != nullptr && list->isDragAndDropActive();

        for (auto* other : walk::findOtherWindows (window))
            if (other != &box)
                entry.otherWindows.add (describe (*other));

        known.add (&box);
        seen.push_back (entry);
        kz::test::saveSnapshot (walk::screenOf (window), prefix + "-" + kind);
    }

    juce::Component& window;
    juce::Component::SafePointer<PlimPresetListEditor> list;
    juce::String prefix;
    juce::Array<juce::Component*> known, answered;
};

class PatchDrop : public ::testing::TestWithParam<DropCase>, protected walk::InProcessProgram
{
protected:
    PatchDrop()
        : walk::InProcessProgram ("zg3n")
    {
    }

    void SetUp() override
    {
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            GTEST_SKIP() << "an earlier test quit this process's message loop: run one per process, as ctest does";

        // The progress box was seen at the screen's corner under a window manager that places windows.
        if (! windowManager.start())
            GTEST_SKIP() << "needs the openbox window manager: " << windowManager.why();

        startProgram (GetParam().dark);
    }

    /** The centre of a row of the patch list on the screen. */
    static juce::Point<int> rowOnScreen (PlimPresetListEditor& list, int row)
    {
        auto& box = list.getListBox();
        return box.localPointToGlobal (box.getRowPosition (row, true).getCentre());
    }

    /** Presses on a row, drags it in small steps onto another row and lets go, as the player's mouse does. */
    void dragRow (PlimPresetListEditor& list, int row, int onto)
    {
        const auto from = rowOnScreen (list, row), to = rowOnScreen (list, onto);
        kz::test::PointerInput::press (window(), from);
        for (int step = 1; step <= 8; ++step)
            kz::test::PointerInput::move (window(), from + (to - from) * step / 8);
        kz::test::PointerInput::release (window(), to);
    }

    kz::test::WindowManager windowManager;
};
} // namespace

TEST_P (PatchDrop, TheDraggedRowLeavesTheScreenBeforeTheQuestionAndTheProgressBoxOverTheMainWindow)
{
    auto* view = openEditor ([] (int cell) { return cell >= 0; });
    ASSERT_NE (view, nullptr);
    auto device = view->getDevice();
    auto* list = view->getPresetListEditor();
    ASSERT_NE (list, nullptr);
    const int shown = view->getShownCell();
    const int target = shown < 4 ? shown + 4 : shown - 4;

    if (GetParam().edited)
    {
        PlimParamEditorNum* knobEditor = nullptr;
        for (auto& editor : view->getEffectsEditor()->getParamEditors())
            if (knobEditor == nullptr)
                knobEditor = dynamic_cast<PlimParamEditorNum*> (editor.get());
        ASSERT_NE (knobEditor, nullptr);
        auto& knob = knobEditor->getKnob();
        const auto from = knob.getScreenBounds().getCentre();
        kz::test::PointerInput::drag (window(), from,
                                      from + juce::Point<int> (0, knob.getValue() < knob.getMaximum() ? -40 : 40));
        ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getModified(); }, 30000)) << "the turn is an edit";
    }

    // The window away from the screen's middle, where a box that finds no window to centre on opens.
    window().setBounds (30, 40, 1240, 480);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window().getScreenBounds().getY() < 200; }, 30000));
    ASSERT_FALSE (window().getScreenBounds().contains (window().getParentMonitorArea().getCentre()));

    // The "Device patches" panel opened with a click on its tab.
    auto* panel = view->getLeftSideBar();
    ASSERT_NE (panel, nullptr);
    auto* tab = panel->getPages().getTabbedButtonBar().getTabButton (0);
    ASSERT_NE (tab, nullptr);
    ASSERT_EQ (tab->getButtonText(), "Device patches");
    if (panel->getState() != cmn::BaseDockingPanel::expanded)
        walk::clickOn (*tab);
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return panel->getState() == cmn::BaseDockingPanel::expanded && ! panel->isAnimating(); }, 5000));
    kz::test::pump (200);
    ASSERT_TRUE (walk::isReachable (list->getListBox()));

    // A slowed pedal: the move takes seconds, with its progress box on the screen.
    pedal().setLatency (60);
    const auto patch = kz::test::bytesOf (device->getCellData (shown));

    const auto prefix = juce::String ("patch-drop-") + GetParam().label + "-" + (GetParam().dark ? "dark" : "light");
    BoxWatcher watcher (window(), *list, prefix);
    dragRow (*list, shown, target);

    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target; }, 60000))
        << "the move ended on the row it was dropped on";
    ASSERT_TRUE (kz::test::waitUntil ([] { return walk::findAlert (progressTitle) == nullptr; }, 10000));

    const auto main = window().getScreenBounds();
    juce::StringArray kinds;
    for (auto& box : watcher.seen)
    {
        kinds.add (box.kind);
        EXPECT_FALSE (box.dragRunning) << "the drag still ran when the " << box.kind << " box came";
        EXPECT_TRUE (box.otherWindows.isEmpty())
            << "on the screen beside the " << box.kind << " box: " << box.otherWindows.joinIntoString ("; ");

        for (auto& bounds : box.bounds)
            EXPECT_TRUE (main.contains (bounds))
                << "the " << box.kind << " box at " << bounds.toString() << ", the main window at " << main.toString();
    }

    EXPECT_EQ (kinds,
               GetParam().edited ? juce::StringArray ({ "question", "progress" }) : juce::StringArray ({ "progress" }));

    EXPECT_EQ (kz::test::bytesOf (pedal().getCellImage (target)), kz::test::bytesOf (device->getCellData (target)));
    if (! GetParam().edited)
    {
        EXPECT_EQ (kz::test::bytesOf (pedal().getCellImage (target)), patch) << "the dragged patch moved";
    }
}

INSTANTIATE_TEST_SUITE_P (G3n, PatchDrop,
                          ::testing::Values (DropCase{ "edited", false, true }, DropCase{ "edited", true, true },
                                             DropCase{ "unedited", false, false }),
                          caseName);

namespace
{
/** The whole program on an emulated G3n under a window manager, for drags that do not end on the patch list. */
class PatchDragElsewhere : public ::testing::Test, protected walk::InProcessProgram
{
protected:
    PatchDragElsewhere()
        : walk::InProcessProgram ("zg3n")
    {
    }

    void SetUp() override
    {
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            GTEST_SKIP() << "an earlier test quit this process's message loop: run one per process, as ctest does";

        if (! windowManager.start())
            GTEST_SKIP() << "needs the openbox window manager: " << windowManager.why();

        startProgram (false);
    }

    kz::test::WindowManager windowManager;
};
} // namespace

TEST_F (PatchDragElsewhere, ARowLetGoOverTheEffectsEditorLeavesNoDragAndAPatchFileDroppedLaterIsImported)
{
    auto* view = openEditor ([] (int cell) { return cell >= 0; });
    ASSERT_NE (view, nullptr);
    auto device = view->getDevice();
    auto* list = view->getPresetListEditor();
    ASSERT_NE (list, nullptr);
    auto* panel = view->getLeftSideBar();
    ASSERT_NE (panel, nullptr);
    if (panel->getState() != cmn::BaseDockingPanel::expanded)
        walk::clickOn (*panel->getPages().getTabbedButtonBar().getTabButton (0));
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return panel->getState() == cmn::BaseDockingPanel::expanded && ! panel->isAnimating(); }, 5000));
    kz::test::pump (200);
    ASSERT_TRUE (walk::isReachable (list->getListBox()));

    constexpr int dragged = 6, fileRow = 2, fileCell = 9;
    ASSERT_NE (view->getShownCell(), fileRow);
    std::vector<kz::test::Bytes> before;
    for (int cell = 0; cell < 12; ++cell)
        before.push_back (kz::test::bytesOf (pedal().getCellImage (cell)));
    kz::test::TempFolder folder;
    const auto patchFile = folder.get().getChildFile ("Dropped.zg3n");
    ASSERT_TRUE (juce::File (device->getFileManager()->writePatchToTempFile (fileCell)).moveFileTo (patchFile));
    ASSERT_NE (before[(size_t)fileCell], before[(size_t)fileRow]);

    // Row 007 dragged with the mouse and let go over the effects editor.
    auto* effects = view->getEffectsEditor();
    ASSERT_NE (effects, nullptr);
    auto& box = list->getListBox();
    const auto from = box.localPointToGlobal (box.getRowPosition (dragged, true).getCentre());
    const auto to = effects->getScreenBounds().getCentre();
    kz::test::PointerInput::press (window(), from);
    for (int step = 1; step <= 8; ++step)
        kz::test::PointerInput::move (window(), from + (to - from) * step / 8);
    ASSERT_TRUE (list->isDragAndDropActive());
    kz::test::PointerInput::release (window(), to);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! list->isDragAndDropActive(); }, 5000));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == dragged; }, 30000))
        << "the press took the pedal to the dragged patch";
    kz::test::pump (600);

    // A patch file from the desktop dropped on row 003, as the window system delivers it.
    auto* peer = window().getPeer();
    ASSERT_NE (peer, nullptr);
    juce::ComponentPeer::DragInfo drop;
    drop.files.add (patchFile.getFullPathName());
    drop.position = peer->globalToLocal (box.localPointToGlobal (box.getRowPosition (fileRow, true).getCentre()));
    peer->handleDragMove (drop);
    peer->handleDragDrop (drop);

    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == fileRow; }, 30000))
        << "the row the file was dropped on is chosen";
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getModified(); }, 10000)) << "the file is imported there";
    kz::test::pump (600);

    EXPECT_EQ (walk::findAlert (progressTitle), nullptr) << "no patch is moved";
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_EQ (kz::test::bytesOf (pedal().getCellImage (cell)), before[(size_t)cell])
            << "cell " << cell << ": the import waits to be saved, and nothing moved";
}
