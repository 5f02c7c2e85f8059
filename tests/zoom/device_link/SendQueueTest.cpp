#include "LinkFixture.h"

using namespace link_test;

namespace
{
constexpr juce::uint8 ms50g = 0x58;

class SendQueue : public LinkFixture
{
protected:
    /** An MS-50G device with three cells read, the pedal on cell 1 and the device knowing it. */
    void SetUp() override
    {
        LinkFixture::SetUp();
        makePedal (PlimModel::Ms50g, "ZOOM MS Series", 3);
        ASSERT_TRUE (openAndLoad());
        device->setCurrentCell (1);
        manager->makeCurrent (device);
    }

    static int kindOf (const PlimHrdwDevice::QueuedMessage& m) { return m.kind; }
    static juce::uint32 dueOf (const PlimHrdwDevice::QueuedMessage& m)
    {
        return (juce::uint32) (juce::int64)m.message.getTimeStamp();
    }

    /** Enqueues a request of the kind with a one-byte marker. */
    void enqueue (int kind, juce::uint8 marker = 0)
    {
        device->enqueue (kind, message ({ 0xF0, 0x52, 0x00, ms50g, 0x70, marker, 0xF7 }));
    }

    std::vector<int> kinds()
    {
        std::vector<int> result;
        for (auto& entry : device->getSendQueue())
            result.push_back (entry.kind);
        return result;
    }

    /** Selects cell 2, at once or through the queue, steps the pedal back to cell 1 with its footswitch, edits
        cell 1 and checks that the edit reaches the pedal. */
    void editAfterTheFootswitchBackToTheShownPatch (bool queued);

    /** Puts the pedal on cell 1 and hands back what cells 1 and 2 hold, after checking that the device's copy
        of cell 1 is the pedal's. */
    void pedalOnCellOne (kz::test::Bytes& one, kz::test::Bytes& two)
    {
        pedal->setCurrentCell (1);
        ASSERT_TRUE (kz::test::settle (*ports, 20));
        one = bytesOf (pedal->getCellImage (1));
        two = bytesOf (pedal->getCellImage (2));
        ASSERT_EQ (bytesOf (device->getCellData (1)), one);
    }

    /** Ticks the timer on schedule: the clock moves one interval first. */
    void tickOnSchedule()
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
    }
};

TEST_F (SendQueue, ThreeEditBufferLoadsLeaveTheLastDue100MsAfterTheThird)
{
    const auto image = [] (juce::uint8 b) {
        return std::make_shared<PlimRawPresetData> (message ({ 0xF0, 0x52, 0x00, ms50g, 0x28, b, 0xF7 }));
    };

    device->loadPresetToEditBuffer (false, image (1));
    clock->advance (10);
    device->loadPresetToEditBuffer (false, image (2));
    clock->advance (10);
    const auto third = clock->now();
    device->loadPresetToEditBuffer (false, image (3));

    const auto queue = device->getSendQueue();
    ASSERT_EQ (queue.size(), 1u);
    EXPECT_EQ (queue[0].kind, PlimHrdwDevice::editBufferLoadKind);
    EXPECT_EQ (bytesOf (queue[0].message), bytesOf (image (3)));
    EXPECT_EQ (dueOf (queue[0]), third + 100);
    EXPECT_EQ (device->getLastEnqueueTime(), third);
}

struct TailCase
{
    const char* name;
    std::vector<int> before;
    int added;
    std::vector<int> after;
    bool delayed;
};

class SendQueueTail : public SendQueue, public ::testing::WithParamInterface<TailCase>
{
};

