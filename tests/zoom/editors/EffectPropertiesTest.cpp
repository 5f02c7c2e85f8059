/*
 * Checks the effect properties sheet: which rows it shows for an effect, how they are laid out,
 * and how its buttons reach the editor view. The tests of rows and layout build the sheet directly
 * and read its widgets, while those that click or take snapshots open it in a modal call-out
 * through ShownSheet. Clicks arrive at the host later, through the message queue, so these tests
 * wait until the fake host has recorded the request or the sheet has gone. Device and host are
 * declared before the sheet, so that it is closed while they still exist.
 */
#include "cmn/ui/Canvas.h"
#include "EditorsTestSupport.h"
#include "EmulatedPedals.h"
#include "FakeEditorViewHost.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimEffectPropertiesComp.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A device that says which effect ids can be installed. */
class InstallDevice : public QuietDevice
{
public:
    // An id that was not added counts as not installable, so a test that leaves the list empty
    // gets a sheet without an install button.
    bool isEffectInstallable (int id) override { return installable.contains (id); }
    juce::Array<int> installable;
};

// Builds properties by hand, so that a test can choose texts no emulated pedal would have to
// supply. Use i gets cell 10 + 7 * i, which keeps the cell different from the list row: numUses =
// 3 gives cells 10, 17 and 24 in rows 0, 1 and 2. The label is a zero put before i + 1, so it has
// two digits for up to nine uses.
std::shared_ptr<PlimEffectProperties> record (int id, const juce::String& installed, const juce::String& favourite,
                                              int numUses)
{
    auto p = std::make_shared<PlimEffectProperties>();
    p->id = id;
    p->name = "Phaser";
    p->groupName = "Modulation";
    p->dspText = "12.5%";
    p->versionText = "1.10";
    p->installedText = installed;
    p->favouriteText = favourite;
    p->availability = { "G3n", "G5n", "B3n" };
    for (int i = 0; i < numUses; ++i)
        p->uses.add ({ 10 + 7 * i, "0" + juce::String (1 + i), "Patch " + juce::String (i + 1) });
    return p;
}

/** A sheet shown in a modal call-out, as the editor view opens it. */
struct ShownSheet
{
    // Hands the sheet over to the call-out and keeps a weak pointer to it. The host is held by the
    // caller and has to outlive the sheet, except where a test removes it on purpose.
    ShownSheet (PlimEditorViewHost* host, std::shared_ptr<PlimEffectProperties> properties,
                const juce::String& title = "\"Phaser\" properties")
    {
        auto content = std::make_unique<PlimEffectPropertiesComp> (host, std::move (properties));
        // Taken before the move below, which leaves content empty.
        sheet = content.get();
        cmn::CallOutDialog::launchModal (title, std::move (content), {});
        kz::test::pump (30);
    }

    // Closes the call-out if the test has not already done so, then waits up to 2000 ms for the
    // sheet to be deleted. Locals are destroyed in reverse order, so a ShownSheet declared after
    // its host and device is closed before they go.
    ~ShownSheet()
    {
        // After a click has closed the call-out the pointer is null, and there is nothing left to
        // dismiss.
        if (auto* callOut = sheet != nullptr ? sheet->findParentComponentOfClass<cmn::CallOutDialog>() : nullptr)
            callOut->dismiss();
        kz::test::waitUntil ([this] { return sheet == nullptr; }, 2000);
    }

    // Turns null when the sheet is deleted, which is how the tests notice that the call-out has
    // closed.
    juce::Component::SafePointer<PlimEffectPropertiesComp> sheet;
};

struct EffectProperties : ::testing::Test
{
    StandardTheme theme;
};
} // namespace

