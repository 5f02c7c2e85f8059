#include "ZxnLiveFixture.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"

#include <thread>

namespace zxn_live_test
{
namespace
{
    class ZxnLive : public ZxnLiveFixture
    {
    protected:
        std::shared_ptr<ZxNPatchData> currentPatch()
        {
            const juce::ScopedLock sl (device->getLock());
            return device->getPatchSlot (device->getCurrentCell());
        }

        juce::String currentName()
        {
            const juce::ScopedLock sl (device->getLock());
            return device->getPresetName (device->getCurrentCell());
        }

        /** The value of the first knob of the pedal's edit buffer. */
        int firstKnobOfThePedal()
        {
            kz::emulator::ZxnPatchImage image;
            EXPECT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
            return image.units[0].params[0];
        }

        /** The player changes the first knob of the pedal's edit buffer without the program hearing of it;
            returns its new value. */
        int changeEditBufferOnThePedal()
        {
            kz::emulator::ZxnPatchImage image;
            EXPECT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
            image.units[0].params[0] += 1;
            const auto bytes = image.encode (736);
            pedal->setEditBuffer (juce::MemoryBlock (bytes.data(), bytes.size()));
            return image.units[0].params[0];
        }

        /** The program edits a cell's patch (its name) and hands the edit to the load damper. */
        void editInTheProgram (int cell, const juce::String& name)
        {
            device->setPresetName (cell, name);
            device->loadPresetToEditBuffer (false, nullptr);
        }

        /** The edit-buffer loads (28) sent to the pedal. */
        int loadsSent()
        {
            const auto all = sent();
            return (int)std::count_if (all.begin(), all.end(),
                                       [] (const Bytes& b) { return b.size() > 5 && b[4] == 0x28; });
        }

        /** The name the device's image of the current cell holds, read with the emulator's reader. */
        std::string nameInImage()
        {
            ZxnPatchImage image;
            EXPECT_TRUE (image.decode (deviceImage (device->getCurrentCell())));
            return image.name;
        }
    };