TEST_P (SendQueueTail, ANewRequestReplacesOnlyTrailingEntriesOfItsKind)
{
    for (auto kind : GetParam().before)
        enqueue (kind);

    clock->advance (30);
    const auto now = clock->now();
    enqueue (GetParam().added, 0x55);

    EXPECT_EQ (kinds(), GetParam().after);
    const auto queue = device->getSendQueue();
    EXPECT_EQ (bytesOf (queue.back().message).at (5), 0x55);
    EXPECT_EQ (dueOf (queue.back()), now + (GetParam().delayed ? 100u : 0u));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SendQueueTail,
    ::testing::Values (TailCase{ "emptyQueue", {}, 7, { 7 }, false },
                       TailCase{ "sameKindWaiting", { 4 }, 4, { 4 }, true },
                       TailCase{ "otherKindBetween", { 3, 4 }, 3, { 3, 4, 3 }, false },
                       TailCase{ "loadDropsCurrentCellDataRequest", { 6 }, 7, { 7 }, false },
                       TailCase{ "loadDropsDataRequestsThenTheWaitingLoad", { 7, 6, 6 }, 7, { 7 }, true },
                       TailCase{ "selectThenLoadKeepsBoth", { 4 }, 7, { 4, 7 }, false },
                       TailCase{ "dataRequestDoesNotDropALoad", { 7 }, 6, { 7, 6 }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

/** When the user's edit of the shown patch (cell 1) is made, and what happens before its load's turn in the
    queue: cell 2 chosen in the list before or after it, or taken on the pedal itself. */
struct EditAndSelectionCase
{
    const char* name;
    bool selectFirst;         // cell 2 is chosen before the edit, else after it
    bool selectionSent;       // ... and that selection went out before the edit (the pedal has not reported it yet)
    bool footswitch;          // the player takes the pedal to cell 2 after the edit, and the pedal reports it
    bool editReachesCell;     // the edit is the patch of cell 1 as the pedal keeps it
    bool staleReport = false; // the pedal's answer to a cell request sent before the selection, still naming
                              // cell 1, arrives after the selection went out and before the edit
};

void PrintTo (const EditAndSelectionCase& c, std::ostream* out) { *out << c.name; }

class SendQueueEditAndSelection : public SendQueue, public ::testing::WithParamInterface<EditAndSelectionCase>
{
};

TEST_P (SendQueueEditAndSelection, AnEditGoesOnlyToThePatchItWasMadeFor)
{
    const auto& param = GetParam();
    kz::test::Bytes one, two;
    ASSERT_NO_FATAL_FAILURE (pedalOnCellOne (one, two));
    ASSERT_NE (one, two);

    auto edited = one;
    edited[10] ^= 0x01;
    const auto edit = [&]
    {
        device->setCellData (1, std::make_shared<PlimRawPresetData> (message (edited)));
        device->loadPresetToEditBuffer (false, nullptr);
    };

    if (param.staleReport)
    {
        pedal->setLatency (200);
        device->requestCurrentCellIndex (true);
    }
    if (param.selectFirst)
    {
        device->selectCell (2, false);
        if (param.selectionSent)
            tickOnSchedule();
    }
    if (param.staleReport)
    {
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 2; }, 3000))
            << "the selection went out before the answer came";
        ASSERT_TRUE (kz::test::settle (*ports, 400));
        pedal->setLatency (0);
    }
    edit();
    if (! param.selectFirst && ! param.footswitch)
        device->selectCell (2, false);
    if (param.footswitch)
    {
        pedal->pressCell (2);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 2; }, 3000));
    }

    while (! device->getSendQueue().empty())
        tickOnSchedule();
    ASSERT_TRUE (kz::test::settle (*ports, 30));

    // A pedal that keeps what its edit buffer receives (as a 1on does) shows where the edit went.
    EXPECT_EQ (pedal->getCurrentCell(), 2);
    EXPECT_TRUE (bytesOf (pedal->getCellImage (2)) == two) << "the patch chosen was overwritten by the one left";
    EXPECT_TRUE (bytesOf (pedal->getEditBuffer()) == two) << "the pedal does not play the patch chosen";
    EXPECT_TRUE (bytesOf (pedal->getCellImage (1)) == (param.editReachesCell ? edited : one))
        << (param.editReachesCell ? "the edit made before the selection did not reach its patch"
                                  : "an edit made after the selection reached the patch left");
    // The device's timer runs only when the test ticks it: its polls let the pedal say where it is.
    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            tickOnSchedule();
            return bytesOf (device->getCellData (1)) == bytesOf (pedal->getCellImage (1));
        },
        3000))
        << "the program's copy of the patch left differs from the pedal's memory";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SendQueueEditAndSelection,
    ::testing::Values (EditAndSelectionCase{ "editThenSelection", false, false, false, true },
                       EditAndSelectionCase{ "selectionWaitingThenEdit", true, false, false, false },
                       EditAndSelectionCase{ "selectionOnItsWayThenEdit", true, true, false, false },
                       EditAndSelectionCase{ "editThenFootswitch", false, false, true, false },
                       EditAndSelectionCase{ "selectionOnItsWayThenAnEarlierAnswerThenEdit", true, true, false, false,
                                             true }),
    [] (const auto& info) { return std::string (info.param.name); });

