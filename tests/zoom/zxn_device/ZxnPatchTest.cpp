#include "ZxnDeviceFixture.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "zoom/zxn/ZxNPatchData.h"

using namespace zxn_device_test;

namespace
{
class ZxnPatches : public ZxnFixture
{
protected:
    Bytes heldImage (int cell)
    {
        const juce::ScopedLock sl (device->getLock());
        return bytesOf (device->getCellData (cell));
    }

    /** Waits (without the message loop) until the pedal has been asked for cell 37 (group 0, bank 12,
        patch 1). */
    bool readOf37Sent()
    {
        const auto isRead37 = [] (const juce::MidiMessage& m) {
            return bytesOf (m) == zxn ({ 0x46, 0x00, 0x00, 0x0C, 0x00, 0x01, 0x00 });
        };
        for (int i = 0; i < 1000; ++i)
        {
            if (pedal->getTraffic().count (TrafficLog::Direction::toPedal, isRead37) > 0)
            {
                // The pedal logs a message under its lock and holds the lock until it has acted on it:
                // taking the lock once waits until the read's reply is held back on the pedal's clock.
                juce::ignoreUnused (pedal->getNumReceived());
                return true;
            }
            juce::Thread::sleep (10);
        }
        return false;
    }

    int editBufferLoads()
    {
        settle (30);
        const auto all = sent();
        return (int)std::count_if (all.begin(), all.end(),
                                   [] (const Bytes& b) { return b.size() > 5 && b[4] == 0x28; });
    }
};

TEST_F (ZxnPatches, A736BytePatchTravelsIn861BytesAddressedByGroupBankAndPatch)
{
    connectWithInfo();

    ZxNDevice::PatchAddress address;
    ASSERT_TRUE (device->getPatchAddress (100, address));
    EXPECT_EQ (address.bankGroup, 0);
    EXPECT_EQ (address.bank, 33);
    EXPECT_EQ (address.patch, 1);
    EXPECT_EQ (device->getCellAt (address), 100);

    const Bytes image (736, 0x81);
    const auto message = bytesOf (device->makePatchMessage (address, PlimRawPresetData (image.data(), 736)));
    ASSERT_EQ (message.size(), 861u);
    EXPECT_EQ (Bytes (message.begin() + 4, message.begin() + 13),
               (Bytes{ 0x45, 0x00, 0x00, 0x21, 0x00, 0x01, 0x00, 0x60, 0x05 }));
    EXPECT_EQ (ZxnWire::unpack (Bytes (message.begin() + 13, message.end() - 6)), image);
    EXPECT_EQ (ZxnWire::fromGroups (&message[message.size() - 6], 5), ZxnWire::crc (image));

    std::shared_ptr<PlimRawPresetData> data;
    ASSERT_EQ (device->readPatch (address, data), "");
    EXPECT_EQ (sent().back(), zxn ({ 0x46, 0x00, 0x00, 0x21, 0x00, 0x01, 0x00 }));
    EXPECT_EQ (bytesOf (data), bytesOf (pedal->getCellImage (100)));
}

TEST_F (ZxnPatches, BadPatchRepliesFailTheRead)
{
    connectWithInfo();
    std::shared_ptr<PlimRawPresetData> data;

    protocol->setCorruptCrc (true);
    EXPECT_EQ (device->readPatch ({ 0, 1, 2 }, data), "Invalid the Patch Data");
    protocol->setCorruptCrc (false);

    // A refusal, and a patch message too short to hold its address, size and CRC.
    protocol->replaceReplies (0x46, zxn ({ 0x00, 0x0A }));
    EXPECT_EQ (device->readPatch ({ 0, 1, 2 }, data), "Invalid Get Patch Data response");
    protocol->replaceReplies (0x46, zxn ({ 0x45, 0x00, 0x00, 0x01 }));
    EXPECT_EQ (device->readPatch ({ 0, 1, 2 }, data), "Invalid Get Patch Data response");
    EXPECT_EQ (data, nullptr);
}

TEST_F (ZxnPatches, ParsingChecksFrameLengthAndCrcBeforeReading)
{
    connectWithInfo();
    const Bytes image{ 1, 2, 3, 0x90, 5 };
    const auto good = bytesOf (device->makePatchMessage ({ 1, 2, 0 }, PlimRawPresetData (image.data(), 5)));

    ZxNDevice::PatchAddress address;
    const auto parsed = device->parsePatchMessage (messageOf (good), address);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (bytesOf (parsed), image);
    EXPECT_EQ (address.bankGroup, 1);
    EXPECT_EQ (address.bank, 2);

    auto lastDataByte = good;
    lastDataByte[lastDataByte.size() - 7] ^= 0x01;
    auto noEnd = good;
    noEnd.at (noEnd.size() - 1) = 0x00;
    auto otherCommand = good;
    otherCommand[4] = 0x28;
    const Bytes truncated (good.begin(), good.begin() + 12);

    for (const auto& bad : { lastDataByte, noEnd, otherCommand, truncated })
        EXPECT_EQ (device->parsePatchMessage (messageOf (bad), address), nullptr)
            << TrafficLog::toHex (messageOf (bad));
}

TEST_F (ZxnPatches, CellsOutsideTheStoreAreRefused)
{
    connectWithInfo();
    const auto image = std::make_shared<PlimRawPresetData> (Bytes (736, 1).data(), 736);
    EXPECT_EQ (device->storePatchAt (-1, image), "Cell index out of range: -1");
    EXPECT_EQ (device->requestPatchAt (0), "Cell index out of range: 0") << "nothing is read before the cells exist";
    EXPECT_EQ (device->loadPatchToEditBuffer (0), "Invalid cell index");
    EXPECT_TRUE (sent().empty());
}

TEST_F (ZxnPatches, AStoredPatchReachesThePedalAndAFailedStoreIsReported)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());

    auto patch = kz::emulator::ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
    patch.name = "STORED";
    const auto image = patch.encode (736);
    device->setCurrentCell (12);
    device->setCellData (12, std::make_shared<PlimRawPresetData> (image.data(), (int)image.size()));

    device->storeCurrentCell (true);
    EXPECT_EQ (device->getLastStoreError(), "");
    EXPECT_EQ (bytesOf (pedal->getCellImage (12)), image);
    EXPECT_EQ (device->getPresetName (12), "STORED");

    // The pedal's flash refuses: nothing is stored and the store says so.
    patch.name = "REFUSED";
    const auto refused = patch.encode (736);
    device->setCellData (12, std::make_shared<PlimRawPresetData> (refused.data(), (int)refused.size()));
    protocol->setStatusCode (0x45, 3);
    device->storeCurrentCell (true);
    EXPECT_EQ (device->getLastStoreError(), "Device response error: Flash Write Error Defect");
    EXPECT_EQ (bytesOf (pedal->getCellImage (12)), image);
    EXPECT_EQ (device->storePatchAt (12, device->getCellData (12)), "Device response error: Flash Write Error Defect");
}

