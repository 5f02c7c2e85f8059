// Opening a pedal that is slow to answer: every answer of the pedal comes that much later, from its identity on.
// The pedal is on a patch of its second bank with an edit in its edit buffer that it has not stored. Once opened,
// the program is on that patch and shows the edit, holds every other patch as the pedal's memory does, has left
// the pedal where it was with its edit, took none of the pedal's answers for a footswitch, and keeps the pedal.
// The same pedal, without the edit, then takes the ordinary work after its opening at its own pace.

#include "ZxnLiveFixture.h"

#include "cmn/app/MessageBoxes.h"
#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "support/TestApplication.h"
#include "zoom/classic/ZoomB1on.h"

#include <tuple>

namespace zxn_live_test
{
namespace
{
    enum class Model
    {
        g3n,
        b1on
    };

    using SlowCase = std::tuple<Model, int>;

    std::string caseName (const ::testing::TestParamInfo<SlowCase>& info)
    {
        return std::string (std::get<0> (info.param) == Model::g3n ? "G3n" : "B1on") + "AnsweringAfter" +
               std::to_string (std::get<1> (info.param)) + "Ms";
    }

    // Few cells, so that a load at two seconds an answer takes seconds, not minutes; the patch the pedal is on is
    // the first of its second bank on a G3n (three patches a bank).
    constexpr int numCells = 4;
    constexpr int pedalsPatch = 3;

    /** A B1on with fewer cells than the real one. */
    class SmallB1on : public zoom::ZoomB1on
    {
    public:
        using zoom::ZoomB1on::ZoomB1on;
        int getNumCells() const override { return numCells; }
    };

    /** A pedal of a model answering everything the given time late, and the device opened on it. */
    class SlowPedal : public ::testing::Test
    {
    protected:
        SlowPedal (Model m, int ms)
            : pedalModel (m),
              latencyMs (ms)
        {
        }

        void SetUp() override { ProgressRunner::set (runner); }

        void TearDown() override
        {
            if (device != nullptr)
                device->close();
            kz::test::pump (50);
            device.reset();
            ProgressRunner::set (nullptr);
        }

        bool isZxn() const { return pedalModel == Model::g3n; }
        int latency() const { return latencyMs; }

        /** The pedal, on its patch (with an edit it has not stored unless withoutEdit), not yet slow. */
        void makePedal (bool withoutEdit = false)
        {
            if (isZxn())
            {
                auto model = kz::emulator::ZxnModel::byId ("zg3n");
                model.numPatches = numCells;
                pedal = kz::emulator::makeZxnLivePedal (*ports, model, shippedCatalogue(), clock, &actions, &protocol);
                pedal->setCurrentCell (pedalsPatch);
                if (withoutEdit)
                    return;
                ZxnPatchImage image;
                ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
                actions->turnKnob (0, 2, image.units[0].params[0] + 1);
            }
            else
            {
                auto setup = kz::emu::PedalSetup::forModel (PlimModel::B1on);
                setup.numCells = numCells;
                kz::emu::ClassicProtocol::Options options;
                options.factoryCatalogue =
                    kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, juce::File (KZ_SHIPPED_CATALOGUES));
                pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup, clock);
                auto owned = std::make_unique<kz::emu::ClassicProtocol> (options);
                classicProtocol = owned.get();
                pedal->addProtocol (std::move (owned));
                pedal->setCurrentCell (pedalsPatch);
                if (withoutEdit)
                    return;
                ASSERT_TRUE (classicProtocol->turnKnob (*pedal, 30));
            }

            // The knob's notice went nowhere: no port was open.
            ASSERT_TRUE (ports->waitUntilDelivered());
            ASSERT_NE (bytesOf (pedal->getEditBuffer()), bytesOf (pedal->getCellImage (pedalsPatch)));
        }