/** A whole patch (an imported file, a paste) loaded into the edit buffer of the shown patch (cell 1), and what
    takes the pedal to cell 2 before the program has read its edit buffer back. */
struct WholePatchCase
{
    const char* name;
    bool selectFirst;    // the program's selection of cell 2 is queued before the load, else after it went out
    bool footswitch;     // the player takes the pedal to cell 2 with its footswitch (after the load went out)
    bool patchReachesIt; // the loaded patch is the patch of cell 1 as the pedal keeps it
};

void PrintTo (const WholePatchCase& c, std::ostream* out) { *out << c.name; }

class SendQueueWholePatch : public SendQueue, public ::testing::WithParamInterface<WholePatchCase>
{
};

TEST_P (SendQueueWholePatch, TheProgramsCopyOfTheCellIsWhatThePedalKept)
{
    const auto& param = GetParam();
    kz::test::Bytes one, two;
    ASSERT_NO_FATAL_FAILURE (pedalOnCellOne (one, two));

    auto imported = one;
    imported[10] ^= 0x01;

    if (param.selectFirst)
        device->selectCell (2, false);
    device->loadPresetToEditBuffer (false, std::make_shared<PlimRawPresetData> (message (imported)));
    while (! device->getSendQueue().empty())
        tickOnSchedule();
    ASSERT_TRUE (kz::test::settle (*ports, 30));

    if (param.footswitch)
    {
        pedal->pressCell (2);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 2; }, 3000));
    }
    else if (! param.selectFirst)
    {
        device->selectCell (2, false);
    }

    // The device's polls let the pedal say where it is; it never reads cell 1 again unless it has to.
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            tickOnSchedule();
            return device->getCurrentCell() == 2 && device->getSendQueue().empty();
        },
        3000));
    for (int i = 0; i < 10; ++i)
    {
        tickOnSchedule();
        ASSERT_TRUE (kz::test::settle (*ports, 5));
    }

    // This pedal keeps what its edit buffer receives in the cell it is on.
    EXPECT_EQ (pedal->getCurrentCell(), 2);
    EXPECT_TRUE (bytesOf (pedal->getCellImage (2)) == two) << "the patch chosen was overwritten";
    EXPECT_TRUE (bytesOf (pedal->getCellImage (1)) == (param.patchReachesIt ? imported : one))
        << (param.patchReachesIt ? "the loaded patch never reached the pedal"
                                 : "a patch loaded behind a selection reached the patch left");
    EXPECT_TRUE (bytesOf (device->getCellData (1)) == bytesOf (pedal->getCellImage (1)))
        << "the program's copy of the patch left differs from the pedal's memory";
}