/** The emulated pedal fails one patch write, leaving it unanswered (true) or refusing it, and then serves again. */
class ZxnOneFailedStore : public ZxnPatches, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ZxnOneFailedStore, KeepsNothingOfThatStoreAndCountsIt)
{
    const bool silent = GetParam();
    makePedal();
    ASSERT_TRUE (openAndLoad());

    auto patch = kz::emulator::ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
    patch.name = "FAILED";
    const auto failed = patch.encode (736);
    patch.name = "SERVED";
    const auto served = patch.encode (736);
    const auto before = bytesOf (pedal->getCellImage (12));
    device->setCurrentCell (12);

    protocol->failNextStore (silent);
    EXPECT_EQ (device->storePatchAt (12, std::make_shared<PlimRawPresetData> (failed.data(), (int)failed.size())),
               silent ? "Device response timeout" : "Device response error: Flash Write Error Defect");
    EXPECT_EQ (bytesOf (pedal->getCellImage (12)), before) << "the failed store kept nothing";
    EXPECT_EQ (protocol->getFailedStores(), 1);

    // A pedal that did not answer is taken for lost by the program; one that refused takes the next store.
    if (silent)
        return;
    EXPECT_EQ (device->storePatchAt (12, std::make_shared<PlimRawPresetData> (served.data(), (int)served.size())), "");
    EXPECT_EQ (bytesOf (pedal->getCellImage (12)), served);
    EXPECT_EQ (protocol->getFailedStores(), 1);
}

TEST_P (ZxnOneFailedStore, ClosingAfterItTakesThePedalOutOfEditMode)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());
    ASSERT_TRUE (pedal->isEditMode());
    device->setCurrentCell (12);

    protocol->failNextStore (GetParam());
    ASSERT_NE (device->storePatchAt (12, device->getCellData (12)), "");

    // The program quits (or gives the pedal up) right after: the pedal that missed one reply is still there.
    pedal->getTraffic().clear();
    device->close();
    settle();
    EXPECT_FALSE (pedal->isEditMode()) << "the pedal was left in edit mode";
    EXPECT_FALSE (device->isEditMode());
    const auto commands = sentCommands();
    EXPECT_EQ (std::count (commands.begin(), commands.end(), 0x51), 1);
}

