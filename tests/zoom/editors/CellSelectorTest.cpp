/*
 * Drives the preset cell chooser through its list, its buttons and its call-out, and checks what
 * it reports to its listeners. The chooser takes its rows from the manager's current device when
 * it is built, so each test sets up the fake device first. OK, Cancel and a double click post a
 * report of the chosen cell, or -1, with the request code given at construction. The tests
 * therefore pump messages before reading what an opener recorded, and use the gap to delete
 * openers or the chooser itself.
 */
#include "EditorsTestSupport.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/device_link/LinkFixture.h"
#include "zoom/editors/PlimCellSelector.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A pedal of 30 cells in banks of three, labelled like a ZxN pedal; cells 20 and up not loaded yet. */
class CellsDevice : public QuietDevice
{
public:
    int getNumCells() const override { return 30; }
    int getCurrentCell() const override { return current; }
    bool isExtraCell (int cell) const override { return cell == extra; }
    juce::String getCellLabel (int cell) const override
    {
        // Banks count from 0 and places within a bank from 1: cell 25 gives 25 / 3 = 8 and 25 % 3
        // + 1 = 2, so "8-2".
        return juce::String (cell / 3) + "-" + juce::String (cell % 3 + 1);
    }
    juce::String getPresetName (int cell) override { return names[cell]; }
    // Cells 19 and 20 are the two sides of this limit, and the tests probe the rows at it.
    bool isCellLoaded (int cell) override { return cell < 20; }

    CellsDevice()
    {
        // Every fourth name is a "Clean" one: 0 and 4 are, while 25 leaves a remainder of 1 and
        // becomes "Lead 25".
        for (int i = 0; i < 30; ++i)
            names.add (i % 4 == 0 ? "Clean " + juce::String (i) : "Lead " + juce::String (i));
    }

    int current = 0;
    // The default matches no cell, nor the -1 used for no current cell, so nothing is extra until
    // a test says so.
    int extra = -100;
    juce::StringArray names;
};

struct Choice
{
    int cell, code;
};

// Records each report it gets. Openers given the same order list also add their names to it, which
// shows in what sequence they were called.
struct Opener : PlimCellSelector::Listener
{
    Opener (std::vector<juce::String>* order = nullptr, juce::String name = {})
        : calls (order),
          id (std::move (name))
    {
    }

    void userChooseByCellSelector (int cell, int code) override
    {
        choices.push_back ({ cell, code });
        if (calls != nullptr)
            calls->push_back (id);
    }

    std::vector<Choice> choices;
    std::vector<juce::String>* calls;
    juce::String id;
};

struct CellSelector : ::testing::Test
{
    // The device has to be current before a chooser is built, since the chooser is given only the
    // manager.
    CellSelector() { manager.makeCurrent (device); }

    /** A chooser in a window of its own, as an opener would show it. */
    std::unique_ptr<PlimCellSelector> makeShown (int code = PlimCellSelector::saveEffectsSetRequest)
    {
        auto chooser = std::make_unique<PlimCellSelector> (manager, code);
        window.addAndMakeVisible (*chooser);
        chooser->setTopLeftPosition (10, 10);
        // The pump lets the window settle before a test measures rows or clicks on them.
        kz::test::pump (30);
        return chooser;
    }

    // Gives a row's centre in the chooser's own coordinates, as the clicks need it. The position
    // follows the list's scrolling, so a row must be scrolled into view before its centre can be
    // clicked.
    juce::Point<int> rowCentre (PlimCellSelector& chooser, int row)
    {
        auto& list = chooser.getList();
        return chooser.getLocalPoint (&list, list.getRowPosition (row, true).getCentre());
    }

    StandardTheme theme;
    std::shared_ptr<CellsDevice> device = std::make_shared<CellsDevice>();
    link_test::RecordingManager manager;
    kz::test::TestWindow window{ 800, 700 };
    kz::test::PeerInput input;
};
} // namespace

