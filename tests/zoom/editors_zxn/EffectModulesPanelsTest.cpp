/*
 * Runs the effect property sheet and the update panel against the module loader of an emulated
 * pedal. The fixture alters the pedal's effect list and reloads it, so that the factory sees two
 * new effects and one outdated one, and installs an archive with their modules. The tests then
 * press the real buttons, let the message loop run until the dialog has closed or the job has
 * ended, and compare the pedal's files and list with the factory's view. Dialogs are followed
 * through a safe pointer, because they delete themselves after closing.
 */
#include "zoom/editors/EditorsTestSupport.h"
#include "zoom/editors/FakeEditorViewHost.h"
#include "zoom/zxn_device/ZxnModuleFixture.h"

#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/PeerInput.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/editors/PlimEffectPropertiesComp.h"
#include "zoom/editors/PlimUpdateEffectsComp.h"

// The effect property sheet and the effect update panel driving the real module loader of an emulated G3n.

namespace
{
using namespace zxn_device_test;

/** An editor view that runs install and uninstall on the device as the real one does, and records what the
    device's memory handler is told. */
class InstallingHost : public editors_test::FakeEditorViewHost, public PlimDevice::IDeviceMemoryHandler
{
public:
    using FakeEditorViewHost::FakeEditorViewHost;

    // The base class records the request first. The device is then given this object as the
    // handler to report to, so the host has to outlive the operation.
    void setEffectInstalled (int effectId, bool install) override
    {
        FakeEditorViewHost::setEffectInstalled (effectId, install);
        started = install ? device->installEffect (effectId, this) : device->uninstallEffect (effectId, this);
    }

    // An empty error means success. Results are added in the order they arrive, so a test can wait
    // for the count to grow.
    void memoryOperationFinished (int effectId, const juce::String& error) override
    {
        finished.push_back ({ effectId, error });
    }

    // Whether the device accepted the latest request; the outcome itself comes later through
    // memoryOperationFinished.
    bool started = false;
    std::vector<std::pair<int, juce::String>> finished;
};

bool listed (const std::vector<std::shared_ptr<PlimEffectInfo>>& list, int id)
{
    return std::any_of (list.begin(), list.end(), [id] (const auto& e) { return e->getId() == id; });
}

/** A G3n whose list lacks two module effects (new) and holds one at an older version (updated), with a
    synthetic archive of those modules. */
class EffectModulesPanels : public ZxnModuleFixture
{
protected:
    // The pedal's list is edited before it is loaded, because loading is what sorts effects into
    // new and updated. The checks after it stop a test early if that sorting did not come out as
    // planned.
    void SetUp() override
    {
        ZxnModuleFixture::SetUp();
        connectWithInfo ("zg3n");
        const auto all = moduleEffects();
        ASSERT_GE (all.size(), 3u);
        updated = all[0];
        fresh = all[1];
        third = all[2];
        installed = updated; // on the pedal, in an older version

        // Kept from before the edits, so that a test can put the complete list back and build
        // another situation from it.
        originalList = pedalList();
        removeFromPedal (fresh->getId());
        removeFromPedal (third->getId());
        // The entry stays on the pedal with another version, so the effect counts as installed and
        // as updated at once.
        editPedalEntry (updated->getId(), [] (auto& e) { e.version = "0.90"; });
        ASSERT_EQ (factory()->loadDeviceEffectList(), "");
        ASSERT_TRUE (listed (factory()->getNewEffects(), fresh->getId()));
        ASSERT_TRUE (listed (factory()->getUpdatedEffects(), updated->getId()));
        ASSERT_TRUE (installed->isInstalled());

        for (const auto& e : { fresh, third, updated })
            modules.add (e->getFileName(), 700);
        modules.install();
    }

    // An open panel works on the device, so it is closed before the base fixture takes the device
    // down.
    void TearDown() override
    {
        closeDialogs();
        ZxnModuleFixture::TearDown();
    }

    /** Opens the update panel as the client window does; the panel inside the returned window. */
    PlimUpdateEffectsComp* openPanel()
    {
        dialog = PlimUpdateEffectsComp::showDialog (*device);
        kz::test::pump (50);
        // Null if no dialog was opened or if it holds something else, which the tests check before
        // going on.
        return dialog != nullptr ? dynamic_cast<PlimUpdateEffectsComp*> (dialog->getContentComponent()) : nullptr;
    }

