/*
 * Checks two toolbars item by item: what they hold, which items show or are enabled as the device
 * or patch changes, and what a click sends. Most tests use a fake manager and device that notify
 * nobody, so a test changes their fields and then calls the toolbar's own notification method by
 * hand. Clicks end in the command recorder of the base fixture, after the message loop has run.
 * The last two tests use the real device manager with an emulated pedal instead, where scanning,
 * opening and waiting must come in that order before the toolbar can be judged.
 */
#include "ViewsTestSupport.h"

#include "cmn/ui/AppButtons.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimEditorToolbar.h"
#include "zoom/views/PlimHrdwDeviceSelector.h"
#include "zoom/views/PlimWelcomeToolbar.h"

namespace
{
using views_test::ConnectedDevice;
using views_test::FakeManager;

/** One item of a toolbar in words: "flex", "space", "-" for a placeholder, "picker: <tooltip>", or
    "<tooltip> <command> #<icon>" for a command button. */
template <typename Toolbar> juce::StringArray describe (Toolbar& bar)
{
    juce::StringArray out;

    for (int i = 0; i < bar.getNumItems(); ++i)
    {
        auto* item = bar.getItem (i);

        // The word depends on fixedSize alone: a spacer with a size above zero reads "flex", one
        // with zero reads "space".
        if (auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (item))
            out.add (spacer->fixedSize > 0.0f ? "flex" : "space");
        else if (auto* picker = dynamic_cast<PlimHrdwDeviceSelector*> (item))
            out.add ("picker: " + picker->getTooltip());
        else if (auto* button = dynamic_cast<cmn::SvgDrawableButton*> (item))
        {
            // Command 0 marks a button that sends nothing. It counts as a placeholder only if it
            // is also disabled, has no tooltip and uses icon 9; otherwise "unexpected" goes into
            // the list and makes the comparison in the test fail.
            if (bar.getCommandOf (button) == 0)
                out.add (button->isEnabled() || button->getTooltip().isNotEmpty() || button->getSvgResourceId() != 9
                             ? "unexpected"
                             : "-");
            else
                out.add (button->getTooltip() + " " + juce::String (bar.getCommandOf (button)) + " #" +
                         juce::String (button->getSvgResourceId()));
        }
        else
            out.add ("other");
    }

    return out;
}

using editors_test::click;

class Toolbars : public views_test::ProductApp
{
protected:
    void SetUp() override
    {
        // The base comes first: it initialises the application object and makes the recorder the
        // target of the commands.
        ProductApp::SetUp();
        manager->names = { "Zoom G3n" };
        manager->openName = "Zoom G3n";
        device->tuner = device->tapTempo = true;
        // Only stores the pointer, without telling a listener. A toolbar built afterwards finds
        // the device in place; one that already exists has to be told through its own methods.
        manager->setCurrent (device);
    }

    void TearDown() override
    {
        // The window goes before the base pumps messages and deletes the application object. In
        // tests that never called show() this does nothing.
        host.removeFromDesktop();
        ProductApp::TearDown();
    }

    /** Puts the toolbar on screen at a width where every item fits. */
    void show (cmn::AppToolbar& bar)
    {
        // The host does not own the bar. The bar is a local of the test, so it is destroyed, and
        // leaves the host, before TearDown runs.
        host.setBounds (0, 0, 1600, 60);
        host.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 1600, bar.getThickness());
        host.addToDesktop (0);
        host.setVisible (true);
    }

    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
    std::shared_ptr<ConnectedDevice> device = std::make_shared<ConnectedDevice>();
    juce::Component host;
};

TEST_F (Toolbars, EditorToolbarItemsInOrderWithTheirCommandsTooltipsAndIcons)
{
    PlimEditorToolbar bar (manager.get());

    // Hidden items are listed too, because describe() does not look at visibility: Rescan stands
    // next to Eject, and Revert and Apply next to their placeholders, though they are not shown
    // together. Positions count from 0, which puts the tuner at 19 and tap tempo at 21; the next
    // test relies on those two.
    const juce::StringArray expected{
        "flex",
        "Options 10012 #20",
        "flex",
        "Next patch 10029 #2",
        "flex",
        "Prev patch 10030 #3",
        "space",
        "Revert changes 10027 #143",
        "-",
        "flex",
        "Apply changes 10028 #145",
        "-",
        "space",
        "picker: The connected device",
        "flex",
        "Rescan devices 10011 #141",
        "Eject Device 10010 #117",
        "-",
        "space",
        "Device tuner on/off 10004 #39",
        "flex",
        "Tap tempo 10005 #35",
        "space",
        "-",
        "flex",
        "Help 10014 #13",
        "flex",
    };
    EXPECT_EQ (describe (bar), expected);
    EXPECT_TRUE (bar.shaded);

    const int t = bar.getThickness();
    // The picker's width scales with the bar: a thickness of 40 would give 240.
    EXPECT_EQ (bar.getPicker()->getWidth(), juce::roundToInt (6.0f * (float)t));

    // Made while the G3n is open: the picker shows it at once.
    EXPECT_TRUE (bar.getPicker()->isEnabled());
    EXPECT_EQ (bar.getPicker()->getText(), "Zoom G3n");
}