    TEST_F (ZxnLive, BankAndProgramFromThePedalSelectTheCellAndAskForTheEditBuffer)
    {
        open();
        actions->send ({ 0xB0, 0x20, 0x05 });
        actions->send ({ 0xC0, 0x02 });

        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 17; }, 2000));
        settle();
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x13 })), 1);
        EXPECT_EQ (manager->events, std::vector<int>{ PlimDevice::currentCellChanged });
        EXPECT_GE (changes.count, 1);
    }

    TEST_F (ZxnLive, FootswitchOnThePedalFollowsAndAnUnchangedEditBufferIsNotStored)
    {
        open();
        const auto before = deviceImage (4);
        const auto slotBefore = device->getPatchSlot (4);

        actions->pressFootswitch (4);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 4; }, 2000));
        EXPECT_TRUE (kz::test::waitUntil ([this] { return countSent (zxn ({ 0x64, 0x13 })) == 1; }, 5000));
        settle (150); // the pedal's answer, with the same effects, comes back

        EXPECT_EQ (countSent (zxn ({ 0x64, 0x13 })), 1);
        EXPECT_EQ (device->getPatchSlot (4), slotBefore) << "same effects: the held patch stays";
        EXPECT_EQ (deviceImage (4), before);
    }

    TEST_F (ZxnLive, AnEditBufferDumpAskedForBeforeTheProgramsOwnLoadLeavesTheLoadedPatch)
    {
        open();
        std::shared_ptr<PlimRawPresetData> other;
        {
            const juce::ScopedLock sl (device->getLock());
            ASSERT_FALSE (device->getPatchSlot (0)->hasSameEffects (*device->getPatchSlot (5)));
            other = device->getCellData (5)->copy();
        }

        // The pedal answers the request before it takes the load: its answer shows the patch the load replaced.
        device->requestCurrentCellData (true);
        device->loadPresetToEditBuffer (true, other);
        settle (200);
        ASSERT_EQ (countSent (zxn ({ 0x64, 0x13 })), 1);

        EXPECT_EQ (deviceImage (0), deviceImage (5));
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (5));

        // A request made after the load still brings the pedal's edit buffer as it is.
        const auto patch = currentPatch();
        {
            kz::emulator::ZxnPatchImage image;
            ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
            image.units[0].params[0] += 1;
            const auto bytes = image.encode (736);
            pedal->setEditBuffer (juce::MemoryBlock (bytes.data(), bytes.size()));
        }
        device->requestCurrentCellData (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return currentPatch() != patch; }, 2000));
        EXPECT_EQ (deviceImage (0), bytesOf (pedal->getEditBuffer()));
    }

    TEST_F (ZxnLive, AnEditBufferDumpThePedalSendsUnaskedIsTakenAfterTheProgramsOwnLoads)
    {
        open();
        device->requestCurrentCellData (true);
        settle (200);

        // Each round: the program loads the edit buffer (its edit), then the player changes the patch at the
        // pedal, which sends its edit buffer on its own. The second round follows a request the pedal never
        // answered, now older than any answer can be.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round);
            if (round == 1)
            {
                actions->setAnswerEditBufferRequests (false);
                device->requestCurrentCellData (true);
                settle();
                actions->setAnswerEditBufferRequests (true);
                clock->advance (ZxNDevice::requestTimeoutMs + 1000);
            }

            device->setPresetName (0, "ROUND" + juce::String (round));
            device->loadPresetToEditBuffer (true, nullptr);
            settle();
            ASSERT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (0));

            const auto patch = currentPatch();
            changeEditBufferOnThePedal();
            actions->sendEditBuffer();
            ASSERT_TRUE (kz::test::waitUntil ([&] { return currentPatch() != patch; }, 2000));
            EXPECT_EQ (deviceImage (0), bytesOf (pedal->getEditBuffer()));
        }
    }

    /** How a request for the edit buffer is left without an answer the program hears. */
    enum class LostAnswer
    {
        /** The pedal does not answer it. */
        unanswered,
        /** The pedal answers while a control-mode hold drops everything it sends. */
        duringAHold
    };

    class ZxnLiveLostAnswer : public ZxnLive, public ::testing::WithParamInterface<LostAnswer>
    {
    };

    // A request whose answer never reached the program must not make it drop what the pedal sends later: after
    // a program edit, the pedal's own change comes in, and the next program edit carries it along.
    TEST_P (ZxnLiveLostAnswer, TheProgramStillTakesThePedalsOwnChangeAfterItsEdit)
    {
        open();
        const auto programFollowed = [this]
        {
            return kz::test::waitUntil (
                [this] {
                    return device->getCurrentCell() == 4 && countSent (zxn ({ 0x64, 0x13 })) == 1;
                },
                5000);
        };

        if (GetParam() == LostAnswer::unanswered)
        {
            actions->setAnswerEditBufferRequests (false);
            actions->pressFootswitch (4);
            ASSERT_TRUE (programFollowed());
            settle();
            actions->setAnswerEditBufferRequests (true);
        }
        else
        {
            // The pedal's messages take 500 ms: its answer comes while a hold taken at once (as a cell read or a
            // swap takes one) drops everything the pedal sends.
            pedal->setLatency (500);
            actions->pressFootswitch (4);
            ASSERT_TRUE (programFollowed());
            {
                const PlimDevice::ControlModeGuard hold (*device);
                const auto answered = [this]
                {
                    return pedal->getTraffic().count (
                        TrafficLog::Direction::fromPedal, [] (const juce::MidiMessage& m)
                        { return m.getRawDataSize() > 6 && m.getRawData()[4] == 0x64 && m.getRawData()[5] == 0x12; });
                };
                ASSERT_TRUE (kz::test::waitUntil ([&] { return answered() == 1; }, 30000));
                settle (400);
            }
            pedal->setLatency (0);
            settle();
        }

        // The program's edit reaches the pedal.
        device->setPresetName (4, "PROGRAM");
        device->loadPresetToEditBuffer (true, nullptr);
        settle();
        ASSERT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (4));

        // The player turns a knob on the pedal, which sends its edit buffer.
        const auto patch = currentPatch();
        const auto knob = changeEditBufferOnThePedal();
        const auto pedalsPatch = bytesOf (pedal->getEditBuffer());
        actions->sendEditBuffer();
        EXPECT_TRUE (kz::test::waitUntil ([&] { return currentPatch() != patch; }, 30000));
        EXPECT_EQ (deviceImage (4), pedalsPatch) << "the program shows the pedal's change";

        // The program's next edit keeps it.
        device->setPresetName (4, "NEXT");
        device->loadPresetToEditBuffer (true, nullptr);
        settle();
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (4));
        EXPECT_EQ (firstKnobOfThePedal(), knob) << "the program's edit put the stored value back";
    }

    INSTANTIATE_TEST_SUITE_P (Requests, ZxnLiveLostAnswer,
                              ::testing::Values (LostAnswer::unanswered, LostAnswer::duringAHold),
                              [] (const ::testing::TestParamInfo<LostAnswer>& info)
                              { return info.param == LostAnswer::unanswered ? "Unanswered" : "AnsweredDuringAHold"; });

    TEST_F (ZxnLive, AnEditBufferDumpCrossingTheProgramsLoadLeavesBothWithTheSamePatch)
    {
        open();

        // The player turns a knob and the pedal sends its edit buffer, which takes 150 ms to arrive; meanwhile the
        // program's rename goes out and the pedal takes it over its knob change.
        pedal->setLatency (150);
        changeEditBufferOnThePedal();
        actions->sendEditBuffer();
        device->setPresetName (0, "RENAMED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (400);
        pedal->setLatency (0);
        settle();

        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (0));
        EXPECT_EQ (nameInImage(), "RENAMED");

        // The program's next edit changes nothing else on the pedal.
        const auto before = bytesOf (pedal->getEditBuffer());
        device->setPresetName (0, "NEXT");
        device->loadPresetToEditBuffer (true, nullptr);
        settle();
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (0));
        ZxnPatchImage was, now;
        ASSERT_TRUE (was.decode (before));
        ASSERT_TRUE (now.decode (bytesOf (pedal->getEditBuffer())));
        EXPECT_EQ (now.units[0].params, was.units[0].params);
    }

    TEST_F (ZxnLive, AKnobTurnedOnThePedalCrossingTheProgramsLoadLeavesBothWithTheSamePatch)
    {
        open();
        const auto knobBefore = firstKnobOfThePedal();

        // The player turns a knob and the pedal's message of it takes 150 ms to arrive; meanwhile the program's
        // rename goes out and the pedal takes it over its knob change. A tempo set on the pedal at the same time
        // is no part of the patch: the load leaves it.
        pedal->setLatency (150);
        actions->turnKnob (0, 2, knobBefore + 1);
        actions->changeTempo (133);
        device->setPresetName (0, "RENAMED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (400);
        pedal->setLatency (0);
        settle();

        ASSERT_EQ (nameInImage(), "RENAMED");
        EXPECT_EQ (firstKnobOfThePedal(), knobBefore);
        EXPECT_EQ (currentPatch()->getUnits()[0]->getParamValue (0), firstKnobOfThePedal())
            << "the program shows a knob the pedal does not hold";
        EXPECT_EQ (device->getTempo(), 133);

        // The program's next edit changes nothing else on the pedal.
        device->setPresetName (0, "NEXT");
        device->loadPresetToEditBuffer (true, nullptr);
        settle();
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (0));
        EXPECT_EQ (firstKnobOfThePedal(), knobBefore);
    }

    TEST_F (ZxnLive, AnEditWaitingForTheQuietTimeNeverReachesAnotherPatch)
    {
        open();
        pedal->setStoreEditBufferOnLeave (true); // the pedal's own auto-save
        auto& damper = device->getLoadDamper();
        damper.start();
        const auto nowOn = [this] (int cell)
        { return kz::test::waitUntil ([this, cell] { return device->getCurrentCell() == cell; }, 2000); };

        // The player steps from patch 0 to patch 7 on the pedal within the quiet time of a program edit.
        const auto stored7 = pedalImage (7);
        editInTheProgram (0, "EDITED0");
        actions->pressFootswitch (7);
        ASSERT_TRUE (nowOn (7));
        clock->advance (300);
        settle (200);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), stored7);
        EXPECT_EQ (loadsSent(), 0);

        // Again, with the damper's time coming before the program has taken the pedal's report.
        const auto stored8 = pedalImage (8);
        editInTheProgram (7, "EDITED7");
        clock->advance (300);
        actions->pressFootswitch (8);
        ASSERT_TRUE (ports->waitUntilDelivered());
        damper.timerCallback();
        ASSERT_TRUE (nowOn (8));
        settle (200);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), stored8);
        EXPECT_EQ (pedalImage (7), stored7) << "leaving patch 7, the pedal kept patch 7";
        EXPECT_EQ (loadsSent(), 0);

        // The program chooses patch 9 within the quiet time of an edit of patch 8: the edit reaches patch 8
        // before the pedal leaves it.
        const auto stored9 = pedalImage (9);
        clock->advance (1000); // clear of the quick-selection window
        editInTheProgram (8, "EDITED8");
        device->selectCell (9, false);
        ASSERT_TRUE (nowOn (9));
        clock->advance (300);
        settle (200);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), stored9);
        EXPECT_EQ (pedalImage (8), deviceImage (8)) << "the pedal kept the edit of the patch it left";
        EXPECT_EQ (loadsSent(), 1);

        actions->pressFootswitch (10);
        ASSERT_TRUE (nowOn (10));
        settle();
        EXPECT_EQ (pedalImage (9), stored9);

        // The program's copies of the patches left hold what the pedal stored of them: the edits that never
        // reached it are gone, the one it kept on leaving is there.
        for (const auto& [cell, name] : { std::pair{ 0, "EDITED0" }, { 7, "EDITED7" }, { 8, "EDITED8" } })
        {
            EXPECT_EQ (deviceImage (cell), pedalImage (cell)) << "cell " << cell;
            const juce::ScopedLock sl (device->getLock());
            EXPECT_EQ (device->getPresetName (cell) == name, cell == 8) << "cell " << cell;
        }
    }

    TEST_F (ZxnLive, AStoreWithinTheQuietTimeOfAnEditLeavesItInTheEditBufferOfAPedalThatStoresOnLeaving)
    {
        open();
        pedal->setStoreEditBufferOnLeave (true);
        device->getLoadDamper().start();

        // The user edits the patch the pedal plays and saves it at once, then the player steps on.
        editInTheProgram (0, "SAVED");
        device->storePresetToCell (0);
        settle();
        ASSERT_EQ (device->getLastStoreError(), "");
        const auto stored = deviceImage (0);
        EXPECT_EQ (pedalImage (0), stored);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), stored) << "the pedal plays what it stored";
        EXPECT_EQ (loadsSent(), 1);

        actions->pressFootswitch (3);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 3; }, 2000));
        settle (200);
        EXPECT_EQ (pedalImage (0), stored) << "leaving, the pedal kept the saved patch, not an older edit";
        EXPECT_EQ (deviceImage (0), pedalImage (0));
    }

    /** A program edit still in the damper while the user is asked about leaving it, on a pedal that stores its edit
        buffer on leaving: the load waits for the answer, whatever the quiet time, and an answer for another patch
        lets nothing go. Kept (send), it goes on once the question is answered; discarded, or left on the pedal
        meanwhile, it never reaches the pedal. */
    struct HeldEditCase
    {
        const char* name;
        bool send;
        bool playerStepsOn; // the player steps on to patch 5 while the question is up
    };

    void PrintTo (const HeldEditCase& c, std::ostream* out) { *out << c.name; }

    class ZxnEditHeldWhileAsked : public ZxnLive, public ::testing::WithParamInterface<HeldEditCase>
    {
    };

    TEST_P (ZxnEditHeldWhileAsked, ReachesThePedalOnlyWhenKeptOnThePatch)
    {
        const auto& param = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (true);
        auto& damper = device->getLoadDamper();
        damper.start();
        const auto stored = pedalImage (0);
        const auto tick = [&]
        {
            clock->advance (1000);
            damper.timerCallback();
            settle (200);
        };

        editInTheProgram (0, "ASKED");
        device->holdEditLoadsWhileAsked (0);
        tick();
        EXPECT_EQ (loadsSent(), 0) << "no load while the user is asked";

        if (param.playerStepsOn)
        {
            actions->pressFootswitch (5);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 5; }, 2000));
            settle (200);
        }

        device->releaseEditLoadsHeld (3, true);
        tick();
        EXPECT_EQ (loadsSent(), 0) << "the answer about another patch ends no hold";
        EXPECT_EQ (damper.getHeldCell(), 0);

        device->releaseEditLoadsHeld (0, param.send);
        tick();
        const bool reaches = param.send && ! param.playerStepsOn;
        EXPECT_EQ (loadsSent(), reaches ? 1 : 0);
        EXPECT_EQ (damper.getHeldCell(), -1);
        EXPECT_EQ (damper.getPendingCell(), -1);

        // Leaving the patch, the pedal keeps in it what its edit buffer got.
        if (device->getCurrentCell() == 0)
        {
            actions->pressFootswitch (6);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 6; }, 2000));
            settle (200);
        }
        EXPECT_EQ (pedalImage (0), reaches ? deviceImage (0) : stored);
        if (reaches)
        {
            EXPECT_NE (pedalImage (0), stored);
        }
    }

    INSTANTIATE_TEST_SUITE_P (LoadDamper, ZxnEditHeldWhileAsked,
                              ::testing::Values (HeldEditCase{ "Kept", true, false },
                                                 HeldEditCase{ "Discarded", false, false },
                                                 HeldEditCase{ "KeptAfterTheFootswitch", true, true },
                                                 HeldEditCase{ "DiscardedAfterTheFootswitch", false, true }),
                              [] (const auto& info) { return std::string (info.param.name); });

    TEST_F (ZxnLive, ALoadDamperStoppedAndStartedAgainHoldsNothing)
    {
        open();
        auto& damper = device->getLoadDamper();
        damper.start();
        damper.hold (0);
        damper.stop();
        damper.start();
        EXPECT_EQ (damper.getHeldCell(), -1) << "a hold of an earlier link is gone";

        editInTheProgram (0, "NEXT");
        clock->advance (1000);
        damper.timerCallback();
        settle (200);
        EXPECT_EQ (loadsSent(), 1);
    }

    /** The footswitch of the edited patch on a slow pedal that stores on leaving, and a store of the edit before
        the pedal's report of the press: the press reloaded the edit buffer from the pedal's memory before the store
        reached it, so leaving the patch puts it back as it was. Once the pedal has left it, the program writes the
        saved edit into its cell again; when the pedal refuses that write, the program's copy is what it holds. */
    class ZxnStoreAfterAQuickReload : public ZxnLive, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnStoreAfterAQuickReload, TheSavedEditIsInItsCellOnceThePedalHasLeftIt)
    {
        const bool refused = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (true);
        const auto before = pedalImage (0), before3 = pedalImage (3);
        device->setPresetName (0, "SAVED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (300);
        const auto edited = deviceImage (0);
        ASSERT_EQ (bytesOf (pedal->getEditBuffer()), edited);

        pedal->setLatency (250);
        actions->pressFootswitch (0);
        ASSERT_EQ (bytesOf (pedal->getEditBuffer()), before) << "the pedal plays the patch as stored again";
        device->storePresetToCell (0);
        ASSERT_EQ (device->getLastStoreError(), "");
        ASSERT_EQ (pedalImage (0), edited);
        if (refused)
            actions->failStoreAt (0);

        clock->advance (1000);
        device->selectCell (3, false);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 3; }, 5000));
        settle (1000);

        EXPECT_EQ (pedal->getCurrentCell(), 3);
        EXPECT_EQ (pedalImage (0), refused ? before : edited);
        EXPECT_EQ (deviceImage (0), pedalImage (0)) << "the program's copy is what the pedal's memory holds";
        EXPECT_EQ (pedalImage (3), before3) << "no other patch is written";
        EXPECT_EQ (device->getControlModeCount(), 0);
        EXPECT_TRUE (device->isConnected());
    }

    INSTANTIATE_TEST_SUITE_P (SlowPedal, ZxnStoreAfterAQuickReload, ::testing::Bool(),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("RewriteRefused") : std::string ("RewriteTaken"); });

    /** A pedal that gives its patches only in transfer mode, with its own auto-save on or off: the patch an edit
        was made to is left on the footswitch, and the program reads back what the pedal's memory holds of it. */
    class ZxnStrictReadBack : public ZxnLive, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnStrictReadBack, ThePatchLeftAfterAnEditIsReadInTransferModeAndThePedalStaysConnected)
    {
        const bool storeOnLeave = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (storeOnLeave);
        protocol->setReadsOnlyInTransferMode (true);

        // An edit of patch 0 in the program reaches the pedal's edit buffer, not its memory.
        const auto stored = pedalImage (0);
        device->setPresetName (0, "EDITED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle();
        const auto edited = deviceImage (0);
        ASSERT_NE (edited, stored);
        ASSERT_EQ (bytesOf (pedal->getEditBuffer()), edited);
        pedal->getTraffic().clear();

        clock->advance (1000);
        actions->pressFootswitch (4);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 4; }, 3000));
        settle (200);

        EXPECT_TRUE (device->isConnected());
        EXPECT_EQ (device->getFailures(), 0) << "no request went unanswered";
        EXPECT_EQ (std::count (manager->events.begin(), manager->events.end(), (int)PlimDevice::deviceLost), 0);

        const auto& kept = storeOnLeave ? edited : stored;
        EXPECT_EQ (pedalImage (0), kept);
        EXPECT_EQ (deviceImage (0), kept) << "the program's copy is what the pedal's memory holds";
        EXPECT_EQ (bytesOf (device->getKnownStoredImage (0)), kept);

        const auto all = sent();
        EXPECT_EQ (
            std::count_if (all.begin(), all.end(), [] (const Bytes& b) { return b.size() == 12 && b[4] == 0x46; }), 1)
            << "patch 0 is read back once";
        EXPECT_EQ (protocol->getReadsOutsideTransferMode(), 0);
        EXPECT_EQ (device->getControlModeCount(), 0);
        EXPECT_FALSE (protocol->isTransferMode());
        EXPECT_TRUE (protocol->isEditMode()) << "the pedal is back in edit mode";

        // The pedal's edit buffer of the patch now shown is asked for after the read, and it is what it holds.
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x13 })), 1);
        EXPECT_EQ (deviceImage (4), pedalImage (4));
    }

    INSTANTIATE_TEST_SUITE_P (PedalSavingOrDropping, ZxnStrictReadBack, ::testing::Bool(),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("SavesOnLeaving") : std::string ("DropsTheEdit"); });

    /** A second footswitch press while the patch left after an edit is read back (the pedal is in transfer mode):
        the program follows the pedal to the second patch, and a later edit belongs to the patch the pedal is on. */
    TEST_F (ZxnLive, AFootswitchPressWhileTheLeftPatchIsReadBackIsFollowed)
    {
        open();
        pedal->setLatency (60);
        device->setPresetName (0, "EDITED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (300);
        clock->advance (1000);
        std::atomic<bool> pressed{ false };
        // The second press comes as soon as the read-back has put the pedal into transfer mode.
        std::thread foot (
            [this, &pressed]
            {
                const auto until = juce::Time::getMillisecondCounter() + 3000;
                while (! protocol->isTransferMode() && juce::Time::getMillisecondCounter() < until)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                actions->pressFootswitch (6);
                pressed = true;
            });
        actions->pressFootswitch (4);
        kz::test::waitUntil ([&] { return pressed.load(); }, 4000);
        foot.join();
        settle (1500);
        EXPECT_EQ (pedal->getCurrentCell(), 6);
        EXPECT_EQ (device->getCurrentCell(), 6);
        device->setPresetName (device->getCurrentCell(), "SECOND");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (300);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (pedal->getCurrentCell()));
    }

    /** A knob turned on the pedal while the patch left after an edit is read back (what the pedal sends is not
        applied then), and the footswitch on to a third patch: a pedal that stores on leaving keeps the turn in the
        patch it was made on, and the program's copy of that patch is what the pedal's memory holds, as for every
        patch the pedal changed and left. */
    class ZxnKnobDuringReadBack : public ZxnLive, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnKnobDuringReadBack, ThePatchTurnedIsReadBackOnceThePedalLeavesIt)
    {
        const bool storeOnLeave = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (storeOnLeave);
        pedal->setLatency (60);
        const auto before4 = pedalImage (4), before6 = pedalImage (6);
        device->setPresetName (0, "EDITED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (300);
        clock->advance (1000);

        std::atomic<bool> turned{ false };
        // The knob and the next press come as soon as the read-back of patch 0 has put the pedal into transfer
        // mode, on patch 4, which the pedal has reported.
        std::thread foot (
            [this, &turned]
            {
                const auto until = juce::Time::getMillisecondCounter() + 3000;
                while (! protocol->isTransferMode() && juce::Time::getMillisecondCounter() < until)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                actions->turnKnob (0, 2, firstKnobOfThePedal() + 1);
                actions->pressFootswitch (6);
                turned = true;
            });
        actions->pressFootswitch (4);
        kz::test::waitUntil ([&] { return turned.load(); }, 4000);
        foot.join();
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 6; }, 3000));
        settle (1500);

        if (storeOnLeave)
            EXPECT_NE (pedalImage (4), before4) << "the pedal kept the turn";
        else
            EXPECT_EQ (pedalImage (4), before4) << "the pedal dropped the turn";
        EXPECT_EQ (pedalImage (6), before6);
        for (const int cell : { 0, 4, 6 })
            EXPECT_EQ (deviceImage (cell), pedalImage (cell))
                << "the program's copy of patch " << cell << " is what the pedal's memory holds";
        EXPECT_EQ (device->getControlModeCount(), 0);
    }

    INSTANTIATE_TEST_SUITE_P (PedalSavingOrDropping, ZxnKnobDuringReadBack, ::testing::Bool(),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("SavesOnLeaving") : std::string ("DropsTheEdit"); });

    /** The footswitch on to another patch, a knob turned there and the footswitch on to a third, all heard while
        the message thread is busy (as it is while it reads back a patch the pedal left): the turn comes after the
        report of the patch it was made on, before the program has followed the pedal there, and the pedal leaves
        that patch before its edit buffer can be read. A pedal that stores on leaving keeps the turn there, and the
        program's copy of the patch is what the pedal's memory holds. */
    class ZxnKnobBeforeItsPatchIsFollowed : public ZxnLive, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnKnobBeforeItsPatchIsFollowed, ThePatchTurnedIsReadBackOnceThePedalLeavesIt)
    {
        const bool storeOnLeave = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (storeOnLeave);
        const auto before4 = pedalImage (4), before6 = pedalImage (6);

        actions->pressFootswitch (4);
        actions->turnKnob (0, 2, firstKnobOfThePedal() + 1);
        actions->pressFootswitch (6);
        // The message thread runs nothing until all three have come in.
        juce::Thread::sleep (300);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 6; }, 3000));
        settle (500);

        if (storeOnLeave)
            EXPECT_NE (pedalImage (4), before4) << "the pedal kept the turn";
        else
            EXPECT_EQ (pedalImage (4), before4) << "the pedal dropped the turn";
        EXPECT_EQ (pedalImage (6), before6);
        for (const int cell : { 0, 4, 6 })
            EXPECT_EQ (deviceImage (cell), pedalImage (cell))
                << "the program's copy of patch " << cell << " is what the pedal's memory holds";
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), deviceImage (6));
    }

    INSTANTIATE_TEST_SUITE_P (PedalSavingOrDropping, ZxnKnobBeforeItsPatchIsFollowed, ::testing::Bool(),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("SavesOnLeaving") : std::string ("DropsTheEdit"); });

    /** What the user keeps of the patch the pedal went to, while the pedal's edit buffer holds something else. */
    enum class Kept
    {
        savedAsThePedalIsReselected, // an edit saved while the player presses the patch's footswitch again
        storedAfterARefusedReturn    // the patch as stored, after the pedal refused to take it back (Revert)
    };

    class ZxnPatchTurnedBeforeItIsFollowed : public ZxnLive, public ::testing::WithParamInterface<Kept>
    {
    };

    // The player steps on to patch 4 and turns a knob there at once, before the program has followed the pedal: the
    // patch is noted to be read back from the pedal's memory once the pedal leaves it. The user then keeps a patch
    // the pedal's edit buffer does not hold, and the player steps on to patch 6. A pedal that stores on leaving puts
    // its edit buffer into patch 4: the program writes what the user kept over it again, and its copy is what the
    // pedal holds.
    TEST_P (ZxnPatchTurnedBeforeItIsFollowed, KeepsWhatTheUserKeptOnceThePedalLeavesIt)
    {
        open();
        pedal->setStoreEditBufferOnLeave (true);
        const auto stored4 = pedalImage (4);

        actions->pressFootswitch (4);
        actions->turnKnob (0, 2, firstKnobOfThePedal() + 1);
        // The message thread runs nothing until both have come in.
        juce::Thread::sleep (300);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 4; }, 3000));
        settle (500);
        clock->advance (1000);

        Bytes kept;
        if (GetParam() == Kept::savedAsThePedalIsReselected)
        {
            device->setPresetName (4, "SAVED");
            // The press reaches the pedal before the save, and its report comes while the save waits for its answer:
            // the pedal's edit buffer holds the patch as it was before the save.
            pedal->setLatency (150);
            actions->pressFootswitch (4);
            device->storePresetToCell (4);
            ASSERT_EQ (device->getLastStoreError(), "");
            kept = deviceImage (4);
            settle (800);
            pedal->setLatency (0);
            ASSERT_EQ (pedalImage (4), kept);
        }
        else
        {
            protocol->failNextLoad (false);
            device->loadPresetToEditBuffer (true, device->getStoredCellImage (4));
            settle (500);
            ASSERT_EQ (protocol->getFailedLoads(), 1);
            kept = stored4;
        }
        ASSERT_NE (bytesOf (pedal->getEditBuffer()), kept) << "the pedal's edit buffer holds another patch";

        clock->advance (1000);
        actions->pressFootswitch (6);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 6; }, 3000));
        settle (1500);

        EXPECT_EQ (pedalImage (4), kept) << "patch 4 holds what the user kept";
        EXPECT_EQ (deviceImage (4), pedalImage (4)) << "the program's copy of patch 4 is what the pedal holds";
    }

    INSTANTIATE_TEST_SUITE_P (Kept, ZxnPatchTurnedBeforeItIsFollowed,
                              ::testing::Values (Kept::savedAsThePedalIsReselected, Kept::storedAfterARefusedReturn),
                              [] (const ::testing::TestParamInfo<Kept>& info)
                              {
                                  return info.param == Kept::savedAsThePedalIsReselected
                                             ? std::string ("SavedAsThePedalIsReselected")
                                             : std::string ("StoredAfterARefusedReturn");
                              });

    // The user gives up an edit of patch 0 and the pedal misses the load that puts the stored patch back; while the
    // program waits for its answer, the player steps on to patch 3. The pedal is not taken back to patch 0 to play it
    // from its memory: the player has left it already.
    TEST_F (ZxnLive, AFootswitchWhileAMissedReturnWaitsIsNotUndone)
    {
        open();
        device->setPresetName (0, "EDITED");
        device->loadPresetToEditBuffer (true, nullptr);
        settle (300);
        clock->advance (1000);

        protocol->failNextLoad (true);
        std::thread foot (
            [this]
            {
                juce::Thread::sleep (400);
                actions->pressFootswitch (3);
            });
        device->loadPresetToEditBuffer (true, device->getStoredCellImage (0));
        foot.join();
        settle (500);

        ASSERT_EQ (protocol->getFailedLoads(), 1) << "the pedal missed the load";
        EXPECT_EQ (pedal->getCurrentCell(), 3) << "the pedal stays where the player took it";
    }

    // The player steps on from patch 0 to patch 3 as the program loads an edit of patch 0 into the edit buffer, on a
    // pedal that stores its edit buffer on leaving and tells of the press only after its latency. Pressed just before
    // the load reached it, the pedal took the load on patch 3 and answers it after telling the press: patch 3 is
    // played from its memory again, so that the edit is neither played nor kept there. Pressed just after, the pedal
    // took the load on patch 0 and kept it there on leaving: the program only follows the press.
    class ZxnLoadMeetsAPress : public ZxnLive, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnLoadMeetsAPress, TheEditStaysOutOfThePatchPressed)
    {
        const bool pressedBefore = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (true);
        clock->advance (1000); // past the spacing of the program's selections
        const auto stored0 = pedalImage (0), stored3 = pedalImage (3);
        ASSERT_NE (stored0, stored3);
        device->setPresetName (0, "EDITED");
        const auto edited = deviceImage (0);

        pedal->setLatency (300);
        if (pressedBefore)
            actions->pressFootswitch (3);
        else
            actions->pressAfterNextLoadOrSelection (3);
        device->loadPresetToEditBuffer (true, nullptr);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 3; }, 3000));
        pedal->setLatency (0);
        settle (500);

        EXPECT_EQ (pedal->getCurrentCell(), 3);
        EXPECT_EQ (pedalImage (3), stored3);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), stored3) << "the pedal plays patch 3 as stored";
        EXPECT_EQ (deviceImage (3), stored3);
        EXPECT_EQ (pedalImage (0), pressedBefore ? stored0 : edited);
        EXPECT_EQ (deviceImage (0), pedalImage (0)) << "the program's copy of patch 0 is what the pedal holds";
        if (! pressedBefore)
        {
            EXPECT_TRUE (selectsSent().empty()) << "a press after the load is only followed";
        }

        // Leaving patch 3, the pedal keeps it as stored.
        actions->pressFootswitch (5);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 5; }, 3000));
        settle (300);
        EXPECT_EQ (pedalImage (3), stored3);
    }

    INSTANTIATE_TEST_SUITE_P (Press, ZxnLoadMeetsAPress, ::testing::Bool(),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return std::string (info.param ? "JustBeforeTheLoad" : "JustAfterTheLoad"); });

    // As JustBeforeTheLoad, but the player presses on to patch 5 right after the pedal took the load on patch 3, before
    // the program has its answer. The program's selection of patch 3 again, meant to have the pedal play it from its
    // memory, reaches the pedal after that press and takes it back to patch 3; leaving patch 3 with the load in its
    // edit buffer, the pedal stored the load there. The program ends on the patch the pedal plays, with its copy of
    // patch 3 as the pedal holds it, and patches 0 and 5 untouched.
    TEST_F (ZxnLive, ALoadMeetsAPressAndTheNextPress)
    {
        open();
        pedal->setStoreEditBufferOnLeave (true);
        clock->advance (1000); // past the spacing of the program's selections
        const auto stored0 = pedalImage (0), stored5 = pedalImage (5);
        device->setPresetName (0, "EDITED");

        pedal->setLatency (300);
        actions->pressFootswitch (3);
        actions->pressAfterNextLoadOrSelection (5);
        device->loadPresetToEditBuffer (true, nullptr);
        kz::test::waitUntil ([this] { return device->getCurrentCell() == 5; }, 3000);
        pedal->setLatency (0);
        settle (800);

        const auto on = pedal->getCurrentCell();
        ASSERT_TRUE (on == 3 || on == 5) << "the pedal is on " << on;
        EXPECT_EQ (device->getCurrentCell(), on) << "the program shows a patch the pedal does not play";
        EXPECT_EQ (deviceImage (on), bytesOf (pedal->getEditBuffer()))
            << "an edit of the patch shown would go into another patch";
        EXPECT_EQ (deviceImage (3), pedalImage (3)) << "the program's copy of patch 3 is not what the pedal holds";
        EXPECT_EQ (pedalImage (0), stored0);
        EXPECT_EQ (deviceImage (0), pedalImage (0));
        EXPECT_EQ (pedalImage (5), stored5);
        EXPECT_EQ (deviceImage (5), pedalImage (5));
    }

    // The player presses a footswitch just as the pedal has taken what the program sent: the pedal answers that first,
    // then tells the press, and the program follows it; the press comes once, not again with the next message.
    class ZxnPressAfterTheProgramsMessage : public ZxnLive, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnPressAfterTheProgramsMessage, ComesAfterThePedalsAnswerAndOnlyOnce)
    {
        const bool load = GetParam();
        open();
        clock->advance (1000); // past the spacing of the program's selections
        actions->pressAfterNextLoadOrSelection (7);
        ASSERT_TRUE (actions->isPressAfterLoadOrSelectionArmed());

        if (load)
        {
            device->setPresetName (0, "EDITED");
            device->loadPresetToEditBuffer (true, nullptr);
        }
        else
        {
            device->selectCell (4, true);
        }

        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 7; }, 3000))
            << "the program follows the press; it is on " << device->getCurrentCell() << ", the pedal on "
            << pedal->getCurrentCell();
        settle (300);
        EXPECT_EQ (pedal->getCurrentCell(), 7);
        EXPECT_FALSE (actions->isPressAfterLoadOrSelectionArmed());

        // In the pedal's traffic, in order: the program's message, the pedal's answer to it (the load's status, or
        // the echo of the selection of 4: patch 1 of bank 1), then the press (7: patch 1 of bank 2).
        const auto entries = pedal->getTraffic().getEntries();
        const auto findFrom =
            [&] (size_t from, TrafficLog::Direction direction, const std::function<bool (const Bytes&)>& is)
        {
            for (auto at = from; at < entries.size(); ++at)
                if (entries[at].direction == direction && is (bytesOf (entries[at].message)))
                    return at;
            return entries.size();
        };
        const auto sentAt = findFrom (0, TrafficLog::Direction::toPedal,
                                      [&] (const Bytes& b) {
                                          return load ? b.size() > 5 && b[4] == 0x28 : b == Bytes{ 0xC0, 0x01 };
                                      });
        ASSERT_LT (sentAt, entries.size());
        const auto answeredAt = findFrom (
            sentAt, TrafficLog::Direction::fromPedal,
            [&] (const Bytes& b) {
                return load ? b == Bytes{ 0xF0, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7 } : b == Bytes{ 0xB0, 0x20, 0x01 };
            });
        const auto pressedAt = findFrom (sentAt, TrafficLog::Direction::fromPedal,
                                         [] (const Bytes& b) {
                                             return b == Bytes{ 0xB0, 0x20, 0x02 };
                                         });
        EXPECT_LT (answeredAt, pressedAt) << "the pedal answers before it tells the press";
        EXPECT_LT (pressedAt, entries.size()) << "the press is told";

        // The next selection meets no press.
        clock->advance (1000);
        device->selectCell (2, true);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 2; }, 3000));
        settle (300);
        EXPECT_EQ (pedal->getCurrentCell(), 2);
        EXPECT_EQ (device->getCurrentCell(), 2);
    }

    INSTANTIATE_TEST_SUITE_P (LoadOrSelection, ZxnPressAfterTheProgramsMessage, ::testing::Bool(),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return std::string (info.param ? "Load" : "Selection"); });

    TEST_F (ZxnLive, SelectionOutsideThePedalIsIgnored)
    {
        open();
        actions->send ({ 0xB0, 0x20, 0x7F });
        actions->send ({ 0xC0, 0x02 });
        settle (150);
        EXPECT_EQ (device->getCurrentCell(), 0);
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x13 })), 0);
    }

    TEST_F (ZxnLive, NameCharactersFromThePedalRewriteTheImage)
    {
        open();
        device->setPresetName (0, "CLEAN");
        ASSERT_EQ (currentName(), "CLEAN");

        actions->send (parameterMessage (ZxNDevice::nameUnit, 1, 0x52));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return currentName() == "CREAN"; }, 2000));
        EXPECT_EQ (nameInImage(), "CREAN");

        device->setPresetName (0, "CLEAN");
        actions->send (parameterMessage (ZxNDevice::nameUnit, 2, 0));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return currentName() == "CL"; }, 2000));
        EXPECT_EQ (nameInImage(), "CL");

        // A position past the name's ten characters addresses nothing.
        const juce::ScopedLock sl (device->getLock());
        EXPECT_FALSE (device->applyParameterChange (messageOf (parameterMessage (ZxNDevice::nameUnit, 10, 0x41))));
        EXPECT_EQ (device->getPresetName (0), "CL");
    }

    TEST_F (ZxnLive, RenameOnThePedalArrivesCharacterByCharacter)
    {
        open();
        actions->rename ("AB");
        actions->rename ("ABCDEFGHIJ");
        ASSERT_TRUE (kz::test::waitUntil ([this] { return currentName() == "ABCDEFGHIJ"; }, 2000));
        EXPECT_EQ (nameInImage(), "ABCDEFGHIJ");
    }

    TEST_F (ZxnLive, TempoFromThePedalSetsTheTempoWithoutAChangeMessage)
    {
        open();
        settle();
        changes.count = 0;

        actions->send (parameterMessage (0x0A, 2, 0x78 + 1));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getTempo() == 121; }, 2000));
        settle();
        EXPECT_EQ (changes.count, 0);

        // The pedal's answer form (01 in byte 6) is not a change made on the pedal.
        actions->send (parameterMessage (0x0A, 2, 90, 0x01));
        settle (150);
        EXPECT_EQ (device->getTempo(), 121);
    }

    TEST_F (ZxnLive, VolumeAndKnobsChangeTheParsedPatch)
    {
        open();
        auto patch = currentPatch();
        ASSERT_NE (patch, nullptr);
        ASSERT_FALSE (patch->getUnits().empty());
        auto first = patch->getUnits()[0];
        ASSERT_FALSE (first->isEmpty());
        ASSERT_GE (first->getNumParams(), 1);

        actions->turnKnob (0x0A, 0, 77);
        actions->turnKnob (0, 2, 9);
        actions->turnKnob (0, 0, 0);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return patch->getVolume() == 77 && first->getOn() == 0; }, 2000));
        EXPECT_EQ (first->getParamValue (0), 9);
        EXPECT_GE (changes.count, 1);
    }

    /** A change the player makes on the pedal, to the first patch of the emulated G3n (a chain of widths 1, 2, 1,
        1, 1): unit, parameter and value as the pedal's message carries them. */
    struct PedalTurn
    {
        const char* name;
        int unit, parameter, value;
    };

    void PrintTo (const PedalTurn& turn, std::ostream* out) { *out << turn.name; }

    class ZxnPedalTurn : public ZxnLive, public ::testing::WithParamInterface<PedalTurn>
    {
    };

    TEST_P (ZxnPedalTurn, ThePatchsImageIsWhatThePedalHoldsAndWhatASaveStores)
    {
        open();
        const auto before = bytesOf (pedal->getEditBuffer());
        ASSERT_EQ (deviceImage (0), before);

        const auto& turn = GetParam();
        actions->turnKnob (turn.unit, turn.parameter, turn.value);
        const auto held = bytesOf (pedal->getEditBuffer());
        ASSERT_NE (held, before) << "the turn changes the pedal's edit buffer";

        // The program's copy of the patch is the pedal's edit buffer, byte for byte.
        kz::test::waitUntil ([&] { return deviceImage (0) == held; }, 2000);
        EXPECT_EQ (deviceImage (0), held);

        // Saving the patch keeps the turn: what the pedal stores is what it plays.
        device->storePresetToCell (0);
        settle();
        EXPECT_EQ (device->getLastStoreError(), "");
        EXPECT_EQ (pedalImage (0), held);
    }

    INSTANTIATE_TEST_SUITE_P (
        OnThePedal, ZxnPedalTurn,
        ::testing::Values (PedalTurn{ "AKnobOfTheFirstEffect", 0, 2, 7 }, PedalTurn{ "AKnobOfTheWideEffect", 1, 2, 6 },
                           PedalTurn{ "AKnobPastTheWideEffect", 3, 3, 17 }, PedalTurn{ "AnEffectSwitchedOff", 0, 0, 0 },
                           PedalTurn{ "ThePatchVolume", ZxNDevice::patchUnit, 0, 77 }),
        [] (const ::testing::TestParamInfo<PedalTurn>& info) { return std::string (info.param.name); });

    /** A patch whose first chain position holds what the program cannot place a knob of: no effect (an empty
        patch), or an effect its catalogue does not know (one of a newer firmware, say). */
    struct UnplacedTurn
    {
        const char* name;
        int32_t effectId;
        /** Turned right after the footswitch press, before the program has heard of the press. */
        bool atOnce;
    };

    void PrintTo (const UnplacedTurn& turn, std::ostream* out) { *out << turn.name; }

    class ZxnUnplacedPedalTurn : public ZxnLive, public ::testing::WithParamInterface<UnplacedTurn>
    {
    };

    TEST_P (ZxnUnplacedPedalTurn, IsTakenFromThePedalAndKeptWhenThePedalStoresItOnLeaving)
    {
        open();
        pedal->setStoreEditBufferOnLeave (true);
        constexpr int turned = 3, other = 0, movedTo = 5;

        auto image = ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
        image.name = "Unplaced";
        image.units.assign (3, {});
        image.units[0].id = GetParam().effectId;
        image.units[0].on = GetParam().effectId != 0 ? 1 : 0;
        image.unitFlags = GetParam().effectId != 0 ? 1 : 0;
        const auto bytes = image.encode (736);
        pedal->setCellImage (turned, juce::MemoryBlock (bytes.data(), bytes.size()));
        ASSERT_EQ (device->requestPatchAt (turned), "");
        ASSERT_EQ (deviceImage (turned), pedalImage (turned));

        // The player steps on to the patch and turns the first knob of its first position.
        actions->pressFootswitch (turned);
        if (! GetParam().atOnce)
        {
            ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == turned; }, 2000));
            settle (200);
        }
        const auto before = bytesOf (pedal->getEditBuffer());
        actions->turnKnob (0, 2, 28);
        const auto held = bytesOf (pedal->getEditBuffer());
        ASSERT_NE (held, before) << "the turn changes the pedal's edit buffer";
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == turned; }, 2000));
        kz::test::waitUntil ([&] { return deviceImage (turned) == held; }, 2000);
        EXPECT_EQ (deviceImage (turned), held) << "the program's copy is what the pedal's edit buffer holds";

        // On to another patch: the pedal stores the turn in the patch it leaves, and the program's copy of it
        // follows the pedal's memory.
        clock->advance (1000);
        actions->pressFootswitch (other);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == other; }, 2000));
        settle (200);
        ASSERT_EQ (pedalImage (turned), held);
        EXPECT_EQ (deviceImage (turned), pedalImage (turned)) << "the program's copy of the left patch";

        // A move that shifts the turned patch writes it as the pedal holds it, never an older copy.
        device->insertCellToCurrentCellPos (movedTo);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        settle (200);
        EXPECT_EQ (device->getLastMoveError(), "");
        EXPECT_EQ (pedalImage (turned - 1), held) << "the turned patch, one position up";
    }

    INSTANTIATE_TEST_SUITE_P (OnThePedal, ZxnUnplacedPedalTurn,
                              ::testing::Values (UnplacedTurn{ "APositionWithoutAnEffect", 0, false },
                                                 UnplacedTurn{ "AnEffectTheCatalogueDoesNotKnow", 0x1C7F0010, false },
                                                 UnplacedTurn{ "APositionWithoutAnEffectAtOnce", 0, true },
                                                 UnplacedTurn{ "AnEffectTheCatalogueDoesNotKnowAtOnce", 0x1C7F0010,
                                                               true }),
                              [] (const ::testing::TestParamInfo<UnplacedTurn>& info)
                              { return std::string (info.param.name); });

    TEST_F (ZxnLive, AnUnplacedTurnWhoseDumpComesAfterTheProgramLeftThePatchIsReadBackFromThePedal)
    {
        // The program chooses another patch before it has heard of a turn its copy cannot follow: the dump it asks
        // for then is the next patch's, and only the pedal's memory holds the turn it stored on leaving.
        open();
        pedal->setStoreEditBufferOnLeave (true);
        constexpr int turned = 3, other = 0;

        auto image = ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
        image.name = "Unplaced";
        image.units.assign (3, {});
        const auto bytes = image.encode (736);
        pedal->setCellImage (turned, juce::MemoryBlock (bytes.data(), bytes.size()));
        ASSERT_EQ (device->requestPatchAt (turned), "");
        actions->pressFootswitch (turned);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == turned; }, 2000));
        settle (200);

        // A slow link: the turn reaches the program after its selection of the next patch reached the pedal.
        pedal->setLatency (150);
        const auto before = bytesOf (pedal->getEditBuffer());
        actions->turnKnob (0, 2, 28);
        const auto held = bytesOf (pedal->getEditBuffer());
        ASSERT_NE (held, before) << "the turn changes the pedal's edit buffer";
        // Sent before the turn is applied: the pedal stores the turn as it leaves the patch.
        device->selectCell (other, true);
        clock->advance (1000);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == other; }, 3000));
        settle (1000);
        ASSERT_EQ (pedalImage (turned), held);
        EXPECT_EQ (deviceImage (turned), pedalImage (turned)) << "the program's copy of the left patch";
    }

    TEST_F (ZxnLive, KnobsTurnedOnThePedalOverRealPatchesLeaveTheSameImageOnBothSides)
    {
        // Real patches hold what the emulator's own do not (a second text, wide effects, stored values past the
        // named parameters): a turn of each effect's first knob changes the same bits on both sides.
        open();
        for (const auto& real : kz::emulator::ZxnPatchMemory::realPatches (ZxnModel::byId ("zg3n")))
        {
            SCOPED_TRACE (real.label);
            const juce::MemoryBlock block (real.image.data(), real.image.size());
            pedal->setCellImage (0, block);
            pedal->setEditBuffer (block);
            device->setCellData (0, std::make_shared<PlimRawPresetData> (real.image.data(), (int)real.image.size()));

            ZxnPatchImage image;
            ASSERT_TRUE (image.decode (real.image));
            const auto units = currentPatch()->getUnits();
            ASSERT_EQ (units.size(), image.units.size());
            for (size_t i = 0; i < image.units.size(); ++i)
            {
                // A knob the catalogue does not name (the looper's) is no part of the patch the program edits.
                if (image.units[i].id == 0 || units[i]->getNumParams() < 1)
                    continue;
                const auto unit = image.slotPosition (i) - 1;
                const auto value = image.units[i].params[0] == 0 ? 1 : image.units[i].params[0] - 1;
                actions->turnKnob (unit, 2, value);
                const auto held = bytesOf (pedal->getEditBuffer());
                kz::test::waitUntil ([&] { return deviceImage (0) == held; }, 2000);
                EXPECT_EQ (deviceImage (0), held) << "the effect at chain position " << unit;
            }
        }
    }

    TEST_F (ZxnLive, ChainPositionsCountTheWidthsOfTheEffectsBefore)
    {
        // A B1X Four has two-position effects: a chain of widths 1, 2, 1 and an empty unit.
        open ("zb1xf");
        kz::emulator::ZxnPatchMemory memory (ZxnModel::byId ("zb1xf"), shippedCatalogue());
        const kz::emulator::ZxnPatchMemory::Effect *narrow = nullptr, *wide = nullptr;
        for (auto& e : memory.getEffects())
        {
            if (e.slots == 1 && narrow == nullptr)
                narrow = &e;
            if (e.slots == 2 && wide == nullptr)
                wide = &e;
        }
        ASSERT_NE (narrow, nullptr);
        ASSERT_NE (wide, nullptr);

        auto image = ZxnPatchImage::emptyPatch (ZxnModel::byId ("zb1xf"));
        image.units.clear();
        for (auto* e : { narrow, wide, narrow })
        {
            ZxnPatchImage::Unit u;
            u.id = e->id;
            u.width = e->slots;
            u.on = 1;
            image.units.push_back (u);
        }
        image.units.push_back ({});
        image.unitFlags = 0x1F;
        const auto bytes = image.encode (736);
        device->setCellData (0, std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size()));

        auto patch = currentPatch();
        ASSERT_EQ (patch->getUnits().size(), 4u);
        auto third = patch->getUnits()[2];
        ASSERT_GE (third->getNumParams(), 2);

        const juce::ScopedLock sl (device->getLock());
        EXPECT_TRUE (device->applyParameterChange (messageOf (parameterMessage (3, 3, 5))));
        EXPECT_EQ (third->getParamValue (1), 5);
        EXPECT_FALSE (device->applyParameterChange (messageOf (parameterMessage (2, 3, 6))))
            << "inside the wide effect";
        EXPECT_FALSE (device->applyParameterChange (messageOf (parameterMessage (4, 2, 6)))) << "the empty unit";
        EXPECT_FALSE (device->applyParameterChange (messageOf (parameterMessage (5, 2, 6)))) << "past the chain";
        EXPECT_TRUE (device->applyParameterChange (messageOf (parameterMessage (1, 0, 0)))) << "the wide effect";
        EXPECT_EQ (patch->getUnits()[1]->getOn(), 0);
        EXPECT_FALSE (device->applyParameterChange (messageOf (parameterMessage (3, third->getNumParams() + 2, 1))));
    }

    TEST_F (ZxnLive, ParameterWritesAndTempo)
    {
        open();
        EXPECT_EQ (device->sendParameter (3, 4, 300), "");
        settle();
        ASSERT_EQ (actions->getParameterWrites().size(), 1u);
        EXPECT_EQ (actions->getParameterWrites()[0], zxn ({ 0x64, 0x03, 0x00, 3, 6, 300 & 0x7F, 300 >> 7, 0, 0, 0 }));

        pedal->getTraffic().clear();
        const auto tempo = device->getTempo();
        EXPECT_EQ (device->setTempo (tempo), "");
        settle();
        EXPECT_TRUE (sent().empty()) << "an unchanged tempo sends nothing";

        EXPECT_EQ (device->setTempo (200), "");
        EXPECT_EQ (sent().back(), zxn ({ 0x64, 0x03, 0x00, 0x0A, 0x02, 200 & 0x7F, 1, 0, 0, 0 }));
        EXPECT_EQ (device->getTempo(), 200);
        EXPECT_EQ (actions->getTempo(), 200);

        actions->setTempoAnswer (zxn ({ 0x64, 0x03, 0x01, 0x09, 0x02, 0, 0, 0, 0, 0 }));
        EXPECT_EQ (device->setTempo (90), "Invalid device response");
        EXPECT_EQ (device->getTempo(), 200);
    }

    TEST_F (ZxnLive, EditBufferDumpIsStoredForTheCurrentCellWhenItsEffectsDiffer)
    {
        open();
        auto patch = currentPatch();
        const auto oldValue = patch->getUnits()[0]->getParamValue (0);

        // The pedal's edit buffer changes without telling the program; the program then asks for it.
        actions->setEchoSelection (false);
        {
            kz::emulator::ZxnPatchImage image;
            ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
            image.units[0].params[0] = oldValue + 1;
            const auto bytes = image.encode (736);
            pedal->setEditBuffer (juce::MemoryBlock (bytes.data(), bytes.size()));
        }
        device->requestCurrentCellData (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return currentPatch() != patch; }, 2000));
        EXPECT_EQ (deviceImage (0), bytesOf (pedal->getEditBuffer()));
        EXPECT_EQ (currentPatch()->getUnits()[0]->getParamValue (0), oldValue + 1);
    }

    TEST_F (ZxnLive, DumpsWithAWrongCrcOrLengthAreIgnored)
    {
        open();
        const auto slot = currentPatch();
        kz::emulator::ZxnPatchImage image;
        ASSERT_TRUE (image.decode (deviceImage (0)));
        image.units[0].params[0] += 3;
        const auto changed = image.encode (736);

        auto dump = [&] (const std::vector<uint8_t>& data, int sizeField, bool spoilCrc, int dropBytes)
        {
            Bytes out{ 0xF0, 0x52, 0x00, 0x6E, 0x64, 0x12, 0x01 };
            auto add = [&out] (const std::vector<uint8_t>& more) { out.insert (out.end(), more.begin(), more.end()); };
            add (kz::emulator::ZxnWire::groups ((uint64_t)sizeField, 2));
            auto packed = kz::emulator::ZxnWire::pack (data);
            packed.resize (packed.size() - (size_t)dropBytes);
            add (packed);
            add (kz::emulator::ZxnWire::groups (kz::emulator::ZxnWire::crc (data) ^ (spoilCrc ? 1u : 0u), 5));
            out.push_back (0xF7);
            return out;
        };

        // Spoiled CRC, a size field that does not match the data, data cut short and a dump too short to
        // hold a header.
        actions->send (dump (changed, 736, true, 0));
        actions->send (dump (changed, 700, false, 0));
        actions->send (dump (changed, 736, false, 9));
        actions->send (zxn ({ 0x64, 0x12, 0x01, 0x00 }));

        // A dump sound in itself (size field, packed data and CRC agree) but larger than any patch the
        // pedal holds.
        const auto oversized = image.encode (2000);
        actions->send (dump (oversized, (int)oversized.size(), false, 0));
        settle (200);
        EXPECT_EQ (currentPatch(), slot);

        // Messages are taken in order: had one above been taken, this one, with the same effects, would
        // leave its patch in place.
        actions->send (dump (changed, 736, false, 0));
        ASSERT_TRUE (kz::test::waitUntil ([&] { return currentPatch() != slot; }, 5000));
        EXPECT_EQ (deviceImage (0), changed);
    }

    TEST_F (ZxnLive, PatchStoredOnThePedalIsTakenOnlyWhenItsEffectsDiffer)
    {
        open();
        actions->setEchoSelection (false);
        const auto slot = currentPatch();

        // A new name alone leaves the effects as they are.
        actions->rename ("OTHER");
        settle();
        const auto renamed = currentPatch();
        actions->storeEditBuffer();
        settle (200);
        EXPECT_EQ (currentPatch(), renamed);

        actions->turnKnob (0, 2, 11);
        settle();
        const auto knobbed = currentPatch();
        // The program's own state already has the knob: the stored patch equals it.
        actions->storeEditBuffer();
        settle (200);
        EXPECT_EQ (currentPatch(), knobbed);

        // A patch of another cell stored with other effects replaces that cell's patch.
        const auto other = device->getPatchSlot (5);
        kz::emulator::ZxnPatchImage image;
        ASSERT_TRUE (image.decode (pedalImage (5)));
        image.units[0].on = image.units[0].on ? 0 : 1;
        const auto bytes = image.encode (736);
        pedal->setCellImage (5, juce::MemoryBlock (bytes.data(), bytes.size()));
        pedal->setCurrentCell (5);
        actions->storeEditBuffer();
        ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getPatchSlot (5) != other; }, 2000));
        EXPECT_EQ (deviceImage (5), bytes);
        EXPECT_EQ (device->getCurrentCell(), 0) << "a stored patch does not select its cell";
        (void)slot;
    }

    TEST_F (ZxnLive, APatchStoredOnThePedalBecomesWhatItsCellIsKnownToHold)
    {
        open();
        actions->setEchoSelection (false);
        const auto stores = device->getStoredOnPedalCount();

        // A knob turned on the pedal: the program's copy follows, its cell still holds the patch as it was.
        const auto before = pedalImage (0);
        actions->turnKnob (0, 2, 11);
        settle();
        const auto turned = deviceImage (0);
        ASSERT_NE (turned, before);
        ASSERT_EQ (bytesOf (device->getKnownStoredImage (0)), before);

        // Stored on the pedal: the cell holds the edit, and the program knows it, without a read of its own.
        const auto changesBefore = changes.count;
        actions->storeEditBuffer();
        ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getStoredOnPedalCount() == stores + 1; }, 2000));
        settle();
        EXPECT_EQ (pedalImage (0), turned);
        EXPECT_EQ (bytesOf (device->getKnownStoredImage (0)), turned);
        EXPECT_EQ (deviceImage (0), turned);
        EXPECT_GT (changes.count, changesBefore) << "the views hear of it";
        bool same = false;
        {
            juce::String name, description;
            PlimEffectInfoSet effects;
            ASSERT_TRUE (device->getStoredPresetInfo (0, name, description, effects, nullptr));
            PlimEffectInfoSet held;
            device->getPresetEffects (0, held, nullptr);
            same = name == device->getPresetName (0) && effects.effects.size() == held.effects.size();
            for (size_t i = 0; same && i < held.effects.size(); ++i)
                same = effects.effects[i] != nullptr && effects.effects[i]->equals (held.effects[i]);
        }
        EXPECT_TRUE (same) << "the stored patch reads as the shown one";

        // The same patch stored again changes nothing known: not counted.
        actions->storeEditBuffer();
        settle (200);
        EXPECT_EQ (device->getStoredOnPedalCount(), stores + 1);

        // Leaving the patch finds it as stored: nothing to read back.
        pedal->getTraffic().clear();
        clock->advance (1000);
        actions->pressFootswitch (4);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 4; }, 3000));
        settle (200);
        EXPECT_EQ (countSent (zxn ({ 0x46, 0, 0, 0, 0, 0, 0 })), 0) << "patch 0 is not read back";
        EXPECT_EQ (deviceImage (0), turned);
    }

    TEST_F (ZxnLive, APatchStoredOnThePedalGivesWayToAWriteOfTheProgramItTookAfter)
    {
        open();
        actions->setEchoSelection (false);
        const auto before = pedalImage (0);
        actions->turnKnob (0, 2, 11);
        settle();
        const auto turned = deviceImage (0);
        ASSERT_NE (turned, before);

        // The pedal stores its edit buffer and sends the patch; the program's write of the patch as it was reaches
        // the pedal after that, so the cell holds the write, whatever order the program applies the two in.
        actions->storeEditBuffer();
        ASSERT_EQ (device->storePatchAt (0, std::make_shared<PlimRawPresetData> (before.data(), (int)before.size())),
                   "");
        settle (200);
        ASSERT_EQ (pedalImage (0), before);
        EXPECT_EQ (bytesOf (device->getKnownStoredImage (0)), before);
        EXPECT_EQ (deviceImage (0), turned) << "the copy keeps what the pedal's edit buffer holds";

        // A store of the pedal's own after the write was answered is what the cell holds.
        actions->storeEditBuffer();
        settle (200);
        ASSERT_EQ (pedalImage (0), turned);
        EXPECT_EQ (bytesOf (device->getKnownStoredImage (0)), turned);
    }

    TEST_F (ZxnLive, APatchStoredOnThePedalDuringAControlModeHoldIsTakenOnceTheHoldEnds)
    {
        // The store is not applied while the hold lasts, and is not lost either: once the hold ends the cell is
        // known to hold it, unless a write of the program's reached the pedal after it, inside the same hold.
        struct Case
        {
            const char* name;
            bool writeAfterStore;
            int knob;
        };
        open();
        actions->setEchoSelection (false);
        for (const auto& c : { Case{ "store, then a write of the program", true, 11 }, Case{ "store alone", false, 12 } })
        {
            SCOPED_TRACE (c.name);
            const auto before = pedalImage (0);
            actions->turnKnob (0, 2, c.knob);
            settle();
            const auto turned = deviceImage (0);
            ASSERT_NE (turned, before);
            const auto stores = device->getStoredOnPedalCount();
            {
                const PlimDevice::ControlModeGuard hold (*device);
                actions->storeEditBuffer();
                settle (150);
                ASSERT_EQ (pedalImage (0), turned);
                EXPECT_EQ (bytesOf (device->getKnownStoredImage (0)), before) << "nothing applied under the hold";
                EXPECT_EQ (device->getStoredOnPedalCount(), stores);
                if (c.writeAfterStore)
                {
                    ASSERT_EQ (device->storePatchAt (
                                   0, std::make_shared<PlimRawPresetData> (before.data(), (int)before.size())),
                               "");
                }
            }
            settle (200);
            const auto held = c.writeAfterStore ? before : turned;
            ASSERT_EQ (pedalImage (0), held);
            EXPECT_EQ (bytesOf (device->getKnownStoredImage (0)), held);
            EXPECT_EQ (device->getStoredOnPedalCount(), c.writeAfterStore ? stores : stores + 1);
        }
    }

    TEST_F (ZxnLive, NothingIsInterpretedWhileAControlModeHoldIsActive)
    {
        open();
        {
            const PlimDevice::ControlModeGuard hold (*device);
            actions->pressFootswitch (8);
            actions->send (parameterMessage (0x0A, 2, 66));
            settle (150);
        }
        settle (150);
        EXPECT_EQ (device->getCurrentCell(), 0);
        EXPECT_NE (device->getTempo(), 66);
    }

    TEST_F (ZxnLive, TheInputThreadNeverWaitsForTheDeviceLock)
    {
        open();
        actions->setEchoSelection (false);
        const auto slot = device->getPatchSlot (6);

        kz::emulator::ZxnPatchImage image;
        ASSERT_TRUE (image.decode (pedalImage (6)));
        image.units[0].on = image.units[0].on ? 0 : 1;
        const auto bytes = image.encode (736);
        pedal->setCellImage (6, juce::MemoryBlock (bytes.data(), bytes.size()));

        // A request waits for its (late) reply while another thread holds the device lock and the pedal sends a
        // patch and a knob turn of its own: the input thread must deliver the reply all the same.
        protocol->setReplyDelay (300);
        ZxNDevice::PatchAddress address;
        ASSERT_TRUE (device->getPatchAddress (3, address));
        std::atomic<bool> readDone{ false };
        juce::String readError = "not run";
        std::thread reader (
            [&]
            {
                std::shared_ptr<PlimRawPresetData> data;
                readError = device->readPatch (address, data);
                readDone.store (true);
            });
        ASSERT_TRUE (kz::test::waitUntil ([this] { return countSent (zxn ({ 0x46, 0, 0, 1, 0, 0, 0 })) == 1; }, 2000));

        std::atomic<bool> release{ false }, holding{ false };
        std::thread holder (
            [&]
            {
                const juce::ScopedLock sl (device->getLock());
                holding.store (true);
                while (! release.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
            });
        while (! holding.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        pedal->setCurrentCell (6);
        actions->storeEditBuffer();
        actions->turnKnob (0, 0, 0);

        const auto start = juce::Time::getMillisecondCounter();
        while (! readDone.load() && juce::Time::getMillisecondCounter() - start < 30000)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        const bool answeredWhileLocked = readDone.load();

        release.store (true);
        holder.join();
        reader.join();
        protocol->setReplyDelay (0);
        EXPECT_TRUE (answeredWhileLocked);
        EXPECT_EQ (readError, "");

        // The copies were applied on the message thread afterwards.
        EXPECT_TRUE (kz::test::waitUntil ([&] { return device->getPatchSlot (6) != slot; }, 2000));
        EXPECT_EQ (deviceImage (6), bytes);
    }

    TEST_F (ZxnLive, TunerSwitchedOnAtThePedalOpensThePopupAndFollowsTheReadings)
    {
        open();
        actions->switchTuner (true);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->isTunerOn(); }, 2000));
        auto* popup = launcher->last();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getKind(), ZxNPopup::Kind::tuner);
        settle();
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x0B })), 0) << "opened by the pedal: nothing sent";
        EXPECT_EQ (manager->events.size(), 0u) << "tuner events are not the manager's";

        actions->tunerReading (5, 9);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->note == 5 && popup->meter == 9; }, 2000));
        EXPECT_EQ (device->getTunerNote(), 5);
        EXPECT_EQ (device->getTunerMeter(), 9);

        // Switched off at the pedal: the popup closes without switching the tuner off again.
        pedal->getTraffic().clear();
        actions->switchTuner (false);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->dismissed; }, 2000));
        settle();
        EXPECT_FALSE (device->isTunerOn());
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x0C })), 0);

        // Reopening within 500 ms of the closing is refused.
        const auto opened = launcher->popups.size();
        device->toggleTuner (nullptr);
        EXPECT_EQ (launcher->popups.size(), opened);
        clock->advance (500);
        device->toggleTuner (nullptr);
        EXPECT_EQ (launcher->popups.size(), opened + 1);
        EXPECT_TRUE (device->isTunerOn());
        // Switching the pedal's tuner is sent without waiting for its answer.
        EXPECT_TRUE (kz::test::waitUntil ([this] { return pedal->isTunerOn(); }, 2000));
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x0B })), 1);

        device->toggleTuner (nullptr);
        EXPECT_FALSE (device->isTunerOn());
        EXPECT_TRUE (kz::test::waitUntil ([this] { return ! pedal->isTunerOn(); }, 2000));
        EXPECT_EQ (countSent (zxn ({ 0x64, 0x0C })), 1);
    }

    TEST_F (ZxnLive, PatchSelectedOnThePedalClosesTheOpenPopupAndTempoReachesIt)
    {
        open();
        device->toggleTapTempo (nullptr);
        auto* popup = launcher->last();
        ASSERT_NE (popup, nullptr);
        EXPECT_TRUE (device->isTapTempoOn());

        actions->changeTempo (140);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->tempo == 140; }, 2000));

        actions->pressFootswitch (2);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->dismissed; }, 2000));
        EXPECT_FALSE (device->isTapTempoOn());
        EXPECT_EQ (device->getOpenPopup(), nullptr);
    }

    /** A G3n patch image whose first effect is the rhythm, switched on. */
    std::vector<uint8_t> rhythmFirstPatch()
    {
        auto image = ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
        image.units[0].id = ZxNDevice::rhythmEffectId;
        image.units[0].on = 1;
        image.rhythmPosition = 1;
        image.unitFlags = 1;
        return image.encode (736);
    }

    TEST_F (ZxnLive, RhythmEchoIsSwallowedAndALoneRhythmSwitchTogglesThePopup)
    {
        open();

        // Put the rhythm effect first in the current patch.
        const auto bytes = rhythmFirstPatch();
        device->setCellData (0, std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size()));
        auto rhythm = currentPatch()->getUnits()[0];
        ASSERT_EQ (rhythm->getId(), ZxNDevice::rhythmEffectId);
        ASSERT_GE (rhythm->getNumParams(), 1);

        // A pattern change and the on/off the pedal sends with it: no popup.
        actions->send (parameterMessage (0, 2, 4));
        actions->send (parameterMessage (0, 0, 1));
        settle (200);
        EXPECT_TRUE (launcher->popups.empty());
        EXPECT_EQ (rhythm->getParamValue (0), 4);

        // A lone rhythm switch opens it (not by the user), the next closes it.
        actions->send (parameterMessage (0, 0, 1));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->isRhythmOn(); }, 2000));
        auto* popup = launcher->last();
        EXPECT_EQ (popup->getKind(), ZxNPopup::Kind::rhythm);
        EXPECT_FALSE (launcher->openedByUser);
        EXPECT_EQ (launcher->rhythmPosition, 0);

        actions->send (parameterMessage (0, 0, 0));
        ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->dismissed; }, 2000));
        EXPECT_FALSE (popup->sendOnClose);
        EXPECT_FALSE (device->isRhythmOn());
    }

    TEST_F (ZxnLive, ARhythmSwitchOfAPatchThePedalLeftAtOnceOpensNoPopup)
    {
        open();

        // Patches 0 and 1 both start with the rhythm.
        const auto bytes = rhythmFirstPatch();
        for (int cell : { 0, 1 })
        {
            device->setCellData (cell, std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size()));
            pedal->setCellImage (cell, juce::MemoryBlock (bytes.data(), bytes.size()));
        }

        // The player presses the rhythm switch on patch 0 and at once steps to patch 1: both messages reach
        // the program before it has taken either.
        actions->send (parameterMessage (0, 0, 1));
        actions->pressFootswitch (1);
        ASSERT_TRUE (ports->waitUntilDelivered());
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 1; }, 2000));
        settle (200);

        EXPECT_TRUE (launcher->popups.empty());
        EXPECT_FALSE (device->isRhythmOn());
    }
} // namespace
} // namespace zxn_live_test