    // Does nothing and returns at once if no dialog is open, so it can follow a test that has
    // closed its own.
    void closeDialogs()
    {
        if (dialog != nullptr)
            dialog->exitModalState (0);
        // Ending the modal state does not delete the window at once. The safe pointer turns null
        // when it is gone.
        kz::test::waitUntil ([this] { return dialog == nullptr; }, 2000);
    }

    /** The effect rows of the panel's tree, top to bottom. */
    static std::vector<PlimUpdateEffectsComp::EffectItem*> effectRows (PlimUpdateEffectsComp& panel)
    {
        std::vector<PlimUpdateEffectsComp::EffectItem*> out;
        auto& tree = panel.getTree();
        // Counts the rows that are currently laid out, so effects in a closed category are missing
        // from the result. Category rows fail the cast and are skipped. The pointers belong to the
        // tree and die when it drops its rows.
        for (int row = 0; row < tree.getNumRowsInTree(); ++row)
            if (auto* item = dynamic_cast<PlimUpdateEffectsComp::EffectItem*> (tree.getItemOnRow (row)))
                out.push_back (item);
        return out;
    }

    // Returns null for a row that has no component at the moment.
    static PlimUpdateEffectsComp::ItemComponent* componentOf (PlimUpdateEffectsComp& panel,
                                                              PlimUpdateEffectsComp::EffectItem* item)
    {
        // The tree wraps the row's own component in one of its own.
        if (auto* wrapper = panel.getTree().getItemComponent (item))
            for (auto* child : wrapper->getChildren())
                if (auto* comp = dynamic_cast<PlimUpdateEffectsComp::ItemComponent*> (child))
                    return comp;
        return nullptr;
    }

    // A copy of the flags of all effects in the factory, keyed by id, so that two moments can be
    // compared as a whole.
    std::map<int, bool> pendingFlags()
    {
        std::map<int, bool> out;
        for (const auto& [id, effect] : factory()->getEffects())
            out[id] = effect->isUpdatePending();
        return out;
    }

    editors_test::StandardTheme theme;
    juce::Component::SafePointer<juce::DialogWindow> dialog;
    std::shared_ptr<PlimEffectInfo> updated, fresh, third, installed;
    std::vector<ZxnFileStore::ListCategory> originalList;
};
} // namespace

TEST_F (EffectModulesPanels, PropertySheetInstallsAndUninstallsThroughTheModuleLoader)
{
    // Declared outside the blocks below, since the operations finish after the sheets that started
    // them are gone.
    InstallingHost host (device.get());

    // Install an effect the pedal lacks.
    {
        auto properties = factory()->getEffectProperties (fresh);
        EXPECT_EQ (properties->installedText, "No");
        PlimEffectPropertiesComp sheet (&host, properties);
        ASSERT_NE (sheet.getInstallButton(), nullptr);
        EXPECT_EQ (sheet.getInstallButton()->getButtonText(), "Install");
        // The click is delivered by calling the handler directly. The sheet is destroyed at the
        // end of this block while the loader may still be working, so the result must not depend
        // on it.
        sheet.buttonClicked (sheet.getInstallButton());
    }
    ASSERT_TRUE (kz::test::waitUntil ([&] { return host.finished.size() == 1; }, 20000));
    EXPECT_TRUE (host.started);
    // The empty string next to the id means that the loader reported no error.
    EXPECT_EQ (host.finished[0], std::make_pair (fresh->getId(), juce::String()));
    ASSERT_TRUE (pedalEntry (fresh->getId()).has_value());
    EXPECT_EQ (pedalEntry (fresh->getId())->installed, 1);
    EXPECT_TRUE (files().hasFile (fresh->getFileName().toStdString()));
    EXPECT_TRUE (fresh->isInstalled());

    // A new sheet reads the new state; uninstalling takes the module off the pedal and its list.
    ASSERT_TRUE (files().hasFile (installed->getFileName().toStdString()));
    {
        // The properties are fetched again for this effect. It is on the pedal in an older
        // version, which still reads as installed and offers the removal.
        auto properties = factory()->getEffectProperties (installed);
        EXPECT_EQ (properties->installedText, "Yes");
        PlimEffectPropertiesComp sheet (&host, properties);
        ASSERT_NE (sheet.getInstallButton(), nullptr);
        EXPECT_EQ (sheet.getInstallButton()->getButtonText(), "Uninstall");
        sheet.buttonClicked (sheet.getInstallButton());
    }
    ASSERT_TRUE (kz::test::waitUntil ([&] { return host.finished.size() == 2; }, 20000));
    EXPECT_EQ (host.finished[1], std::make_pair (installed->getId(), juce::String()));
    EXPECT_FALSE (files().hasFile (installed->getFileName().toStdString()));
    // Two outcomes are accepted: the entry is gone from the list, or it is still there but marked
    // as not installed.
    EXPECT_FALSE (pedalEntry (installed->getId()).has_value() && pedalEntry (installed->getId())->installed != 0);
    EXPECT_FALSE (installed->isInstalled());
    // An empty text means no disagreement was found, so files, list and factory still fit together
    // after both operations.
    EXPECT_EQ (pedalInconsistencies(), "");
    EXPECT_EQ (programDisagreements(), "");
}