TEST_F (CellSelector, ListsEveryCellAndPreselectsTheCurrentOneWithTheRowAboveInSight)
{
    device->current = 10;
    auto chooser = makeShown();
    ASSERT_EQ (chooser->getNumRows(), 30);
    EXPECT_EQ (chooser->getRows()[0], "[ 0-1 ]  Clean 0");
    EXPECT_EQ (chooser->getRows()[25], "[ 8-2 ]  Lead 25");
    EXPECT_EQ (chooser->getList().getSelectedRow(), 10);
    const auto view = chooser->getList().getViewport()->getViewArea();
    const int r = chooser->getList().getRowHeight();
    // Row 10 covers the heights from 10 * r to 11 * r. A view starting no lower than 9 * r and
    // ending no higher than 11 * r shows both that row and the whole of row 9.
    EXPECT_LE (view.getY(), 9 * r) << "the row above the current cell is in sight";
    EXPECT_GE (view.getBottom(), 11 * r);
    EXPECT_TRUE (chooser->isRowUnloaded (20));
    EXPECT_FALSE (chooser->isRowUnloaded (19));
    EXPECT_EQ (chooser->getRequestCode(), PlimCellSelector::saveEffectsSetRequest);

    // Later changes on the pedal do not reach an open chooser.
    device->names.set (3, "Renamed");
    // The device has changed its name and current cell by now, yet the rows and the selection must
    // stay as they were when the chooser was built.
    device->current = 4;
    EXPECT_EQ (chooser->getRows()[3], "[ 1-1 ]  Lead 3");
    EXPECT_EQ (chooser->getList().getSelectedRow(), 10);
}

TEST_F (CellSelector, NothingIsPreselectedWithoutAValidCurrentCell)
{
    struct Case
    {
        const char* what;
        // The second case makes cell 7 both current and extra: the number is a valid row, and only
        // its being extra keeps it from being selected.
        int current, extra;
        bool withDevice;
    };
    for (const auto& c : { Case{ "no current cell", -1, -100, true }, Case{ "an extra cell", 7, 7, true },
                           Case{ "no device", 0, -100, false } })
    {
        SCOPED_TRACE (c.what);
        device->current = c.current;
        device->extra = c.extra;
        // The manager is not given its device back, so this case has to stay the last one.
        if (! c.withDevice)
            manager.forget();
        auto chooser = makeShown();
        EXPECT_EQ (chooser->getList().getSelectedRow(), -1);
        EXPECT_EQ (chooser->getNumRows(), c.withDevice ? 30 : 0);

        Opener opener;
        chooser->addListener (&opener);
        chooser->buttonClicked (&chooser->getOkButton());
        kz::test::pump (30);
        // OK without a selection still sends a report. Its -1 tells the opener that the choosing
        // has ended with no cell.
        ASSERT_EQ (opener.choices.size(), 1u);
        EXPECT_EQ (opener.choices[0].cell, -1) << "OK with no row selected reports no choice";
    }
}