INSTANTIATE_TEST_SUITE_P (RefusedOrUnanswered, ZxnOneFailedStore, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return info.param ? std::string ("unanswered") : std::string ("refused"); });

TEST_F (ZxnPatches, EditBufferLoadsCarryTheCellAndReportARefusal)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());

    ASSERT_EQ (device->loadPatchToEditBuffer (7), "");
    EXPECT_EQ (protocol->getEditBuffer(), heldImage (7));

    protocol->setStatusCode (0x28, 7);
    EXPECT_EQ (device->loadPatchToEditBuffer (7), "Unable to load a Patch Data to the device memory");
}

TEST_P (ZxnOneFailedStore, AFailedLoadLeavesTheEditBufferAndTheCellsAsTheyWere)
{
    const bool silent = GetParam();
    makePedal();
    ASSERT_TRUE (openAndLoad());
    ASSERT_EQ (device->loadPatchToEditBuffer (7), "");
    const auto buffer = bytesOf (pedal->getEditBuffer());
    const auto cells = std::vector<Bytes>{ bytesOf (pedal->getCellImage (3)), bytesOf (pedal->getCellImage (7)) };

    protocol->failNextLoad (silent);
    EXPECT_EQ (device->loadPatchToEditBuffer (3),
               silent ? "Device response timeout" : "Unable to load a Patch Data to the device memory");
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), buffer) << "the failed load reached the edit buffer";
    EXPECT_EQ ((std::vector<Bytes>{ bytesOf (pedal->getCellImage (3)), bytesOf (pedal->getCellImage (7)) }), cells);
    EXPECT_EQ (protocol->getFailedLoads(), 1);
    EXPECT_EQ (protocol->getFailedStores(), 0);
    if (silent)
        return;

    // One refusal only: the next load is served.
    EXPECT_EQ (device->loadPatchToEditBuffer (3), "");
    EXPECT_EQ (protocol->getEditBuffer(), heldImage (3));
    EXPECT_EQ (protocol->getFailedLoads(), 1);
}

TEST_F (ZxnPatches, TenEditsFiftyMsApartSendOneLoad)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());
    device->activate();
    device->getLoadDamper().stop();
    clock->setAutoAdvance (false);
    settle();
    pedal->getTraffic().clear();

    // The damper's ticks are run by hand on the virtual clock, every 50 ms.
    auto& damper = device->getLoadDamper();
    for (int edit = 0; edit < 10; ++edit)
    {
        device->setPresetName (device->getCurrentCell(), "EDIT" + juce::String (edit));
        device->loadPresetToEditBuffer (false, nullptr);
        clock->advance (50);
        damper.timerCallback();
    }
    EXPECT_EQ (editBufferLoads(), 0);

    int ticks = 0;
    clock->setAutoAdvance (true);
    while (damper.getPendingCell() >= 0 && ticks < 10)
    {
        clock->advance (50);
        damper.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (editBufferLoads(), 1);
    EXPECT_EQ (ticks, 3) << "sent at the first tick 200 ms after the last edit";

    // The load carried the last state.
    kz::emulator::ZxnPatchImage loaded;
    ASSERT_TRUE (loaded.decode (protocol->getEditBuffer()));
    EXPECT_EQ (loaded.name, "EDIT9");

    for (int i = 0; i < 5; ++i)
    {
        clock->advance (50);
        damper.timerCallback();
    }
    EXPECT_EQ (editBufferLoads(), 1);
}

// A patch file imported into the current patch goes to the program's copy at once and waits in the damper for the
// quiet time. A dump of the pedal's edit buffer that comes meanwhile (the pedal's answer to the selection of the
// patch) shows the patch the import is about to replace: the copy keeps the import, and the load carries it.
TEST_F (ZxnPatches, AnEditBufferDumpWhileAnImportWaitsKeepsTheImport)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());
    auto& damper = device->getLoadDamper();
    device->activate();
    clock->setAutoAdvance (false);
    settle();

    const int cell = device->getCurrentCell();
    const auto stored = heldImage (cell);
    const auto imported = heldImage (cell + 1);
    ASSERT_NE (imported, stored);

    device->loadPresetToEditBuffer (false, std::make_shared<PlimRawPresetData> (imported.data(), (int)imported.size()));
    ASSERT_EQ (damper.getPendingCell(), cell);

    device->requestCurrentCellData (true);
    settle (200);
    EXPECT_EQ (heldImage (cell), imported) << "the dump of the patch being replaced is not taken";

    clock->advance (300);
    damper.timerCallback();
    EXPECT_EQ (editBufferLoads(), 1);
    EXPECT_EQ (protocol->getEditBuffer(), imported);
    EXPECT_EQ (heldImage (cell), imported);
    EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), stored) << "an import waits in the edit buffer until applied";
}