TEST_F (EffectProperties, AZxnEffectShowsEveryRowWithItsInstallButton)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    auto factory = pedal->factory();
    std::shared_ptr<PlimEffectInfo> effect;
    // There is no break, so the null check is what keeps the first match. The effect has to be
    // both installed and installable, since the test expects "Yes" together with an "Uninstall"
    // button.
    for (const auto& [id, e] : factory->getEffects())
        if (effect == nullptr && e->getFileName().isNotEmpty() && e->isInstalled() &&
            pedal->device->isEffectInstallable (id))
            effect = e;
    ASSERT_NE (effect, nullptr);

    FakeEditorViewHost host (pedal->device.get());
    PlimEffectPropertiesComp sheet (&host, factory->getEffectProperties (effect));

    ASSERT_NE (sheet.getCategoryValue(), nullptr);
    EXPECT_EQ (sheet.getCategoryValue()->getText(), effect->getGroup()->name);
    // The ZxN effects carry no DSP figure: the sheet says so rather than showing 0.00%.
    ASSERT_NE (sheet.getDspValue(), nullptr);
    EXPECT_EQ (sheet.getDspValue()->getText(), "unknown");
    ASSERT_NE (sheet.getVersionValue(), nullptr);
    EXPECT_EQ (sheet.getVersionValue()->getText(), effect->getFileVersion());
    ASSERT_NE (sheet.getInstalledValue(), nullptr);
    EXPECT_EQ (sheet.getInstalledValue()->getText(), "Yes");
    ASSERT_NE (sheet.getInstallButton(), nullptr);
    EXPECT_EQ (sheet.getInstallButton()->getButtonText(), "Uninstall");
    ASSERT_NE (sheet.getAvailabilityValue(), nullptr);
    EXPECT_TRUE (sheet.getAvailabilityValue()->getText().contains ("G3n"));
    ASSERT_NE (sheet.getFavouriteSwitch(), nullptr);
    EXPECT_FALSE (sheet.getFavouriteSwitch()->getToggleState());
    EXPECT_EQ (sheet.getFavouriteSwitch()->getTooltip(),
               "Effect marked as favorites will show up on the top of the 'Effects' list");
    EXPECT_EQ (sheet.getFavouriteLabel()->getTooltip(), sheet.getFavouriteSwitch()->getTooltip());

    // No patch read from the pedal uses it: the count is 0 and there is neither list nor button.
    EXPECT_EQ (sheet.getUsedInLabel()->getText(), "Used in 0 patches:");
    EXPECT_EQ (sheet.getPatchList(), nullptr);
    EXPECT_EQ (sheet.getGoToPatchButton(), nullptr);
    EXPECT_EQ (sheet.getWidth(), 380);
    // Without a list and a button the sheet ends half a row below the count, so no empty space is
    // kept for them.
    EXPECT_EQ (sheet.getHeight(), sheet.getUsedInLabel()->getBottom() + PlimLayout::rowHeight() / 2);
}

TEST_F (EffectProperties, AClassicEffectShowsOnlyCategoryAvailabilityUsesAndFavourite)
{
    auto pedal = EmulatedPedal::ms50g();
    ASSERT_NE (pedal, nullptr);
    auto factory = pedal->factory();
    ASSERT_NE (factory, nullptr);
    std::shared_ptr<PlimEffectInfo> effect;
    // Id 0 and effects without a group are passed over, because the category row needs a group to
    // name.
    for (const auto& [id, e] : factory->getEffects())
        if (effect == nullptr && id != 0 && e->getGroup() != nullptr)
            effect = e;
    ASSERT_NE (effect, nullptr);

    FakeEditorViewHost host (pedal->device.get());
    auto properties = factory->getEffectProperties (effect);
    ASSERT_NE (properties, nullptr);
    // Added before the sheet is built, so that the count, the list and the button are there from
    // the start. The cell counts from 0 and the label from 1, hence 3 and "04".
    properties->uses.add ({ 3, "04", "Clean" });

    PlimEffectPropertiesComp sheet (&host, properties);
    EXPECT_NE (sheet.getCategoryValue(), nullptr);
    EXPECT_EQ (sheet.getDspValue(), nullptr);
    EXPECT_EQ (sheet.getVersionValue(), nullptr);
    EXPECT_EQ (sheet.getInstalledValue(), nullptr);
    EXPECT_EQ (sheet.getInstallButton(), nullptr);
    ASSERT_NE (sheet.getAvailabilityValue(), nullptr);
    EXPECT_TRUE (sheet.getAvailabilityValue()->getText().contains ("MS-50G"));
    EXPECT_NE (sheet.getFavouriteSwitch(), nullptr);
    // The caption has no singular form, so one use also reads "patches".
    EXPECT_EQ (sheet.getUsedInLabel()->getText(), "Used in 1 patches:");
    ASSERT_NE (sheet.getPatchList(), nullptr);
    EXPECT_EQ (sheet.getPatchList()->getModel()->getNumRows(), 1);
    ASSERT_NE (sheet.getGoToPatchButton(), nullptr);
    // Nothing is selected yet, so there is no patch to go to.
    EXPECT_FALSE (sheet.getGoToPatchButton()->isEnabled());

    juce::StringArray captions;
    for (auto* label : sheet.getCaptions())
        captions.add (label->getText());
    // Comparing the whole array also proves that no DSP, version or installed caption is left
    // behind without its value. The order is that of getCaptions, not of the screen: the layout
    // test finds the favourite row above the count.
    EXPECT_EQ (captions, juce::StringArray ({ "Category:", "Availability:", "Used in 1 patches:", "Favorite:" }));
}