TEST_F (EffectModulesPanels, PanelListsNewAndUpdatedEffectsWithBoxesBoundToThePendingFlags)
{
    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (dialog->getName(), "Kestrum Zoom has found updates for \"Test Pedal\"");
    // A panel built on its own, outside a dialog, shows the size it gives itself before a window
    // can change it.
    EXPECT_EQ (PlimUpdateEffectsComp (*device).getBounds(), juce::Rectangle<int> (0, 0, 640, 480));

    auto& tree = panel->getTree();
    // The counts are taken from the factory, because the catalogue may hold more new effects than
    // the two the fixture removed.
    const auto newCount = (int)factory()->getNewEffects().size();
    const auto updatedCount = (int)factory()->getUpdatedEffects().size();
    ASSERT_EQ (tree.getRootItem()->getNumSubItems(), 2);
    auto* newCategory = dynamic_cast<PlimUpdateEffectsComp::CategoryItem*> (tree.getRootItem()->getSubItem (0));
    auto* updatedCategory = dynamic_cast<PlimUpdateEffectsComp::CategoryItem*> (tree.getRootItem()->getSubItem (1));
    ASSERT_NE (newCategory, nullptr);
    ASSERT_NE (updatedCategory, nullptr);
    EXPECT_EQ (newCategory->getTitle(), "New effects");
    EXPECT_EQ (updatedCategory->getTitle(), "Updated effects - " + juce::String (updatedCount));

    const auto rows = effectRows (*panel);
    // Adds up only if both categories start open, since closed ones would hide their rows from
    // effectRows.
    ASSERT_EQ ((int)rows.size(), newCount + updatedCount);
    EXPECT_TRUE (rows.front()->isSelected()) << "the first effect is selected";
    EXPECT_EQ (tree.getNumSelectedItems(), 1);
    for (auto* row : rows)
    {
        auto* comp = componentOf (*panel, row);
        ASSERT_NE (comp, nullptr);
        // The boxes start ticked, so an update takes everything unless the user leaves something
        // out.
        EXPECT_TRUE (comp->getCheckBox().getToggleState()) << row->getEffect()->getName();
        EXPECT_EQ (comp->getCheckBox().getButtonText(), "  " + row->getEffect()->getName());
    }

    // A click on a box selects its row alone and writes the flag; a double-click on the row toggles it.
    auto* last = rows.back();
    auto* comp = componentOf (*panel, last);
    // triggerClick posts the click instead of running it, so the message loop has to turn before
    // the flag is read.
    comp->getCheckBox().triggerClick();
    kz::test::pump (20);
    EXPECT_FALSE (last->getEffect()->isUpdatePending());
    EXPECT_TRUE (last->isSelected());
    EXPECT_EQ (tree.getNumSelectedItems(), 1);

    // The event goes straight to the row's component and is handled within the call, so no pumping
    // is needed. The box was just unticked, so the double-click ticks it again.
    comp->mouseDoubleClick (editors_test::mouseAt (*comp, { 300.0f, 10.0f }, {}, { 300.0f, 10.0f }));
    EXPECT_TRUE (comp->getCheckBox().getToggleState());
    EXPECT_TRUE (last->getEffect()->isUpdatePending());

    auto* firstComp = componentOf (*panel, rows.front());
    // A plain press moves the selection from the last row to the first; unlike the double-click it
    // is not meant to toggle.
    firstComp->mouseDown (editors_test::mouseAt (*firstComp, { 300.0f, 10.0f }, {}, {}));
    EXPECT_TRUE (rows.front()->isSelected());
    EXPECT_FALSE (last->isSelected());
    EXPECT_EQ (tree.getNumSelectedItems(), 1);
}