TEST_F (ZxnPatches, TheDamperTicksOnlyWhileALoadIsPending)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());
    auto& damper = device->getLoadDamper();
    device->activate();
    clock->setAutoAdvance (false);
    settle();
    pedal->getTraffic().clear();
    EXPECT_FALSE (damper.isTimerRunning()) << "started with nothing pending, it does not tick";

    device->setPresetName (device->getCurrentCell(), "EDITED");
    device->loadPresetToEditBuffer (false, nullptr);
    EXPECT_TRUE (damper.isTimerRunning()) << "an edit wakes it";
    clock->advance (100);
    damper.timerCallback();
    EXPECT_TRUE (damper.isTimerRunning()) << "it ticks on through the quiet time";
    EXPECT_EQ (editBufferLoads(), 0);

    clock->advance (100);
    damper.timerCallback();
    EXPECT_EQ (editBufferLoads(), 1);
    EXPECT_FALSE (damper.isTimerRunning()) << "the load sent, it sleeps again";

    // A tick with nothing to send puts it to sleep as well, and a cell the pedal does not have is dropped.
    device->loadPresetToEditBuffer (false, nullptr);
    damper.request (device->getNumCells(), false);
    clock->advance (300);
    damper.timerCallback();
    EXPECT_FALSE (damper.isTimerRunning());
    EXPECT_EQ (damper.getPendingCell(), -1);
    EXPECT_EQ (editBufferLoads(), 1);

    // Stopped (the device closes or is lost), it takes no more requests.
    damper.stop();
    device->loadPresetToEditBuffer (false, nullptr);
    EXPECT_FALSE (damper.isTimerRunning());
}

TEST_F (ZxnPatches, NoCurrentCellLoadsNothing)
{
    makePedal();
    ASSERT_TRUE (openAndLoad());
    device->setCurrentCell (-1);
    device->loadPresetToEditBuffer (true, nullptr);
    device->loadPresetToEditBuffer (false, nullptr);
    EXPECT_EQ (device->getLoadDamper().getPendingCell(), -1);
    EXPECT_EQ (editBufferLoads(), 0);
}

TEST_F (ZxnPatches, LoadingWaitsForASlowCellAsLongAsTheRequestTimeOut)
{
    makePedal();
    protocol->setReadDelay (37, 4900);
    clock->setAutoAdvance (false);

    // The read runs on the message thread and blocks it, so another thread moves the clock: 3000 ms, far
    // longer than any per-cell wait but the request's own, then on to 4950 ms.
    std::atomic<bool> stillLoadingAt3000{ false };
    runAside (
        [this, &stillLoadingAt3000]
        {
            if (! readOf37Sent())
                return;
            clock->advance (3000);
            juce::Thread::sleep (100);
            stillLoadingAt3000.store (device->isLoadingCells());
            clock->advance (1950);
        });

    ASSERT_EQ (device->open (outputIndex(), inputIndex(), false), "");
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 10000));
    ASSERT_TRUE (finishAside());
    EXPECT_TRUE (stillLoadingAt3000.load());
    EXPECT_EQ (manager->opened.back().error, "");
    EXPECT_EQ (heldImage (37), bytesOf (pedal->getCellImage (37)));
    EXPECT_EQ (heldImage (149), bytesOf (pedal->getCellImage (149)));
}

TEST_F (ZxnPatches, ASilentCellFailsTheLoadWithTheReadError)
{
    makePedal();
    protocol->setReadDelay (37, 6000);
    clock->setAutoAdvance (false);
    runAside (
        [this]
        {
            if (readOf37Sent())
                clock->advance (5100);
        });

    ASSERT_EQ (device->open (outputIndex(), inputIndex(), false), "");
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 10000));
    ASSERT_TRUE (finishAside());
    EXPECT_EQ (manager->opened.back().error, "Unable to read \"Test Pedal\" presets");
    EXPECT_FALSE (device->isConnected());
    EXPECT_GT (device->getFailures(), 0);
}
} // namespace