TEST_F (EffectProperties, InstallButtonFollowsTheInstalledTextAndAsksTheView)
{
    struct Case
    {
        const char* installed;
        bool installable;
        const char* button; // none when no button is shown
        bool asksToInstall;
    };
    // "Yes" is matched without regard to case, and other texts, "unknown" included, offer
    // "Install". The last case shows that an effect the device cannot install gets no button, even
    // though it is marked as installed.
    const Case cases[] = {
        { "No", true, "Install", true },      { "YES", true, "Uninstall", false }, { "yes", true, "Uninstall", false },
        { "unknown", true, "Install", true }, { "Yes", false, nullptr, false },
    };

    for (const auto& c : cases)
    {
        InstallDevice device;
        if (c.installable)
            device.installable.add (77);
        FakeEditorViewHost host (&device);
        ShownSheet shown (&host, record (77, c.installed, "no", 0));
        ASSERT_NE (shown.sheet, nullptr);

        auto* button = shown.sheet->getInstallButton();
        if (c.button == nullptr)
        {
            EXPECT_EQ (button, nullptr) << c.installed;
            // The call-out is still open here; the destructor of shown closes it.
            continue;
        }
        ASSERT_NE (button, nullptr) << c.installed;
        EXPECT_EQ (button->getButtonText(), c.button);

        // triggerClick posts the click instead of running it at once, so the result has to be
        // waited for.
        button->triggerClick();
        EXPECT_TRUE (kz::test::waitUntil ([&] { return shown.sheet == nullptr; }, 2000)) << "the call-out closes";
        // Gives an action that is still queued when the sheet goes the time to reach the host.
        kz::test::pump (30);
        // Both lists are compared in full, so a second request, or one of the opposite kind, fails
        // as well.
        EXPECT_EQ (host.installed, c.asksToInstall ? juce::Array<int> (77) : juce::Array<int>()) << c.installed;
        EXPECT_EQ (host.uninstalled, c.asksToInstall ? juce::Array<int>() : juce::Array<int> (77)) << c.installed;
    }
}

TEST_F (EffectProperties, GoToPatchSelectsTheChosenPatchAfterTheCallOutHasClosed)
{
    InstallDevice device;
    FakeEditorViewHost host (&device);
    ShownSheet shown (&host, record (5, "Yes", "no", 3));
    ASSERT_NE (shown.sheet, nullptr);
    bool sheetGoneFirst = false;
    // Runs at the moment the host is asked to select, so it records the state of the call-out then
    // and not at the end of the test.
    host.onSelectPatchRow = [&] (int)
    {
        auto* callOut =
            shown.sheet != nullptr ? shown.sheet->findParentComponentOfClass<cmn::CallOutDialog>() : nullptr;
        // The sheet may be deleted already or just no longer modal; both count as closed. Passing
        // false asks about the whole stack of modal components and not just the foremost one.
        sheetGoneFirst = callOut == nullptr || ! callOut->isCurrentlyModal (false);
    };

    auto* list = shown.sheet->getPatchList();
    auto* go = shown.sheet->getGoToPatchButton();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (go, nullptr);
    EXPECT_EQ (shown.sheet->getUsedInLabel()->getText(), "Used in 3 patches:");
    EXPECT_FALSE (go->isEnabled());

    list->selectRow (1);
    EXPECT_TRUE (go->isEnabled());
    // Clearing the selection has to disable the button again, or a click would have no patch to go
    // to.
    list->deselectAllRows();
    EXPECT_FALSE (go->isEnabled());

    list->selectRow (2);
    go->triggerClick();
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! host.selectedRows.isEmpty(); }, 2000));
    // Row 2 holds cell 10 + 7 * 2 = 24; a sheet that passed on the row would give 2.
    EXPECT_EQ (host.selectedRows, juce::Array<int> (24)) << "the patch's cell, not the list row";
    EXPECT_TRUE (sheetGoneFirst);
}