INSTANTIATE_TEST_SUITE_P (Cases, SendQueueWholePatch,
                          ::testing::Values (WholePatchCase{ "loadThenSelection", false, false, true },
                                             WholePatchCase{ "loadThenFootswitch", false, true, true },
                                             WholePatchCase{ "selectionThenLoad", true, false, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SendQueue, EachTickSendsOneDueEntryInOrder)
{
    const auto start = pedal->getNumReceived();
    device->selectCell (2, false);
    device->requestCurrentCellIndex (false);

    device->timerCallback();
    EXPECT_EQ (kinds(), (std::vector<int>{ PlimHrdwDevice::currentCellIndexKind }));
    EXPECT_EQ (device->getNextTickDue(), clock->now() - 5 + 100);

    tickOnSchedule();
    EXPECT_TRUE (kinds().empty());

    ASSERT_TRUE (pedalReceived (start + 2));
    const auto sent = toPedal();
    EXPECT_EQ (sent[sent.size() - 2], (Bytes{ 0xC0, 0x02 }));
    EXPECT_EQ (sent.back(), (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));
}

TEST_F (SendQueue, DueTimesAreComparedAcrossTheCounterWrap)
{
    clock->set (0xFFFFFFA0u);
    enqueue (PlimHrdwDevice::programChangeKind);
    clock->set (0xFFFFFFB0u);
    enqueue (PlimHrdwDevice::programChangeKind); // replaced: due at 0x14, after the wrap

    clock->set (0xFFFFFFF0u);
    device->timerCallback();
    EXPECT_EQ (kinds().size(), 1u) << "an entry due after the wrap is not due before it";

    clock->set (0x13u);
    device->timerCallback();
    EXPECT_EQ (kinds().size(), 1u);

    clock->set (0x14u);
    device->timerCallback();
    EXPECT_TRUE (kinds().empty());
}

TEST_F (SendQueue, AnIdleTickPollsTheCurrentCellAndItsData)
{
    clock->advance (300);
    const auto start = pedal->getNumReceived();
    const auto polls = device->getPollCount();
    const auto before = clock->now();

    device->timerCallback();

    EXPECT_EQ (device->getPollCount(), polls + 1);
    EXPECT_EQ (clock->now() - before, 15u) << "index request, 5 ms, data request, each send pausing 5 ms";
    EXPECT_EQ (device->getLastSendTime(), before + 10);
    ASSERT_TRUE (pedalReceived (start + 2));
    const auto sent = toPedal();
    EXPECT_EQ (sent[sent.size() - 2], (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));
    EXPECT_EQ (sent.back(), (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x29, 0xF7 }));

    // Within 200 ms of that send the next tick stays quiet.
    clock->advance (100);
    device->timerCallback();
    EXPECT_EQ (device->getPollCount(), polls + 1);
}

TEST_F (SendQueue, ASilentPedalIsLostOnTheFirstTickAt5000Ms)
{
    pedal->setMuteFrom (pedal->getNumReceived() + 1);
    kz::test::pump (50); // answers still on their way count as activity
    const auto lastHeard = clock->now();
    device->setLastActivityTime (lastHeard);
    device->startTimer (100000);

    // Every tick comes on schedule (the polls' own pauses keep them well within 25 ms).
    juce::uint32 sinceHeard = 0;
    for (;;)
    {
        clock->advance (100);
        sinceHeard = clock->now() - lastHeard;
        device->timerCallback();
        if (! device->isTimerRunning())
            break;
        ASSERT_LT (sinceHeard, 5000u);
    }

    EXPECT_GE (sinceHeard, 5000u);
    EXPECT_LT (sinceHeard, 5000u + 115u);
    EXPECT_EQ (device->getNextTickDue(), 0u);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->events.empty(); }, 1000));
    EXPECT_EQ (manager->events, (std::vector<int>{ PlimDevice::deviceLost }));
}

