/*
 * Exports a patch from one emulated pedal to a file and imports that file into another model,
 * checking the description, the name and the bytes that reach the second pedal. CrossModelImport
 * puts both pedals on the same virtual ports and drives them through one manager, which opens
 * first one and then the other. QuietApp turns message boxes into strings, which the check on the
 * exported file prints if it fails.
 */
#include "ClassicFixture.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/AppBaseServices.h"
#include "cmn/app/MessageBoxes.h"
#include "zoom/device/PlimFileManager.h"

using namespace classic_test;

namespace
{
/** An application object whose message boxes are kept, not shown. */
struct QuietApp : cmn::AppBase, cmn::MessageBoxPresenter
{
    QuietApp() { registerInstance (this); }
    ~QuietApp() override { registerInstance (nullptr); }
    juce::String getContactUrl() const override { return {}; }
    cmn::AppBaseServices services{ *this };
    // Refers to services, so it has to be declared after it: it is then built later and destroyed
    // earlier.
    cmn::ScopedAppServices installed{ services };
    void present (const cmn::MessageBoxRequest& r) override { shown.add (r.text); }
    juce::StringArray shown;
};

/** A patch exported from an emulated G1on and imported into an emulated G1Xon: read, converted
    for the G1Xon, described as converted and sent to the G1Xon's edit buffer. */
class CrossModelImport : public ClassicTest
{
protected:
    void SetUp() override
    {
        ClassicTest::SetUp();
        // The pointer addresses the presenter base but shares ownership with app, so the QuietApp
        // stays alive while it is installed.
        cmn::MessageBoxPresenter::set (
            std::shared_ptr<cmn::MessageBoxPresenter> (app, static_cast<cmn::MessageBoxPresenter*> (app.get())));

        // The order fixes the indices: pedals[0] is the G1on and pedals[1] the G1Xon, which the
        // test relies on.
        for (auto model : { PlimModel::G1on, PlimModel::G1Xon })
        {
            const auto setup = kz::emu::PedalSetup::forModel (model);
            pedals.push_back (std::make_unique<kz::emu::PedalEmulator> (*ports, setup));
            pedals.back()->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (factoryOptions (setup.familyId)));
        }

        manager = makeClassicManager (ports);
        manager->setIdleCheck ([] { return true; });
        manager->scanDevices();
        manager->stopScanning();
    }

    void TearDown() override
    {
        cmn::MessageBoxPresenter::set (nullptr);
        // The device closes and its messages are pumped while the manager still exists. The base
        // TearDown comes last because it removes the progress runner.
        manager->closeDevice();
        kz::test::pump (50);
        manager.reset();
        ClassicTest::TearDown();
    }

    // Returns null if the name is not listed or a wait runs out. The raw pointer owns nothing, so
    // drop it once another pedal is opened.
    PlimDevice* open (const juce::String& name)
    {
        const int index = manager->getDeviceNames().indexOf (name);

        if (index < 0)
            return nullptr;

        manager->openDevice (index);

        // The name is checked too, because the previously opened pedal may still count as
        // connected.
        if (! kz::test::waitUntil ([&] { return manager->isDeviceConnected() && manager->getDeviceName() == name; },
                                   30000))
            return nullptr;

        // The current cell comes with the first poll.
        if (! kz::test::waitUntil ([&] { return manager->getDevice()->isCurrentCellValid(); }, 3000))
            return nullptr;

        return manager->getDevice().get();
    }

    std::shared_ptr<QuietApp> app = std::make_shared<QuietApp>();
    std::vector<std::unique_ptr<kz::emu::PedalEmulator>> pedals;
    std::shared_ptr<PlimHrdwDeviceManager> manager;
    kz::test::TempFolder folder;
};

TEST_F (CrossModelImport, AG1onPatchFileIsConvertedIntoTheG1XonEditBuffer)
{
    auto* g1on = open ("Zoom G1on");
    ASSERT_NE (g1on, nullptr);

    const auto file = folder.get().getChildFile ("lead.G1on");
    juce::String exportedName;
    {
        const juce::ScopedLock sl (g1on->getLock());
        g1on->setPresetDescription (g1on->getCurrentCell(), "warm");
        g1on->setPresetName (g1on->getCurrentCell(), "KZ Lead");
        // Read back so that the last checks can tell a failed rename from a name lost in
        // conversion.
        exportedName = g1on->getPresetName (g1on->getCurrentCell());
    }
    g1on->getFileManager()->writeCurrentPatch (cmn::FileURL (file), true);
    kz::test::pump (30);
    ASSERT_TRUE (file.existsAsFile()) << app->shown.joinIntoString ("\n");

    auto* g1xon = open ("Zoom G1Xon");
    ASSERT_NE (g1xon, nullptr);
    auto& g1xonPedal = *pedals[1];
    // A copy, not a reference, so the wait below can notice the change.
    const auto before = g1xonPedal.getEditBuffer();

    g1xon->getFileManager()->importPatch (cmn::FileURL (file));

    {
        const juce::ScopedLock sl (g1xon->getLock());
        EXPECT_EQ (g1xon->getPresetDescription (g1xon->getCurrentCell()), "(Converted from 'Zoom G1on' patch) warm");
    }

    // The converted patch reaches the pedal's edit buffer through the queue, as a G1Xon image.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return g1xonPedal.getEditBuffer() != before; }, 3000));
    const auto image = decodeOnPedalSide (0x64, bytesOf (g1xonPedal.getEditBuffer()));
    EXPECT_EQ (exportedName, "KZ Lead");
    EXPECT_EQ (juce::String (image.name).trimEnd(), "KZ Lead");
}
} // namespace