TEST_F (EffectProperties, FavouriteSwitchAsksTheViewToToggleTheEffect)
{
    // One favourite and one that is not, in different cases. The request is the same for both,
    // because the host is asked to toggle and gets just the id.
    for (const auto* favourite : { "yes", "NO" })
    {
        InstallDevice device;
        FakeEditorViewHost host (&device);
        ShownSheet shown (&host, record (9, "", favourite, 0));
        ASSERT_NE (shown.sheet, nullptr);
        auto* toggle = shown.sheet->getFavouriteSwitch();
        ASSERT_NE (toggle, nullptr);
        EXPECT_EQ (toggle->getToggleState(), juce::String (favourite) == "yes");

        toggle->triggerClick();
        EXPECT_TRUE (kz::test::waitUntil ([&] { return ! host.favouritesToggled.isEmpty(); }, 2000));
        EXPECT_EQ (host.favouritesToggled, juce::Array<int> (9)) << favourite;
        // The switch must not set off any of the sheet's other actions.
        EXPECT_TRUE (host.installed.isEmpty() && host.uninstalled.isEmpty() && host.selectedRows.isEmpty());
    }
}

TEST_F (EffectProperties, AnActionForAViewThatHasGoneDoesNothing)
{
    InstallDevice device;
    device.installable.add (12);
    int calls = 0;
    // Counts in a variable of the test and not in itself, so that the number can still be read
    // after the host has been destroyed.
    struct CountingHost : FakeEditorViewHost
    {
        CountingHost (PlimDevice* d, int& n)
            : FakeEditorViewHost (d),
              count (n)
        {
        }
        void setEffectInstalled (int, bool) override { ++count; }
        int& count;
    };

    // Held by pointer so that the test can destroy it while the sheet is open.
    auto host = std::make_unique<CountingHost> (&device, calls);
    ShownSheet shown (host.get(), record (12, "No", "no", 0));
    ASSERT_NE (shown.sheet, nullptr);
    ASSERT_NE (shown.sheet->getInstallButton(), nullptr);
    // Called directly because triggerClick would itself be posted, and the click would then run
    // after the host had gone. This way the sheet handles the click with the host alive, and just
    // the resulting action is left waiting.
    shown.sheet->buttonClicked (shown.sheet->getInstallButton());
    host.reset(); // the editor view goes before the posted action arrives
    EXPECT_TRUE (kz::test::waitUntil ([&] { return shown.sheet == nullptr; }, 2000));
    // A count of 0 proves something only if the posted action has had time to arrive.
    kz::test::pump (50);
    EXPECT_EQ (calls, 0);

    // The same click with the view alive reaches it.
    CountingHost alive (&device, calls);
    // The counter is shared and still 0, so reaching 1 shows that this host was called.
    ShownSheet again (&alive, record (12, "No", "no", 0));
    again.sheet->getInstallButton()->triggerClick();
    EXPECT_TRUE (kz::test::waitUntil ([&] { return calls == 1; }, 2000));
}