TEST_F (SendQueue, ALateTickCountsAsActivity)
{
    pedal->setMuteFrom (pedal->getNumReceived() + 1);
    kz::test::pump (50);
    device->setLastActivityTime (clock->now());

    device->timerCallback(); // schedules the next tick 100 ms ahead
    clock->advance (4990);   // ... but it comes very late
    device->timerCallback();

    EXPECT_EQ (device->getLastActivityTime(), clock->now());
    kz::test::pump (20);
    EXPECT_TRUE (manager->events.empty());
}

TEST_F (SendQueue, ABusyDeviceSendsDueEntriesButNeitherPollsNorIsLost)
{
    pedal->setMuteFrom (pedal->getNumReceived() + 1);
    kz::test::pump (50);
    const PlimDevice::BusyGuard busy (*device);
    const auto polls = device->getPollCount();

    clock->advance (6000);
    device->timerCallback();
    EXPECT_EQ (device->getLastActivityTime(), clock->now());

    enqueue (PlimHrdwDevice::programChangeKind);
    tickOnSchedule();
    EXPECT_TRUE (kinds().empty());

    clock->advance (6000);
    device->timerCallback();

    EXPECT_EQ (device->getPollCount(), polls);
    kz::test::pump (20);
    EXPECT_TRUE (manager->events.empty());
}

TEST_F (SendQueue, AnEmptyPatchImageIsNotSent)
{
    const auto queued = device->getSendQueue().size();
    const auto sendTime = device->getLastSendTime();

    device->loadPresetToEditBuffer (true, std::make_shared<PlimRawPresetData>());
    device->loadPresetToEditBuffer (false, std::make_shared<PlimRawPresetData>());
    device->setCellData (1, std::make_shared<PlimRawPresetData>());
    device->loadPresetToEditBuffer (true, nullptr);
    device->setCellData (1, nullptr);
    device->loadPresetToEditBuffer (false, nullptr);

    EXPECT_EQ (device->getSendQueue().size(), queued);
    EXPECT_EQ (device->getLastSendTime(), sendTime);
}

TEST_F (SendQueue, NoEditBufferLoadWithoutAKnownCurrentCell)
{
    const auto image = std::make_shared<PlimRawPresetData> (message ({ 0xF0, 0x52, 0x00, ms50g, 0x28, 1, 0xF7 }));
    for (int cell : { -1, 3 })
    {
        device->setCurrentCell (cell);
        device->loadPresetToEditBuffer (false, image);
    }
    EXPECT_TRUE (device->getSendQueue().empty());
}

TEST_F (SendQueue, AStoredImageGoesToTheEditBufferUnchanged)
{
    const auto start = pedal->getNumReceived();
    device->loadPresetToEditBuffer (true, nullptr);

    ASSERT_TRUE (pedalReceived (start + 1));
    EXPECT_EQ (toPedal().back(), bytesOf (pedal->getCellImage (1)));
}

/** The shown patch is edited (its load waits in the queue), then put back at once as Revert does: the older
    load must not reach the pedal after the one that puts the patch back. */
TEST_F (SendQueue, AnImmediateLoadIsNotOvertakenByAnOlderQueuedOne)
{
    pedal->setCurrentCell (1);
    ASSERT_TRUE (kz::test::settle (*ports, 20));
    const auto original = device->getCellData (1)->copy();
    ASSERT_EQ (bytesOf (original), bytesOf (pedal->getCellImage (1)));

    auto renamed = bytesOf (original);
    renamed[10] ^= 0x01;
    device->setCellData (1, std::make_shared<PlimRawPresetData> (message (renamed)));
    device->loadPresetToEditBuffer (false, nullptr);
    ASSERT_FALSE (device->getSendQueue().empty());

    device->setCellData (1, original->copy());
    device->loadPresetToEditBuffer (true, nullptr);

    for (int i = 0; i < 10; ++i)
        tickOnSchedule();
    ASSERT_TRUE (kz::test::settle (*ports, 30));

    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), bytesOf (original)) << "the renamed patch reached the pedal last";
    EXPECT_EQ (bytesOf (device->getCellData (1)), bytesOf (original));
}