TEST_F (CellSelector, ReportsTheChoiceOfEachWayOfEnding)
{
    enum Way
    {
        okOnSelection,
        okAfterDeselecting,
        cancel,
        doubleClick
    };
    struct Case
    {
        const char* what;
        Way way;
        // The row is the one clicked and expected is the cell reported; they differ where the
        // selection is dropped or the choice cancelled.
        int row, expected;
    };
    const Case cases[] = { { "OK on a clicked row", okOnSelection, 12, 12 },
                           { "OK on a row whose patch is not loaded", okOnSelection, 22, 22 },
                           { "OK with nothing selected", okAfterDeselecting, 12, -1 },
                           { "Cancel after selecting", cancel, 12, -1 },
                           { "a double click on a row", doubleClick, 9, 9 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The chooser opens with row 2 selected, a row no case uses, so an expected cell can only
        // come from the clicks that follow.
        device->current = 2;
        auto chooser = makeShown (PlimCellSelector::installDownloadedPatchRequest);
        Opener opener;
        chooser->addListener (&opener);
        // Row 22 may lie below the visible part at first, and a click there would miss it.
        chooser->getList().scrollToEnsureRowIsOnscreen (c.row);

        switch (c.way)
        {
        case okOnSelection:
            input.click (*chooser, rowCentre (*chooser, c.row));
            input.click (chooser->getOkButton());
            break;
        case okAfterDeselecting:
            input.click (*chooser, rowCentre (*chooser, c.row));
            // The row is taken back after the click, so OK must go by the selection at that moment
            // and not by the last row clicked.
            chooser->getList().deselectAllRows();
            input.click (chooser->getOkButton());
            break;
        case cancel:
            input.click (*chooser, rowCentre (*chooser, c.row));
            input.click (chooser->getCancelButton());
            break;
        case doubleClick:
            // The two clicks come at once on the same spot so that they count as a double click,
            // which needs no OK after it.
            input.click (*chooser, rowCentre (*chooser, c.row));
            input.click (*chooser, rowCentre (*chooser, c.row));
            break;
        }

        EXPECT_TRUE (opener.choices.empty()) << "the report is posted";
        kz::test::pump (30);
        // Exactly one report is wanted, also for the double click, whose first click only selects.
        ASSERT_EQ (opener.choices.size(), 1u);
        EXPECT_EQ (opener.choices[0].cell, c.expected);
        EXPECT_EQ (opener.choices[0].code, PlimCellSelector::installDownloadedPatchRequest);
        window.removeChildComponent (chooser.get());
    }
}

TEST_F (CellSelector, TellsEveryListenerOnceTheLastAddedFirst)
{
    std::vector<juce::String> order;
    Opener first (&order, "first"), second (&order, "second");
    auto chooser = makeShown();
    chooser->addListener (&first);
    chooser->addListener (&second);
    // Adding a listener again neither doubles it nor moves it. Had it moved to the end, the
    // last-added-first order would give "first", "second" instead. The null added next is ignored.
    chooser->addListener (&first);
    chooser->addListener (nullptr);
    chooser->buttonClicked (&chooser->getCancelButton());
    kz::test::pump (30);
    EXPECT_EQ (order, (std::vector<juce::String>{ "second", "first" }));
}

TEST_F (CellSelector, AnOpenerDestroyedWhileItsChooserIsOpenIsNeverCalled)
{
    auto chooser = makeShown();
    Opener staying;
    auto leaving = std::make_unique<Opener>();
    // One opener outlives the other, which shows that a vanished listener does not stop the report
    // from reaching those that remain.
    chooser->addListener (&staying);
    chooser->addListener (leaving.get());

    // Gone before the click ...
    leaving.reset();
    chooser->buttonClicked (&chooser->getOkButton());
    kz::test::pump (30);
    EXPECT_EQ (staying.choices.size(), 1u);

    // ... and gone between the click and the posted report.
    auto second = makeShown();
    auto late = std::make_unique<Opener>();
    second->addListener (late.get());
    second->buttonClicked (&second->getOkButton());
    // The report is already posted here but has not run, so the listeners must be looked up when
    // it runs and not when the button is clicked.
    late.reset();
    kz::test::pump (30);

    // A chooser deleted before its report runs tells nobody.
    auto third = makeShown();
    Opener opener;
    third->addListener (&opener);
    third->buttonClicked (&third->getOkButton());
    // Here the chooser goes and the opener stays: the posted report must notice that its sender no
    // longer exists.
    third.reset();
    kz::test::pump (30);
    EXPECT_TRUE (opener.choices.empty());
}

TEST_F (CellSelector, ClosesTheCallOutAroundItAfterReporting)
{
    device->current = 5;
    auto owned = std::make_unique<PlimCellSelector> (manager, PlimCellSelector::saveEffectsSetRequest);
    // Ownership passes to the call-out below. This pointer turns null when the chooser is deleted,
    // which is how the test sees that the call-out has closed.
    juce::Component::SafePointer<PlimCellSelector> chooser (owned.get());
    Opener opener;
    owned->addListener (&opener);
    cmn::CallOutDialog::launchModal ("Select a preset cell to save FX set", std::move (owned), {});
    kz::test::pump (50);
    ASSERT_NE (chooser.getComponent(), nullptr);
    ASSERT_NE (chooser->findParentComponentOfClass<cmn::CallOutDialog>(), nullptr);

    chooser->buttonClicked (&chooser->getOkButton());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return chooser == nullptr; }, 2000)) << "the call-out closed";
    // Nothing is pumped between the closing and this check, so the report must have come before
    // the chooser was deleted.
    ASSERT_EQ (opener.choices.size(), 1u);
    // No row was clicked: cell 5 is the preselected current cell.
    EXPECT_EQ (opener.choices[0].cell, 5);
}