TEST_F (EffectModulesPanels, OnlyUpdatedEffectsMakeOneCategoryWithItsCount)
{
    // The pedal lists every module, three of them older than the program's.
    auto list = originalList;
    // Starting from the saved list undoes the removals made in SetUp, and the three versions are
    // lowered in a copy.
    for (auto& c : list)
        for (auto& e : c.entries)
            for (const auto& effect : { updated, fresh, third })
                if (e.effectId == effect->getId())
                    e.version = "0.10";
    // The factory learns of the new list only through the reload, after which nothing is new and
    // the three count as updated.
    files().putFile (ZxnFileStore::effectListName, ZxnFileStore::writeList (list));
    ASSERT_EQ (factory()->loadDeviceEffectList(), "");
    ASSERT_TRUE (factory()->getNewEffects().empty());
    ASSERT_EQ (factory()->getUpdatedEffects().size(), 3u);

    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    auto& tree = panel->getTree();
    ASSERT_EQ (tree.getRootItem()->getNumSubItems(), 1);
    auto* category = dynamic_cast<PlimUpdateEffectsComp::CategoryItem*> (tree.getRootItem()->getSubItem (0));
    ASSERT_NE (category, nullptr);
    EXPECT_EQ (category->getTitle(), "Updated effects - 3");
    const auto rows = effectRows (*panel);
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_TRUE (rows[0]->isSelected());
}

// The first round uses the button and the second the key. The second also needs the first to have
// left the flags and the dialog in order.
TEST_F (EffectModulesPanels, CloseAndEscapeChangeNoFlag)
{
    for (const bool escape : { false, true })
    {
        // Taken before the panel opens, so a flag changed by merely opening it would be noticed
        // too.
        const auto before = pendingFlags();
        auto* panel = openPanel();
        ASSERT_NE (panel, nullptr);

        // Closing an open category drops its rows without touching the flags.
        panel->getTree().getRootItem()->getSubItem (0)->setOpen (false);
        panel->getTree().getRootItem()->getSubItem (0)->setOpen (true);

        // The key press goes through the Component base class, where keyPressed is public; the
        // virtual call still reaches the dialog's own handler.
        if (escape)
            static_cast<juce::Component*> (dialog.getComponent())
                ->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            panel->getCloseButton().triggerClick();

        EXPECT_TRUE (kz::test::waitUntil ([this] { return dialog == nullptr; }, 2000)) << escape;
        kz::test::pump (50);
        EXPECT_EQ (pendingFlags(), before) << escape;
        // An empty list of runs means that closing did not start a loader.
        EXPECT_TRUE (runner->runs.empty()) << escape;
    }
}

TEST_F (EffectModulesPanels, UpdateWithNothingTickedOnlyCloses)
{
    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    // The boxes start ticked, so one click on each unticks them. The clicks are posted, hence the
    // pump before the flags are read.
    for (auto* row : effectRows (*panel))
        componentOf (*panel, row)->getCheckBox().triggerClick();
    kz::test::pump (50);
    for (const auto& e : factory()->getNewEffects())
        EXPECT_FALSE (e->isUpdatePending());

    panel->getUpdateButton().triggerClick();
    EXPECT_TRUE (kz::test::waitUntil ([this] { return dialog == nullptr; }, 2000));
    // Time for a loader that was started late to show up before its absence is checked.
    kz::test::pump (100);
    EXPECT_TRUE (runner->runs.empty()) << "no loader was started";
    EXPECT_TRUE (listed (factory()->getNewEffects(), fresh->getId()));
    EXPECT_FALSE (files().hasFile (fresh->getFileName().toStdString()));
}

