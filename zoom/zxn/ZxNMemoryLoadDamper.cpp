#include "zoom/zxn/ZxNMemoryLoadDamper.h"

#include "zoom/zxn/ZxNDevice.h"

ZxNMemoryLoadDamper::ZxNMemoryLoadDamper (ZxNDevice& deviceToUse)
    : owner (deviceToUse)
{
}

ZxNMemoryLoadDamper::~ZxNMemoryLoadDamper() { stopTimer(); }

void ZxNMemoryLoadDamper::start()
{
    quietMs.store (activeQuietMs);
    pendingCell.store (-1);
    heldCell.store (-1);
    lastRequestTime.store (owner.getClock().now());
    started.store (true);
}

void ZxNMemoryLoadDamper::stop()
{
    started.store (false);
    stopTimer();
    pendingCell.store (-1);
    heldCell.store (-1);
}

void ZxNMemoryLoadDamper::hold (int cell) { heldCell.store (cell); }

void ZxNMemoryLoadDamper::release (int cell, bool send)
{
    auto held = cell;
    if (cell < 0 || ! heldCell.compare_exchange_strong (held, -1))
        return;

    // What the load would carry is the edit the user gave up: the program's copy is put back as stored.
    if (! send)
    {
        auto pending = cell;
        pendingCell.compare_exchange_strong (pending, -1);
        sleepUnlessPending();
    }
}

void ZxNMemoryLoadDamper::request (int cell, bool notify)
{
    lastRequestTime.store (owner.getClock().now());
    notifyAfterLoad.store (notify);
    pendingCell.store (cell);
    tickWhilePending();
}

void ZxNMemoryLoadDamper::tickWhilePending()
{
    if (started.load() && pendingCell.load() >= 0 && ! isTimerRunning())
        startTimer (tickMs);
}

void ZxNMemoryLoadDamper::forgetUnless (int cell)
{
    auto pending = pendingCell.load();
    while (pending >= 0 && pending != cell && ! pendingCell.compare_exchange_weak (pending, -1))
    {
    }
}

void ZxNMemoryLoadDamper::sendBeforeLeaving (int cell)
{
    forgetUnless (cell);

    if (cell >= 0 && pendingCell.load() == cell)
    {
        load (cell);
        sleepUnlessPending();
    }
}

void ZxNMemoryLoadDamper::sendBeforeStoring (int cell)
{
    if (cell >= 0 && pendingCell.load() == cell && cell == owner.getCurrentCell() && ! owner.isSelectionUnderway())
    {
        load (cell);
        sleepUnlessPending();
    }
}

void ZxNMemoryLoadDamper::load (int cell)
{
    pendingCell.store (-1);
    owner.loadPatchToEditBuffer (cell);

    if (notifyAfterLoad.exchange (false))
        owner.sendChangeMessage();
}

void ZxNMemoryLoadDamper::sleepUnlessPending()
{
    // A request that came in meanwhile restarts the ticks.
    if (pendingCell.load() < 0)
    {
        stopTimer();
        tickWhilePending();
    }
}

void ZxNMemoryLoadDamper::timerCallback()
{
    if (! owner.isConnected())
    {
        stop();
        return;
    }

    auto cell = pendingCell.load();

    // Nothing the pedal can load, or a patch the pedal has left (its edit buffer now holds another patch,
    // which the load would overwrite): forget it, unless a new request replaced it meanwhile, and sleep
    // until the next request.
    if (cell < 0 || cell >= owner.getNumCells() || cell != owner.getCurrentCell())
    {
        if (cell >= 0)
            pendingCell.compare_exchange_strong (cell, -1);
        sleepUnlessPending();
        return;
    }

    // While a selection of the program is on its way or waiting, the pedal may already be on another patch:
    // the load waits until the pedal reports which patch it took.
    // An edit the user is being asked about waits for the answer.
    if ((juce::int32) (owner.getClock().now() - lastRequestTime.load()) < quietMs.load() ||
        owner.isSelectionUnderway() || cell == heldCell.load())
        return;

    load (cell);
    sleepUnlessPending();
}