TEST_F (SendQueue, WithoutAnOutputNothingIsSentAndNothingWaits)
{
    device->close();
    const auto before = clock->now();

    device->sendNow (message ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));

    EXPECT_EQ (clock->now(), before);
}
} // namespace

/** The program queues a selection of cell 2; before it goes out the player takes the pedal to cell 0 with the
    footswitch (the pedal reports it) and edits that patch in the program. The queued selection then takes the
    pedal to cell 2 and the edit's load, queued behind it, must not land there. */
TEST_F (SendQueue, AnEditAfterTheFootswitchDoesNotFollowAQueuedSelection)
{
    pedal->setCurrentCell (1);
    ASSERT_TRUE (kz::test::settle (*ports, 20));
    const auto zero = bytesOf (pedal->getCellImage (0));
    const auto two = bytesOf (pedal->getCellImage (2));
    ASSERT_NE (zero, two);

    device->selectCell (2, false);
    ASSERT_FALSE (device->getSendQueue().empty()) << "the selection waits in the queue";

    pedal->pressCell (0);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 0; }, 3000));

    // A slow pedal: its report of the cell the queued selection takes it to comes only later.
    pedal->setLatency (300);
    auto edited = zero;
    edited[10] ^= 0x01;
    device->setCellData (0, std::make_shared<PlimRawPresetData> (message (edited)));
    device->loadPresetToEditBuffer (false, nullptr);

    while (! device->getSendQueue().empty())
        tickOnSchedule();
    ASSERT_TRUE (kz::test::settle (*ports, 400));

    // This pedal keeps what its edit buffer receives in the cell it is on.
    EXPECT_TRUE (bytesOf (pedal->getCellImage (2)) == two) << "patch 2 was overwritten by the edit of patch 0";
}

/** The program selects cell 2, at once or through the queue; the player steps straight back to cell 1 (the patch
    still shown) with the footswitch and turns a knob in the program. The pedal, which does not report the
    program's selections, reports only cell 1, which the program thinks current: the edit is of the patch the pedal
    plays and must reach it. */
void SendQueue::editAfterTheFootswitchBackToTheShownPatch (bool queued)
{
    pedal->setCurrentCell (1);
    ASSERT_TRUE (kz::test::settle (*ports, 20));
    const auto one = bytesOf (pedal->getCellImage (1));

    device->selectCell (2, ! queued);
    if (queued)
        tickOnSchedule();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 2; }, 3000));
    pedal->pressCell (1);
    ASSERT_TRUE (kz::test::settle (*ports, 50));
    ASSERT_EQ (device->getCurrentCell(), 1);

    auto edited = one;
    edited[10] ^= 0x01;
    device->setCellData (1, std::make_shared<PlimRawPresetData> (message (edited)));
    device->loadPresetToEditBuffer (false, nullptr);

    // Three seconds of the device's timer (queue, polls), the pedal answering each.
    for (int i = 0; i < 30; ++i)
    {
        tickOnSchedule();
        ASSERT_TRUE (kz::test::settle (*ports, 5));
    }

    EXPECT_EQ (pedal->getCurrentCell(), 1);
    EXPECT_TRUE (bytesOf (pedal->getEditBuffer()) == edited) << "the pedal never received the edit";
    EXPECT_TRUE (bytesOf (device->getCellData (1)) == edited) << "the program dropped the user's edit";
}

TEST_F (SendQueue, AnEditAfterTheFootswitchBackToTheShownPatchReachesThePedal)
{
    editAfterTheFootswitchBackToTheShownPatch (false);
}

TEST_F (SendQueue, AnEditAfterTheFootswitchBackFromAQueuedSelectionReachesThePedal)
{
    editAfterTheFootswitchBackToTheShownPatch (true);
}
