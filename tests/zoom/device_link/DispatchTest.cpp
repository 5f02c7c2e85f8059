/*
 * Feeds raw MIDI bytes to an opened device and checks what they do to its cell store, its current
 * cell, the manager's events and its change messages. Most tests call processResponse directly, so
 * the store and current cell can be checked at once, while events and change messages arrive
 * through the message loop and need pumping first. The last tests go through the emulated pedal or
 * the asynchronous entry point instead, to cover threads, closing and object lifetime.
 */
#include "LinkFixture.h"

using namespace link_test;

namespace
{
// Family byte at index 3 of the SysEx messages below; the device ignores a reply that carries
// another value there.
constexpr juce::uint8 ms50g = 0x58;

/** Counts the change messages of a device. */
struct ChangeCounter : juce::ChangeListener
{
    // JUCE delivers change messages on the message thread, which also runs the tests, so a plain
    // int is enough. Sends made before a delivery can merge into one call.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class Dispatch : public LinkFixture
{
protected:
    /** An MS-50G device with five cells read; the pedal is on cell 0 and the device knows it. */
    void SetUp() override
    {
        LinkFixture::SetUp();
        makePedal (PlimModel::Ms50g, "ZOOM MS Series", 5);
        ASSERT_TRUE (openAndLoad());
        manager->makeCurrent (device);
        device->setCurrentCell (0);
        device->addChangeListener (&changes);
        // Delivers what the load and the lines above have posted, so that the reset below leaves
        // only changes caused by the test.
        kz::test::pump (20);
        changes.count = 0;
    }

    void TearDown() override
    {
        // Dereferences the device without a null check, so a test that destroys it must put
        // another in its place.
        device->removeChangeListener (&changes);
        LinkFixture::TearDown();
    }

    /** Dispatches as the message thread does after identification. */
    void dispatch (const Bytes& bytes) { device->processResponse (message (bytes), true); }

    // Copies the bytes under the device's lock; a cell holding a null pointer gives empty Bytes.
    Bytes storedImage (int cell)
    {
        const juce::ScopedLock sl (device->getLock());
        return bytesOf (device->getCellData (cell));
    }

    ChangeCounter changes;
};

TEST_F (Dispatch, AProgramChangeToAnotherCellPostsOneEventAndTheSameCellNone)
{
    dispatch ({ 0xC0, 0x00 }); // the current cell
    dispatch ({ 0xC1, 0x03 }); // channel 2
    kz::test::pump (30);
    EXPECT_TRUE (manager->events.empty());
    EXPECT_EQ (device->getCurrentCell(), 0);

    dispatch ({ 0xC0, 0x03 });
    EXPECT_EQ (device->getCurrentCell(), 3);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->events.empty(); }, 1000));
    // Gives a second event time to arrive; the exact comparison below would then fail.
    kz::test::pump (20);
    EXPECT_EQ (manager->events, (std::vector<int>{ PlimDevice::currentCellChanged }));
}

TEST_F (Dispatch, ACellReplyIsStoredInEditBufferForm)
{
    // Ten header bytes (cell 2 at index 7), four data bytes, five check bytes and F7. The stored
    // form keeps the first four bytes, puts 0x28 in place of 0x08 and goes straight on to the
    // data, so 20 bytes become 10.
    dispatch (
        { 0xF0, 0x52, 0x00, ms50g, 0x08, 0x00, 0x00, 0x02, 0x04, 0x00, 0x11, 0x12, 0x13, 0x14, 1, 2, 3, 4, 5, 0xF7 });

    EXPECT_EQ (storedImage (2), (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x12, 0x13, 0x14, 0xF7 }));
}

TEST_F (Dispatch, CellRepliesTooShortForHeaderAndCheckBytesAreDropped)
{
    const auto before = storedImage (2);
    const Bytes full{ 0xF0, 0x52, 0x00, ms50g, 0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 1, 2, 3, 4, 5, 0xF7 };

    // Sizes 8 to 15, each ending in F7 so that it is still a complete SysEx. At 8 the F7 stands
    // where the cell number belongs; at 15 just one check byte is missing.
    for (size_t size = 8; size < full.size(); ++size)
    {
        Bytes reply (full.begin(), full.begin() + (long)size - 1);
        reply.push_back (0xF7);
        SCOPED_TRACE (size);
        dispatch (reply);
        EXPECT_EQ (storedImage (2), before);
    }

    // Header, five check bytes and F7 with no data between: an image without data.
    dispatch (full);
    EXPECT_EQ (storedImage (2), (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0xF7 }));
}

TEST_F (Dispatch, ACellReplyOutsideTheStoreOrOfAnotherFamilyChangesNothing)
{
    std::vector<Bytes> before;
    for (int cell = 0; cell < 5; ++cell)
        before.push_back (storedImage (cell));

    // Cell 5 is one past the last of the five cells. The next three messages have usable forms but
    // family 0x61, so each must stop at the family check.
    dispatch ({ 0xF0, 0x52, 0x00, ms50g, 0x08, 0x00, 0x00, 0x05, 0x01, 0x00, 0x11, 1, 2, 3, 4, 5, 0xF7 });
    dispatch ({ 0xF0, 0x52, 0x00, 0x61, 0x08, 0x00, 0x00, 0x02, 0x01, 0x00, 0x11, 1, 2, 3, 4, 5, 0xF7 });
    dispatch ({ 0xF0, 0x52, 0x00, 0x61, 0x28, 0x11, 0xF7 });
    dispatch ({ 0xF0, 0x52, 0x00, 0x61, 0x31, 0x01, 0xF7 });

    for (int cell = 0; cell < 5; ++cell)
        EXPECT_EQ (storedImage (cell), before[(size_t)cell]);
    kz::test::pump (30);
    EXPECT_TRUE (manager->events.empty());
    EXPECT_EQ (changes.count, 0);
}