TEST_F (Toolbars, WithoutTunerAndTapTempoTwoPlaceholdersStandInTheirPlaces)
{
    // Set before the toolbar is built, since the choice between button and placeholder is checked
    // on a fresh toolbar.
    device->tuner = device->tapTempo = false;
    PlimEditorToolbar bar (manager.get());
    const auto items = describe (bar);
    EXPECT_EQ (items[19], "-");
    EXPECT_EQ (items[21], "-");
    EXPECT_EQ (bar.getTunerButton(), nullptr);
    EXPECT_EQ (bar.getTapTempoButton(), nullptr);

    // The device now reports both as on although it supports neither. The notifications must cope
    // with the missing buttons and leave the row as it was.
    device->tunerOn = device->tapTempoOn = true;
    bar.tunerStateChanged();
    bar.tapTempoStateChanged();
    EXPECT_EQ (describe (bar), items);
}

TEST_F (Toolbars, TunerAndTapTempoFollowTheDevice)
{
    PlimEditorToolbar bar (manager.get());
    ASSERT_NE (bar.getTunerButton(), nullptr);
    EXPECT_FALSE (bar.getTunerButton()->getToggleState());

    // Changing the field alone reaches nobody; the call on the next line makes the toolbar read
    // it.
    device->tunerOn = true;
    bar.tunerStateChanged();
    EXPECT_TRUE (bar.getTunerButton()->getToggleState());
    // Tap tempo is still off in the device, so the tuner's state must not spill over to its
    // button.
    EXPECT_FALSE (bar.getTapTempoButton()->getToggleState());

    device->tapTempoOn = true;
    bar.tapTempoStateChanged();
    EXPECT_TRUE (bar.getTapTempoButton()->getToggleState());
}

TEST_F (Toolbars, ModifiedStateSwapsThePlaceholdersForRevertAndApply)
{
    PlimEditorToolbar bar (manager.get());
    show (bar);

    // Asks both the toolbar's own record and the component, because an item that is not hidden can
    // still be invisible when the bar is too narrow for it. That is why the bar is first shown at
    // full width.
    auto shown = [&bar] (juce::Button* b) { return ! bar.isItemHidden (b) && b->isVisible(); };

    EXPECT_FALSE (shown (bar.getRevertButton()));
    EXPECT_FALSE (shown (bar.getApplyButton()));
    EXPECT_TRUE (shown (bar.getRevertPlaceholder()));
    EXPECT_TRUE (shown (bar.getApplyPlaceholder()));
    // Read before the swap, while the placeholder is still laid out in the row.
    const int placeholderX = bar.getRevertPlaceholder()->getX();

    bar.setModifiedState (true);
    EXPECT_TRUE (shown (bar.getRevertButton()));
    EXPECT_TRUE (shown (bar.getApplyButton()));
    EXPECT_FALSE (shown (bar.getRevertPlaceholder()));
    EXPECT_FALSE (shown (bar.getApplyPlaceholder()));
    // Revert takes its placeholder's place in the row.
    EXPECT_EQ (bar.getRevertButton()->getX(), placeholderX);

    bar.setModifiedState (false);
    EXPECT_FALSE (shown (bar.getRevertButton()));
    EXPECT_TRUE (shown (bar.getApplyPlaceholder()));
}