TEST_F (EffectProperties, RowsLineUpInTwoColumnsWithoutOverlapping)
{
    InstallDevice device;
    device.installable.add (3);
    FakeEditorViewHost host (&device);
    PlimEffectPropertiesComp sheet (&host, record (3, "No", "yes", 2));
    const auto l = PlimLayout::rowHeight();

    // Every caption fits its column and every value starts one row height after the widest caption.
    int widest = 0;
    for (auto* label : { sheet.getCategoryValue(), sheet.getDspValue(), sheet.getVersionValue(),
                         sheet.getInstalledValue(), sheet.getAvailabilityValue() })
        ASSERT_NE (label, nullptr);
    for (auto* caption : sheet.getCaptions())
        if (caption != sheet.getUsedInLabel())
            widest = juce::jmax (widest, (int)std::ceil (caption->getFont().getStringWidthFloat (caption->getText())));
    // The column starts at the left margin of 12, plus the widest caption rounded up, plus a gap
    // of one row height. It ends at 380 - 12 = 368.
    EXPECT_EQ (sheet.getCategoryValue()->getX(), 12 + widest + l);
    EXPECT_EQ (sheet.getCategoryValue()->getRight(), 368);
    // The switch's own y is put into the expected rectangle, so this checks its x and its size of
    // two rows by one; the vertical order is checked further down.
    EXPECT_EQ (sheet.getFavouriteSwitch()->getBounds(),
               juce::Rectangle<int> (12 + widest + l, sheet.getFavouriteSwitch()->getY(), 2 * l, l));

    // The install button sits in the installed row, 20 pixels short of the value column's end.
    auto* button = sheet.getInstallButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getY(), sheet.getInstalledValue()->getY());
    // 368 - 20 = 348, so with a width of 120 the button starts at 228.
    EXPECT_EQ (button->getRight(), 348);
    EXPECT_EQ (button->getWidth(), 120);

    // Top to bottom: category, DSP, version, availability, installed, favourite, used in, list, button.
    const juce::Array<juce::Component*> order{ sheet.getCategoryValue(),  sheet.getDspValue(),
                                               sheet.getVersionValue(),   sheet.getAvailabilityValue(),
                                               sheet.getInstalledValue(), sheet.getFavouriteSwitch(),
                                               sheet.getUsedInLabel(),    sheet.getPatchList(),
                                               sheet.getGoToPatchButton() };
    EXPECT_EQ (order[0]->getY(), 8);
    // Rows may touch but not overlap. Label and button of the installed row share a y, so the
    // button is not part of this list.
    for (int i = 1; i < order.size(); ++i)
        EXPECT_GE (order[i]->getY(), order[i - 1]->getBottom()) << i;
    // The list is four rows high although it holds just two uses.
    EXPECT_EQ (sheet.getPatchList()->getHeight(), 4 * l);
    // The button is centred in the sheet: (380 - 120) / 2 = 130.
    EXPECT_EQ (sheet.getGoToPatchButton()->getBounds(),
               juce::Rectangle<int> (130, sheet.getPatchList()->getBottom() + l / 2, 120, l));
    EXPECT_EQ (sheet.getHeight(), sheet.getGoToPatchButton()->getBottom() + l / 2);
    for (auto* child : sheet.getChildren())
        EXPECT_LE (child->getRight(), 380);
}

TEST_F (EffectProperties, SnapshotsOfAZxnAndAClassicEffectInBothThemes)
{
    for (const bool dark : { false, true })
    {
        kz::test::ScopedTheme themeInUse (dark);
        const juce::String suffix = dark ? "dark" : "standard";

        for (const bool zxn : { true, false })
        {
            auto pedal = zxn ? EmulatedPedal::g3n() : EmulatedPedal::ms50g();
            ASSERT_NE (pedal, nullptr);
            auto factory = pedal->factory();
            std::shared_ptr<PlimEffectInfo> effect;
            // Group 0 is passed over as well as id 0. For the ZxN pedal the effect must also be
            // installable, so that the picture includes the install button.
            for (const auto& [id, e] : factory->getEffects())
                if (effect == nullptr && id != 0 && e->getGroup() != nullptr && e->getGroup()->id != 0 &&
                    (! zxn || pedal->device->isEffectInstallable (id)))
                    effect = e;
            ASSERT_NE (effect, nullptr);

            auto properties = factory->getEffectProperties (effect);
            properties->uses.add ({ 0, pedal->device->getCellLabel (0), "Clean Amp" });
            properties->uses.add ({ 7, pedal->device->getCellLabel (7), "Crunch Lead" });
            properties->uses.add ({ 31, pedal->device->getCellLabel (31), "Ambient Swell" });

            FakeEditorViewHost host (pedal->device.get());
            ShownSheet shown (&host, properties, "\"" + effect->getName() + "\" properties");
            ASSERT_NE (shown.sheet, nullptr);
            auto* callOut = shown.sheet->findParentComponentOfClass<cmn::CallOutDialog>();
            ASSERT_NE (callOut, nullptr);
            // A selected row puts the highlight and the enabled button into the picture.
            shown.sheet->getPatchList()->selectRow (1);
            kz::test::pump (50);
            EXPECT_TRUE (shown.sheet->isShowing());

            const auto name = juce::String ("effect-properties-") + (zxn ? "zxn-" : "classic-") + suffix;
            EXPECT_TRUE (kz::test::saveSnapshot (*callOut, name).existsAsFile());

            // The whole call-out is drawn, title and frame included, and a single magenta pixel
            // fails the test.
            const auto image = callOut->createComponentSnapshot (callOut->getLocalBounds());
            EXPECT_EQ (kz::test::countMagenta (image), 0) << name;
        }
    }
}