TEST_F (Dispatch, ChangedCurrentCellDataReplacesTheImageAndSendsAChange)
{
    const Bytes edited{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x21, 0x22, 0xF7 };
    dispatch (edited);

    EXPECT_EQ (storedImage (0), edited);
    // The edit differs from the stored image of cell 0, which is enough to send a change without a
    // preceding program change.
    EXPECT_TRUE (kz::test::waitUntil ([this] { return changes.count == 1; }, 1000));

    dispatch (edited); // the same again: nothing pending, nothing sent
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (Dispatch, UnchangedDataAfterAProgramChangeStillSendsTheChange)
{
    // Makes cell 2 current and leaves a change pending, so even data equal to the stored image
    // must announce it.
    dispatch ({ 0xC0, 0x02 });
    const auto image = storedImage (2);
    dispatch (image);

    EXPECT_EQ (storedImage (2), image);
    EXPECT_TRUE (kz::test::waitUntil ([this] { return changes.count == 1; }, 1000));
}

TEST_F (Dispatch, CurrentCellDataWithoutAUsableCurrentCellLeavesTheStoreAlone)
{
    const Bytes edited{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x21, 0x22, 0xF7 };
    std::vector<Bytes> before;
    for (int cell = 0; cell < 5; ++cell)
        before.push_back (storedImage (cell));

    // No current cell, one past the end, and far outside the store.
    for (int cell : { -1, 5, 90 })
    {
        device->setCurrentCell (cell);
        dispatch (edited);
    }

    device->setCurrentCell (1);
    // A valid current cell whose image is missing: edit data must not fill it.
    device->setCellData (1, nullptr);
    dispatch (edited);
    EXPECT_EQ (storedImage (1), Bytes());
    before[1] = {};

    for (int cell = 0; cell < 5; ++cell)
        EXPECT_EQ (storedImage (cell), before[(size_t)cell]);
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (Dispatch, AParameterChangeNoticePostsItsEvent)
{
    dispatch ({ 0xF0, 0x52, 0x00, ms50g, 0x31, 0x00, 0x01, 0x02, 0xF7 });
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->events.empty(); }, 1000));
    EXPECT_EQ (manager->events, (std::vector<int>{ PlimDevice::parameterChanged }));
}

TEST_F (Dispatch, CellStoreAnswersOneSharedEmptyPointerOutsideIt)
{
    const juce::ScopedLock sl (device->getLock());
    // Compares addresses, not values: getCellData returns a reference, and each index outside the
    // store must yield the same object.
    EXPECT_EQ (&device->getCellData (-1), &device->getCellData (5));
    EXPECT_EQ (device->getCellData (-1), nullptr);
    EXPECT_NE (device->getCellData (4), nullptr);

    // Writes outside the store are ignored and do not enlarge it.
    device->setCellData (5, std::make_shared<PlimRawPresetData>());
    device->setCellData (-1, std::make_shared<PlimRawPresetData>());
    EXPECT_EQ (device->getNumStoredCells(), 5);
}

TEST_F (Dispatch, PedalMessagesAreHandledOnTheMessageThreadOnceIdentified)
{
    pedal->pressCell (3);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 3; }, 2000));

    const auto threads = device->handlerThreads();
    ASSERT_FALSE (threads.empty());
    // The newest entry belongs to the program change just handled; this test runs on the message
    // thread, so the ids must match.
    EXPECT_EQ (threads.back(), std::this_thread::get_id());
}

TEST_F (Dispatch, MessagesAfterCloseAreIgnored)
{
    // One posted before close and delivered after it, one sent after close.
    device->handleDeviceResponseAsync (message ({ 0xC0, 0x02 }), true);
    device->close();
    pedal->pressCell (4);
    kz::test::pump (100);

    // Closing resets the current cell to -1, so a late message would show up here as 2 or 4.
    EXPECT_EQ (device->getCurrentCell(), -1);
    EXPECT_TRUE (manager->events.empty());
}

TEST_F (Dispatch, APostedMessageForADestroyedDeviceIsSkipped)
{
    std::weak_ptr<TestDevice> weak = device;
    device->handleDeviceResponseAsync (message ({ 0xC0, 0x02 }), false);
    device->close();
    device.reset();
    // The manager holds the device both as its current one and in its list of opened devices; both
    // must go before the last owner is released.
    manager->forget();
    manager->opened.clear();

    EXPECT_TRUE (weak.expired());
    kz::test::pump (50); // must not touch the freed device

    // TearDown needs a device to remove its listener from and to close.
    device = std::make_shared<TestDevice> (manager.get(), ms50g, "Test Pedal", 0);
}

TEST_F (Dispatch, ADeviceWithoutSharedOwnerDropsMessagesAfterItsIdentity)
{
    // Lives on the stack, so no shared_ptr owns it. Opening with identifyOnly still succeeds, but
    // the later program change must be dropped.
    TestDevice checkDevice (nullptr, ms50g, "Check", 0);
    checkDevice.setPortSystem (ports);
    checkDevice.setClock (clock);
    // Open waits on the virtual clock, which would stand still without this.
    clock->setAutoAdvance (true);
    ASSERT_EQ (checkDevice.open (outputIndex(), inputIndex(), true), "");
    clock->setAutoAdvance (false);

    checkDevice.handleDeviceResponseAsync (message ({ 0xC0, 0x02 }), false);
    kz::test::pump (50);
    EXPECT_EQ (checkDevice.getCurrentCell(), -1);
    checkDevice.close();
}
} // namespace