TEST_F (EffectModulesPanels, UpdateLoadsTheTickedEffectsAfterThePanelHasClosed)
{
    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    // Leave the second new effect out.
    for (auto* row : effectRows (*panel))
        if (row->getEffect() == third)
            componentOf (*panel, row)->getCheckBox().triggerClick();
    // The posted click has to arrive before the update starts, otherwise the third effect would
    // still be taken along.
    kz::test::pump (50);
    ASSERT_FALSE (third->isUpdatePending());

    panel->getUpdateButton().triggerClick();
    // From here on the panel pointer is dead, and the test goes on with the fixture's own objects.
    EXPECT_TRUE (kz::test::waitUntil ([this] { return dialog == nullptr; }, 2000)) << "the panel closes at once";
    // One job serves both ticked effects, the new one and the updated one, instead of one job for
    // each.
    ASSERT_EQ (runner->runs.size(), 1u);
    EXPECT_EQ (runner->runs[0]->job.title, "Update effects");
    EXPECT_FALSE (runner->runs[0]->job.canCancel);
    ASSERT_TRUE (waitForJob());

    // The loader's result is taken over with no panel left.
    EXPECT_TRUE (files().hasFile (fresh->getFileName().toStdString()));
    EXPECT_FALSE (files().hasFile (third->getFileName().toStdString()));
    ASSERT_TRUE (pedalEntry (updated->getId()).has_value());
    // The old version from SetUp has been replaced by the one in the module's file, which is why
    // the effect leaves the updated list below.
    EXPECT_EQ (pedalEntry (updated->getId())->version, updated->getFileVersion().toStdString());
    EXPECT_FALSE (listed (factory()->getNewEffects(), fresh->getId()));
    EXPECT_FALSE (listed (factory()->getUpdatedEffects(), updated->getId()));
    EXPECT_TRUE (listed (factory()->getNewEffects(), third->getId()));
    EXPECT_EQ (pedalInconsistencies(), "");
    // No message was shown to the user, so success is silent.
    EXPECT_TRUE (shownTexts().isEmpty());
}

TEST_F (EffectModulesPanels, ALoaderErrorIsShownAfterThePanelHasClosed)
{
    // The program's module archive lacks the updated effect's module.
    SyntheticModules partial;
    // Installing this archive replaces the one from SetUp. The boxes stay ticked, so the loader is
    // asked for a module that the archive does not hold.
    partial.add (fresh->getFileName(), 700);
    partial.add (third->getFileName(), 700);
    partial.install();

    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    panel->getUpdateButton().triggerClick();
    EXPECT_TRUE (kz::test::waitUntil ([this] { return dialog == nullptr; }, 2000));
    ASSERT_TRUE (waitForJob());

    const auto texts = shownTexts();
    // Exactly one message is expected, and it has to name the file, so the user can tell which
    // effect failed.
    ASSERT_EQ (texts.size(), 1);
    EXPECT_TRUE (texts[0].contains (updated->getFileName())) << texts[0];
}

TEST_F (EffectModulesPanels, SnapshotsOfTheUpdatePanelInBothThemes)
{
    for (const bool dark : { false, true })
    {
        // Replaces the fixture's theme for this round, before the panel is built.
        kz::test::ScopedTheme themeInUse (dark);
        auto* panel = openPanel();
        ASSERT_NE (panel, nullptr);
        kz::test::pump (100);
        EXPECT_TRUE (kz::test::saveSnapshot (*dialog, juce::String ("update-effects-") + (dark ? "dark" : "standard"))
                         .existsAsFile());

        // The saved picture shows the whole dialog, while the pixels are counted on the panel
        // alone, without the window's frame.
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
        int magenta = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                magenta += image.getPixelAt (x, y) == juce::Colour (0xFFFF00FF) ? 1 : 0;
        EXPECT_EQ (magenta, 0);
        // The dialog must be gone before the round's theme ends and before the next round opens
        // another.
        closeDialogs();
    }
}