TEST_F (Toolbars, PrevAndNextAreDisabledAtTheEnds)
{
    // Cells count from 0, so with 100 cells the last is 99: Next is off there and Prev is on. A
    // single cell is first and last at once, which turns both off.
    const struct
    {
        int cells, cell;
        bool next, prev;
    } cases[] = {
        { 100, 99, false, true },
        { 100, 0, true, false },
        { 1, 0, false, false },
        { 100, 50, true, true },
    };

    PlimEditorToolbar bar (manager.get());

    for (auto& c : cases)
    {
        device->cells = c.cells;
        device->cell = c.cell;
        bar.currentCellChanged();
        EXPECT_EQ (bar.getNextButton()->isEnabled(), c.next) << c.cells << "/" << c.cell;
        EXPECT_EQ (bar.getPrevButton()->isEnabled(), c.prev) << c.cells << "/" << c.cell;
    }

    // The case before this one left both buttons enabled, so finding them disabled shows a real
    // change. The manager still has an open name and counts as connected; it is the missing
    // current device that matters.
    manager->setCurrent (nullptr);
    bar.currentCellChanged();
    EXPECT_FALSE (bar.getNextButton()->isEnabled());
    EXPECT_FALSE (bar.getPrevButton()->isEnabled());
}

TEST_F (Toolbars, EjectWhileConnectedRescanOtherwise)
{
    {
        PlimEditorToolbar bar (manager.get());
        EXPECT_FALSE (bar.isItemHidden (bar.getEjectButton()));
        EXPECT_TRUE (bar.isItemHidden (bar.getRescanButton()));

        // The fake manager still holds its device here, so the toolbar has to act on the
        // notification itself rather than ask whether something is connected.
        bar.deviceClosed();
        EXPECT_TRUE (bar.isItemHidden (bar.getEjectButton()));
        EXPECT_FALSE (bar.isItemHidden (bar.getRescanButton()));

        bar.currentDeviceChanged();
        EXPECT_FALSE (bar.isItemHidden (bar.getEjectButton()));
        EXPECT_TRUE (bar.isItemHidden (bar.getRescanButton()));
    }

    // Both must be cleared, as the fake manager counts as connected while either a current device
    // or an open name is left.
    manager->setCurrent (nullptr);
    manager->openName = {};
    PlimEditorToolbar closed (manager.get());
    EXPECT_TRUE (closed.isItemHidden (closed.getEjectButton()));
    EXPECT_FALSE (closed.isItemHidden (closed.getRescanButton()));
}

TEST_F (Toolbars, AClickPostsItsCommandAndRunsNothingInsideTheClick)
{
    PlimEditorToolbar bar (manager.get());
    show (bar);
    // Brings Revert and Apply into the row, and the next line does the same for Rescan. Eject is
    // hidden by that, so it is missing from the buttons clicked below.
    bar.setModifiedState (true);
    bar.deviceClosed();

    for (auto* button : { bar.getOptionsButton(), bar.getNextButton(), bar.getPrevButton(), bar.getRevertButton(),
                          bar.getApplyButton(), bar.getRescanButton(), bar.getTunerButton(), bar.getTapTempoButton(),
                          bar.getHelpButton() })
    {
        recorder.performed.clear();
        // The device is on cell 0, where Prev is disabled, and a disabled button would not react
        // to the click.
        button->setEnabled (true);
        click (*button);
        EXPECT_TRUE (recorder.performed.isEmpty()) << button->getTooltip();
        // Lets the posted command arrive. The recorder was emptied before the click, so the
        // comparison also fails if a command runs twice.
        kz::test::pump (30);
        EXPECT_EQ (recorder.performed, juce::Array<juce::CommandID> ({ bar.getCommandOf (button) }))
            << button->getTooltip();
    }
}

TEST_F (Toolbars, ANarrowEditorToolbarOverflows)
{
    PlimEditorToolbar bar (manager.get());
    show (bar);
    EXPECT_FALSE (bar.getOverflowButton().isVisible());
    // The same bar fitted at 1600. Help is the last button in the row, so it is among those that
    // no longer fit.
    bar.setSize (400, bar.getThickness());
    EXPECT_TRUE (bar.getOverflowButton().isVisible());
    EXPECT_FALSE (bar.getHelpButton()->isVisible());
}