TEST_F (CellSelector, ClosingTheCallOutOtherwiseReportsNothing)
{
    auto owned = std::make_unique<PlimCellSelector> (manager, PlimCellSelector::saveEffectsSetRequest);
    juce::Component::SafePointer<PlimCellSelector> chooser (owned.get());
    Opener opener;
    owned->addListener (&opener);
    cmn::CallOutDialog::launchModal ("Select a preset cell to save FX set", std::move (owned), {});
    kz::test::pump (50);
    auto* callOut = chooser->findParentComponentOfClass<cmn::CallOutDialog>();
    ASSERT_NE (callOut, nullptr);
    // Dismissing the call-out is not the same as Cancel, which would report -1: here the opener
    // hears nothing at all.
    callOut->dismiss();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return chooser == nullptr; }, 2000));
    // The extra pump gives a late report the time to show up before the list is found empty.
    kz::test::pump (30);
    EXPECT_TRUE (opener.choices.empty());
}

TEST_F (CellSelector, SnapshotsInBothThemes)
{
    device->current = 10;
    cmn::DarkGrayLookAndFeel dark;
    for (auto* lf : { static_cast<cmn::BaseLookAndFeel*> (&theme.theme), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        // The theme is made the default before the chooser and its call-out are built, so both are
        // drawn with it.
        DefaultTheme asDefault (*lf);
        // Shown as the program shows it: in its call-out, under the call-out's title.
        auto owned = std::make_unique<PlimCellSelector> (manager, PlimCellSelector::saveEffectsSetRequest);
        juce::Component::SafePointer<PlimCellSelector> chooser (owned.get());
        cmn::CallOutDialog::launchModal ("Select a preset cell to save FX set", std::move (owned), {});
        kz::test::pump (50);
        ASSERT_NE (chooser, nullptr);
        juce::Component::SafePointer<cmn::CallOutDialog> callOut (
            chooser->findParentComponentOfClass<cmn::CallOutDialog>());
        ASSERT_NE (callOut, nullptr);
        EXPECT_TRUE (chooser->isShowing());
        kz::test::saveSnapshot (*callOut, juce::String ("cell_chooser_") + (lf == &dark ? "dark" : "light"));

        // These bounds hold in either theme: OK lies left of Cancel, both fit the width, and the
        // list ends above them.
        EXPECT_GT (chooser->getOkButton().getX(), 0);
        EXPECT_LT (chooser->getOkButton().getRight(), chooser->getCancelButton().getX());
        EXPECT_LE (chooser->getCancelButton().getRight(), chooser->getWidth());
        EXPECT_LE (chooser->getList().getBottom(), chooser->getOkButton().getY());

        // The text of a loaded row is drawn at full strength, that of an unloaded one at half.
        if (lf != &dark)
        {
            // Bringing row 21 into view leaves row 19 just above it, so a loaded and an unloaded
            // row are in the same picture.
            chooser->getList().scrollToEnsureRowIsOnscreen (21);
            chooser->getList().deselectAllRows();
            const auto image = chooser->createComponentSnapshot (chooser->getLocalBounds());
            // Finds the darkest pixel of a row, which belongs to its text, as the light theme
            // writes dark on light. Text at half strength mixes with the background, so its
            // darkest pixel is clearly brighter.
            const auto darkest = [&] (int row)
            {
                const auto area =
                    chooser->getLocalArea (&chooser->getList(), chooser->getList().getRowPosition (row, true));
                float least = 1.0f;
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        least = juce::jmin (least, image.getPixelAt (x, y).getBrightness());
                return least;
            };
            // The margin of 0.2 on the 0 to 1 brightness scale keeps small differences in text
            // smoothing from passing as a faded row.
            EXPECT_LT (darkest (19) + 0.2f, darkest (21));
        }
        callOut->dismiss();
        // The loop goes on only when this chooser is gone, so the next theme starts without a
        // call-out left from the last.
        EXPECT_TRUE (kz::test::waitUntil ([&] { return chooser == nullptr; }, 2000));
    }
}