        /** Opens the device as the program does: opened, every cell loaded, and activated as the current
            device. */
        void openDevice()
        {
            if (isZxn())
                device = createZxNModel (manager.get(), kz::emulator::ZxnModel::byId ("zg3n").subType, "Test Pedal");
            else
                device = std::make_shared<SmallB1on> (manager.get(), "Test Pedal");
            device->setPortSystem (ports);
            device->setClock (clock);
            manager->makeCurrent (device);

            const auto in = ports->getInputNames().indexOf (pedal->getSetup().portName);
            const auto out = ports->getOutputNames().indexOf (pedal->getSetup().portName);
            ASSERT_EQ (device->open (out, in, false), "");
            ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 180000));
            ASSERT_EQ (manager->opened.back().error, "");
            device->activate();
        }

        Bytes copyOf (int cell)
        {
            const juce::ScopedLock sl (device->getLock());
            return bytesOf (device->getCellData (cell));
        }

        std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
        // The pedal's slowness is real time: so is the device's.
        std::shared_ptr<DeviceClock> clock = DeviceClock::getSystemClock();
        std::shared_ptr<HeadlessProgressRunner> runner = std::make_shared<HeadlessProgressRunner>();
        std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
        std::unique_ptr<kz::emu::PedalEmulator> pedal;
        ZxnPedalActions* actions = nullptr;
        ZxnProtocol* protocol = nullptr;
        std::shared_ptr<PlimHrdwDevice> device;
        kz::emu::ClassicProtocol* classicProtocol = nullptr;
        Model pedalModel;
        int latencyMs;
    };

    class SlowPedalOpening : public SlowPedal, public ::testing::WithParamInterface<SlowCase>
    {
    protected:
        SlowPedalOpening()
            : SlowPedal (std::get<0> (GetParam()), std::get<1> (GetParam()))
        {
        }
    };

    TEST_P (SlowPedalOpening, OpensOnThePedalsPatchWithItsEditAndEveryPatchAsStored)
    {
        ASSERT_NO_FATAL_FAILURE (makePedal());
        const auto editBuffer = bytesOf (pedal->getEditBuffer());
        std::vector<Bytes> memory;
        for (int cell = 0; cell < numCells; ++cell)
            memory.push_back (bytesOf (pedal->getCellImage (cell)));

        pedal->setLatency (latency());
        ASSERT_NO_FATAL_FAILURE (openDevice());
        // What the opening itself posted (the cell it found) is told before the test looks.
        kz::test::pump (100);

        EXPECT_EQ (device->getCurrentCell(), pedalsPatch) << "the program is not on the pedal's patch once opened";
        const auto eventsAtOpen = manager->events.size();

        // A classic pedal's edit buffer comes with the first poll, once the device timer runs.
        const auto answerTime = 3 * latency() + 1000;
        EXPECT_TRUE (kz::test::waitUntil ([&] { return copyOf (pedalsPatch) == editBuffer; }, answerTime))
            << "the program does not show the edit the pedal holds";

        // The pedal's answers still on their way, and the device timer's polls or probes, have had their time.
        kz::test::pump (2 * latency() + 1500);

        EXPECT_TRUE (device->isConnected()) << "the slow pedal was taken for lost";
        EXPECT_EQ (device->getCurrentCell(), pedalsPatch);
        EXPECT_EQ (pedal->getCurrentCell(), pedalsPatch) << "the program took the pedal off its patch";
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), editBuffer) << "the pedal lost its edit";
        EXPECT_EQ (copyOf (pedalsPatch), editBuffer);
        for (int cell = 0; cell < numCells; ++cell)
        {
            EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), memory[(size_t)cell]) << "the pedal's cell " << cell;
            if (cell != pedalsPatch)
            {
                EXPECT_EQ (copyOf (cell), memory[(size_t)cell]) << "the program's copy of cell " << cell;
            }
        }

        // None of the pedal's answers was taken for its footswitch: the program followed no choice of a patch
        // and saw no reload of the patch it is on.
        EXPECT_EQ (device->getReselectionCount(), 0);
        EXPECT_EQ (device->getPatchReloadCount(), 0);
        const std::vector<int> since (manager->events.begin() + (long)eventsAtOpen, manager->events.end());
        EXPECT_EQ (std::count (since.begin(), since.end(), (int)PlimDevice::currentCellChanged), 0)
            << "the program followed a patch change it took from the pedal's answers";
        EXPECT_EQ (std::count (since.begin(), since.end(), (int)PlimDevice::deviceLost), 0);
    }

    class LateAnswerToWhereThePedalIs : public ZxnLiveFixture
    {
    protected:
        /** The pedal misses the question of where it is; half a second after the question gave up, the player
            steps on to patch 5. */
        void missTheQuestionThenStepOn()
        {
            pedal->ignoreNextCommand (0x33);
            EXPECT_EQ (device->askCurrentCell(), -1);
            ASSERT_EQ (pedal->getIgnoredCommands(), 1) << "the pedal did not miss the question: the test shows nothing";

            clock->advance (500);
            settle();
            actions->pressFootswitch (5);
            settle (200);
            EXPECT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 5; }, 3000))
                << "the program did not follow the footswitch";
            EXPECT_EQ (pedal->getCurrentCell(), 5);
        }
    };

    // The question of where the pedal is gives up on a pedal slower than the question allows for (prompt at its
    // opening, slow since). Its answer, a bank select and program change like a footswitch's, still answers the
    // question when it comes: it is not taken for the player choosing the patch the pedal is on again (which would
    // tell that the pedal dropped its edit buffer), nor for a move. A later question is answered as usual.
    TEST_F (LateAnswerToWhereThePedalIs, IsNeverTakenForTheFootswitch)
    {
        open();
        const auto reselections = device->getReselectionCount();
        const auto reloads = device->getPatchReloadCount();
        pedal->setLatency (3000);

        EXPECT_EQ (device->askCurrentCell(), -1) << "the answer came in time: the test shows nothing";
        ASSERT_TRUE (ports->waitUntilDelivered (10000));
        settle (200);

        EXPECT_EQ (device->getReselectionCount(), reselections) << "the late answer was taken for the footswitch";
        EXPECT_EQ (device->getPatchReloadCount(), reloads);
        EXPECT_EQ (device->getCurrentCell(), 0);
        EXPECT_TRUE (manager->events.empty());

        pedal->setLatency (0);
        EXPECT_EQ (device->askCurrentCell(), 0);
        settle();
        EXPECT_EQ (device->getReselectionCount(), reselections);
    }

    // The pedal misses the question of where it is (the message never reaches it): the question gives up and no
    // answer comes. The player then steps on to another patch: its program change is the player's choice, and the
    // program follows the pedal there. Failed when the question stayed open for its whole late-answer window: the
    // press was taken for the late answer, the program stayed on the patch the pedal left, and an edit made in the
    // program then went to the edit buffer of the patch the pedal is on. The pedal's reply to a request sent after
    // the question gave up now tells that the answer will not come.
    TEST_F (LateAnswerToWhereThePedalIs, AQuestionThePedalMissedLeavesTheFootswitchFollowed)
    {
        open();
        missTheQuestionThenStepOn();
    }

    // The same long after the pedal missed a check of the link: that request's reply, which never comes, is not
    // waited for before the question is known missed.
    TEST_F (LateAnswerToWhereThePedalIs, AQuestionMissedLongAfterAMissedLinkCheckLeavesTheFootswitchFollowed)
    {
        open();
        pedal->setMuteAfter (0, 1);
        device->sendIdentityRequest (true);
        settle();
        clock->advance (PlimHrdwDevice::slowAnswerCapMs);
        missTheQuestionThenStepOn();
    }

    enum class Operation
    {
        editLoad,
        store,
        footswitch,
        exchange
    };

    using AfterCase = std::tuple<Model, int, Operation>;

    std::string afterCaseName (const ::testing::TestParamInfo<AfterCase>& info)
    {
        static const char* const names[] = { "EditLoaded", "Stored", "FootswitchFollowed", "RowsExchanged" };
        const ::testing::TestParamInfo<SlowCase> slow ({ std::get<0> (info.param), std::get<1> (info.param) },
                                                       info.index);
        return caseName (slow) + "_" + names[(int)std::get<2> (info.param)];
    }

    /** Keeps the texts of the message boxes the program shows. */
    struct ShownBoxes : cmn::MessageBoxPresenter
    {
        void present (const cmn::MessageBoxRequest& r) override { texts.add (r.text); }
        juce::StringArray texts;
    };

    /** A slow pedal put to work once opened, with the program's message boxes kept. */
    class SlowPedalAtWork : public SlowPedal
    {
    protected:
        using SlowPedal::SlowPedal;

        void SetUp() override
        {
            SlowPedal::SetUp();
            application = std::make_unique<kz::test::TestApplication>();
            application->initialise();
            cmn::MessageBoxPresenter::set (boxes);
        }

        void TearDown() override
        {
            SlowPedal::TearDown();
            cmn::MessageBoxPresenter::set (nullptr);
            application.reset();
        }

        /** Long enough for a few of the pedal's round trips and the device timer's give-ups after them. */
        int patience() const { return 6 * latency() + 4000; }

        /** Renames the shown patch and loads it into the pedal's edit buffer, as an editor does; the new copy. */
        Bytes editShownPatch (int shown)
        {
            device->setPresetName (shown, "Slow edit");
            device->loadPresetToEditBuffer (false, nullptr);
            return copyOf (shown);
        }

        /** Opens the device on the pedal, which is slow from its identity on; the cell the program shows (-1 after a
            failure). */
        int openSlowPedal()
        {
            makePedal (true);
            if (HasFatalFailure())
                return -1;
            pedal->setLatency (latency());
            openDevice();
            if (HasFatalFailure())
                return -1;
            // The first polls and probes of the opened device have had their answers.
            kz::test::pump (2 * latency() + 500);
            // The emulated G3n holds no effect list file, which the opening tells of: only what follows counts.
            boxes->texts.clear();
            // A G3n with nothing unsaved is taken to the patch last used in the program.
            return device->getCurrentCell();
        }

        kz::test::ScopedConfigHome configHome;
        std::unique_ptr<kz::test::TestApplication> application;
        std::shared_ptr<ShownBoxes> boxes = std::make_shared<ShownBoxes>();
    };

    // The ordinary work on a pedal that is as slow after its opening as it was while it opened: an edit loaded into
    // its edit buffer, the shown patch saved, a patch chosen on the pedal followed, two rows exchanged. Each is done
    // as on a prompt pedal, only later: nothing is given up on, read back over the edit or told as a failure.
    class SlowPedalAfterOpening : public SlowPedalAtWork, public ::testing::WithParamInterface<AfterCase>
    {
    protected:
        SlowPedalAfterOpening()
            : SlowPedalAtWork (std::get<0> (GetParam()), std::get<1> (GetParam()))
        {
        }
    };

    TEST_P (SlowPedalAfterOpening, GoesAsOnAPromptPedal)
    {
        int shown = -1;
        ASSERT_NO_FATAL_FAILURE (shown = openSlowPedal());
        ASSERT_TRUE (juce::isPositiveAndBelow (shown, numCells));
        ASSERT_EQ (pedal->getCurrentCell(), shown);
        const int other = shown == 1 ? 2 : 1;

        // What the pedal's memory and the program's copies hold once the operation is done.
        std::vector<Bytes> memory, copies;
        for (int cell = 0; cell < numCells; ++cell)
        {
            memory.push_back (bytesOf (pedal->getCellImage (cell)));
            ASSERT_EQ (copyOf (cell), memory.back()) << "cell " << cell;
        }
        copies = memory;

        switch (std::get<2> (GetParam()))
        {
        case Operation::editLoad:
        {
            const auto edited = editShownPatch (shown);
            EXPECT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getEditBuffer()) == edited; }, patience()))
                << "the edit never reached the pedal";
            kz::test::pump (2 * latency() + 1500);
            EXPECT_EQ (bytesOf (pedal->getEditBuffer()), edited);
            copies[(size_t)shown] = edited;
            // A classic pedal keeps what its edit buffer takes in the patch it is on.
            if (! isZxn())
                memory[(size_t)shown] = edited;
            break;
        }
        case Operation::store:
        {
            const auto edited = editShownPatch (shown);
            device->storeCurrentCell (true);
            EXPECT_EQ (device->getLastStoreError(), "");
            EXPECT_TRUE (
                kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (shown)) == edited; }, patience()))
                << "the patch was not saved in the pedal";
            kz::test::pump (2 * latency() + 1500);
            memory[(size_t)shown] = copies[(size_t)shown] = edited;
            break;
        }
        case Operation::footswitch:
        {
            // A classic pedal says where it went only when polled.
            if (isZxn())
                actions->pressFootswitch (other);
            else
                pedal->setCurrentCell (other);
            EXPECT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == other; }, patience()))
                << "the program did not follow the pedal";
            kz::test::pump (2 * latency() + 1500);
            EXPECT_EQ (device->getCurrentCell(), other);
            EXPECT_EQ (pedal->getCurrentCell(), other) << "the program took the pedal off the patch chosen";
            break;
        }
        case Operation::exchange:
        {
            device->swapCurrentCellWith (other);
            EXPECT_EQ (device->getLastStoreError(), "");
            std::swap (memory[(size_t)other], memory[(size_t)shown]);
            copies = memory;
            EXPECT_TRUE (kz::test::waitUntil (
                [&]
                {
                    return bytesOf (pedal->getCellImage (other)) == memory[(size_t)other] &&
                           bytesOf (pedal->getCellImage (shown)) == memory[(size_t)shown];
                },
                patience()))
                << "the pedal does not hold the rows exchanged";
            kz::test::pump (2 * latency() + 1500);
            break;
        }
        }

        EXPECT_TRUE (device->isConnected()) << "the slow pedal was taken for lost";
        EXPECT_TRUE (boxes->texts.isEmpty()) << boxes->texts.joinIntoString ("\n");
        for (int cell = 0; cell < numCells; ++cell)
        {
            EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), memory[(size_t)cell]) << "the pedal's cell " << cell;
            EXPECT_EQ (copyOf (cell), copies[(size_t)cell]) << "the program's copy of cell " << cell;
        }
        EXPECT_EQ (copyOf (device->getCurrentCell()), bytesOf (pedal->getEditBuffer()))
            << "the program does not show the patch the pedal plays";
    }

    // The longer wait for a slow pedal's acknowledgement still ends: a load the B1on never takes, nor acknowledges,
    // is told as not kept, and the program shows the patch as the pedal holds it.
    class SlowB1onLoadNeverAcknowledged : public SlowPedalAtWork
    {
    protected:
        SlowB1onLoadNeverAcknowledged()
            : SlowPedalAtWork (Model::b1on, 1200)
        {
        }
    };

    TEST_F (SlowB1onLoadNeverAcknowledged, IsToldAndReadBack)
    {
        int shown = -1;
        ASSERT_NO_FATAL_FAILURE (shown = openSlowPedal());
        ASSERT_EQ (shown, pedalsPatch);
        const auto stored = bytesOf (pedal->getCellImage (shown));

        classicProtocol->failNextStore();
        ASSERT_NE (editShownPatch (shown), stored);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return ! boxes->texts.isEmpty(); }, patience()))
            << "the load the pedal never acknowledged was not told";
        EXPECT_EQ (classicProtocol->getFailedStores(), 1);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return copyOf (shown) == stored; }, patience()))
            << "the program still shows the load the pedal did not keep";

        kz::test::pump (2 * latency() + 1500);
        ASSERT_EQ (boxes->texts.size(), 1) << boxes->texts.joinIntoString ("\n");
        EXPECT_TRUE (boxes->texts[0].contains (device->getCellLabel (shown))) << boxes->texts[0];
        EXPECT_EQ (bytesOf (pedal->getCellImage (shown)), stored);
        EXPECT_EQ (copyOf (shown), stored);
        EXPECT_TRUE (device->isConnected());
    }

    INSTANTIATE_TEST_SUITE_P (Latency, SlowPedalAfterOpening,
                              ::testing::Combine (::testing::Values (Model::g3n, Model::b1on),
                                                  ::testing::Values (0, 1200, 2000),
                                                  ::testing::Values (Operation::editLoad, Operation::store,
                                                                     Operation::footswitch, Operation::exchange)),
                              afterCaseName);

    INSTANTIATE_TEST_SUITE_P (Latency, SlowPedalOpening,
                              ::testing::Combine (::testing::Values (Model::g3n, Model::b1on),
                                                  ::testing::Values (0, 300, 1200, 2000)),
                              caseName);
} // namespace
} // namespace zxn_live_test