TEST_F (Toolbars, WelcomeToolbarItemsAndRescanOnlyWithoutADevice)
{
    PlimWelcomeToolbar bar (manager.get());
    const juce::StringArray expected{
        "flex",  "Options 10012 #20",        "space", "-",
        "flex",  "picker: Device indicator", "flex",  "Rescan devices 10011 #141",
        "space", "Help 10014 #13",           "flex",
    };
    EXPECT_EQ (describe (bar), expected);
    EXPECT_EQ (bar.getPicker()->getWidth(), juce::roundToInt (10.0f * (float)bar.getThickness()));
    // A device is connected and the manager lists its name, yet this picker stays disabled and
    // empty.
    EXPECT_FALSE (bar.getPicker()->isEnabled());
    EXPECT_EQ (bar.getPicker()->getNumItems(), 0) << "the welcome toolbar leaves its picker to the notifications";

    EXPECT_TRUE (bar.isItemHidden (bar.getRescanButton())) << "a device is connected";
    bar.deviceClosed();
    EXPECT_FALSE (bar.isItemHidden (bar.getRescanButton()));
    bar.currentDeviceChanged();
    EXPECT_TRUE (bar.isItemHidden (bar.getRescanButton()));

    // Rescan was hidden again just above and must be back in the row before it can be clicked.
    bar.deviceClosed();
    show (bar);
    for (auto* button : { bar.getOptionsButton(), bar.getRescanButton(), bar.getHelpButton() })
    {
        recorder.performed.clear();
        click (*button);
        EXPECT_TRUE (recorder.performed.isEmpty());
        kz::test::pump (30);
        EXPECT_EQ (recorder.performed, juce::Array<juce::CommandID> ({ bar.getCommandOf (button) }));
    }
}

//==============================================================================
class ToolbarsOnPedals : public views_test::EmulatedPedals
{
};

TEST_F (ToolbarsOnPedals, EditorToolbarWithAnEmulatedG3nInBothThemes)
{
    // Total and free bytes, chosen so that the free and the used share give clearly different
    // percentages in the picker text.
    plugZxn ("zg3n", "2.00", 10000, 4596);
    scan();
    manager->openDevice (0);
    ASSERT_TRUE (waitForOpen ("Zoom G3n"));

    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    // The casts give both entries one pointer type, which the braced list needs.
    for (auto* theme : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        // Declared before the toolbar, so the toolbar is destroyed first in every round.
        editors_test::DefaultTheme asDefault (*theme);
        PlimEditorToolbar bar (manager.get());
        bar.setSize (1366, PlimMain::getInstance()->getRowHeight());
        ASSERT_FALSE (bar.getOverflowButton().isVisible());
        EXPECT_NE (bar.getTunerButton(), nullptr);
        // The figure is the free share: 4596 of 10000 is 45.96%, shown as 46.0%. The used share
        // would read 54.0%.
        EXPECT_EQ (bar.getPicker()->getDisplayText(), " G3n v. 2.00,   Mem.: 46.0%");

        const juce::String suffix (theme->isDarkScheme() ? "dark" : "light");
        kz::test::saveSnapshot (bar, "editor-toolbar-g3n-" + suffix);
        bar.setModifiedState (true);
        kz::test::saveSnapshot (bar, "editor-toolbar-g3n-modified-" + suffix);
    }
}

TEST_F (ToolbarsOnPedals, AToolbarMadeAsTheG3nBecomesCurrentFollowsTheCellItsOpeningSelects)
{
    // As the client window does: the editor toolbar is made when the pedal becomes current, before the
    // pedal's last used cell (0 on a fresh install) is selected.
    struct ToolbarMaker : PlimDeviceManager::Listener
    {
        explicit ToolbarMaker (PlimDeviceManager& m)
            : manager (m)
        {
        }
        void currentDeviceChanged() override
        {
            // Keeps the first toolbar if the notification comes again, so the test follows the one
            // made at the earliest moment.
            if (bar == nullptr)
                bar = std::make_unique<PlimEditorToolbar> (&manager);
        }
        PlimDeviceManager& manager;
        std::unique_ptr<PlimEditorToolbar> bar;
    } maker (*manager);

    // Registered before the scan and the opening, so that the change of device cannot be missed.
    manager->addListener (&maker);
    plugZxn ("zg3n", "2.00");
    scan();
    manager->openDevice (0);
    ASSERT_TRUE (waitForOpen ("Zoom G3n"));
    ASSERT_NE (maker.bar, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->getDevice()->getCurrentCell() == 0; }, 5000));

    // Nothing here calls currentCellChanged() on the toolbar: it must hear of the selected cell by
    // itself, possibly a little later than the device reports it, hence the wait.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! maker.bar->getPrevButton()->isEnabled(); }, 5000))
        << "no cell before the first";
    EXPECT_TRUE (maker.bar->getNextButton()->isEnabled());

    // The maker is a local while the manager belongs to the fixture and lives on, so it is
    // unregistered first. The toolbar then goes while its manager still exists.
    manager->removeListener (&maker);
    maker.bar.reset();
}
} // namespace
