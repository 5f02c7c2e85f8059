// A G3n whose player acts on the pedal around the program's own writes: a store of the program's left unanswered,
// told once the pedal is opened again, after the player may have stored something else there; and an edit loaded at
// once just after the player pressed a footswitch whose report the program has heard but not yet followed.

#include "ZxnLiveFixture.h"

#include "zoom/device_files/FilesFixture.h"

#include "support/TestApplication.h"

namespace zxn_live_test
{
namespace
{
    class StoreAndLoadAroundThePlayer : public ZxnLiveFixture
    {
    protected:
        void SetUp() override
        {
            ZxnLiveFixture::SetUp();
            application = std::make_unique<kz::test::TestApplication>();
            application->initialise();
            cmn::MessageBoxPresenter::set (boxes);
        }

        void TearDown() override
        {
            ZxnLiveFixture::TearDown();
            cmn::MessageBoxPresenter::set (nullptr);
            device.reset();
            application.reset();
        }

        // The same pedal opened again by a new device, as the program does once it finds the pedal again.
        void reopen()
        {
            device->removeChangeListener (&changes);
            device->close();
            device = createZxNModel (manager.get(), ZxnModel::byId ("zg3n").subType, "Test Pedal");
            device->setPortSystem (ports);
            device->setClock (clock);
            manager->makeCurrent (device);

            const auto opened = manager->opened.size();
            const auto in = ports->getInputNames().indexOf (pedal->getSetup().portName);
            const auto out = ports->getOutputNames().indexOf (pedal->getSetup().portName);
            ASSERT_EQ (device->open (out, in, false), "");
            ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->opened.size() > opened; }, 60000));
            ASSERT_EQ (manager->opened.back().error, "");
            device->stopTimer();
            device->activate();
            device->getLoadDamper().stop();
            device->addChangeListener (&changes);
            settle (200);
        }

        /** The boxes shown whose text contains the words. */
        juce::StringArray told (const juce::String& words) const
        {
            juce::StringArray found;
            for (auto& text : boxes->texts())
                if (text.contains (words))
                    found.add (text);
            return found;
        }

        std::unique_ptr<kz::test::TestApplication> application;
        std::shared_ptr<files_test::CapturingBoxes> boxes = std::make_shared<files_test::CapturingBoxes>();
    };

    // A store of the shown patch that the pedal misses and leaves unanswered: the program counts the pedal as lost.
    // Before the pedal is opened again the player may store a patch of their own there on the pedal. Opened again,
    // the pedal's memory holds either the patch as it was before the store, which says the changes were not saved,
    // or the player's patch, which says nothing of the store: the user is told only what the memory bears out.
    struct ReopenedCase
    {
        const char* name;
        bool storedOnThePedalSince;
    };

    void PrintTo (const ReopenedCase& c, std::ostream* out) { *out << c.name; }

    class UnansweredStoreReopened : public StoreAndLoadAroundThePlayer,
                                    public ::testing::WithParamInterface<ReopenedCase>
    {
    };

    TEST_P (UnansweredStoreReopened, TellsOnlyWhatThePedalsMemoryBearsOut)
    {
        open();
        ASSERT_FALSE (HasFatalFailure());
        constexpr int cell = 0;
        const auto before = pedalImage (cell);
        device->setPresetName (cell, "Unanswered");
        const auto edited = deviceImage (cell);
        ASSERT_NE (edited, before);
        const auto label = device->getCellLabel (cell);

        protocol->failNextStore (true);
        device->storePresetToCell (cell);
        settle (200);
        ASSERT_EQ (protocol->getFailedStores(), 1) << "the pedal missed the store";
        ASSERT_EQ (pedalImage (cell), before);

        if (GetParam().storedOnThePedalSince)
        {
            ZxnPatchImage image;
            ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
            actions->turnKnob (0, 2, image.units[0].params[0] + 1);
            actions->storeEditBuffer();
            settle (200);
            ASSERT_NE (pedalImage (cell), before);
            ASSERT_NE (pedalImage (cell), edited);
        }
        const auto held = pedalImage (cell);
        boxes->requests.clear();

        reopen();
        ASSERT_FALSE (HasFatalFailure());

        const auto texts = boxes->texts().joinIntoString ("\n");
        const auto notSaved = "The changes to patch \"" + label + "\" were not saved.";
        if (GetParam().storedOnThePedalSince)
        {
            EXPECT_TRUE (told ("were not saved").isEmpty()) << texts;
            ASSERT_EQ (told ("may not have been saved").size(), 1) << texts;
            EXPECT_TRUE (told ("may not have been saved")[0].contains ("\"" + label + "\"")) << texts;
        }
        else
        {
            EXPECT_EQ (told (notSaved).size(), 1) << texts;
        }
        EXPECT_TRUE (told ("holds them").isEmpty()) << texts;
        EXPECT_EQ (deviceImage (cell), held) << "the program's copy is what the pedal holds";
    }

    INSTANTIATE_TEST_SUITE_P (ZxnLive, UnansweredStoreReopened,
                              ::testing::Values (ReopenedCase{ "WithThePatchAsItWas", false },
                                                 ReopenedCase{ "WithAPatchThePlayerStoredSince", true }),
                              [] (const auto& info) { return std::string (info.param.name); });

    // The player presses a footswitch; the program has heard the report, but not yet followed it, when it loads an
    // edit of the shown patch at once. The pedal is on the patch pressed by then: the edit must not be kept there,
    // by a pedal that stores its edit buffer as it leaves a patch or by one that keeps nothing.
    class PressHeardBeforeALoad : public ZxnLiveFixture, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (PressHeardBeforeALoad, LeavesThePatchPressedAsStored)
    {
        open();
        ASSERT_FALSE (HasFatalFailure());
        pedal->setStoreEditBufferOnLeave (GetParam());
        constexpr int shown = 0, pressed = 3, later = 5;
        const auto storedPressed = pedalImage (pressed);
        const auto storedShown = pedalImage (shown);
        device->setPresetName (shown, "Edited");
        ASSERT_NE (deviceImage (shown), storedShown);

        actions->pressFootswitch (pressed);
        // The report reaches the device; following it waits for the message thread, which loads the edit first.
        ASSERT_TRUE (ports->waitUntilDelivered (2000));
        ASSERT_EQ (device->getCurrentCell(), shown);
        device->loadPresetToEditBuffer (true, nullptr);
        settle (300);

        EXPECT_EQ (device->getCurrentCell(), pressed) << "the program follows the player";
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), storedPressed) << "the pedal plays the patch pressed as stored";

        actions->pressFootswitch (later);
        settle (300);
        EXPECT_EQ (pedalImage (pressed), storedPressed) << "the edit was not kept in the patch pressed";
        EXPECT_EQ (deviceImage (pressed), pedalImage (pressed)) << "the program's copy is what the pedal holds";
        EXPECT_EQ (device->getCurrentCell(), later);
    }

    INSTANTIATE_TEST_SUITE_P (ZxnLive, PressHeardBeforeALoad, ::testing::Values (false, true),
                              [] (const auto& info) { return info.param ? "SavingOnLeave" : "Keeping"; });
} // namespace
} // namespace zxn_live_test
