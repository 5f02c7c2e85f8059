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
    lastRequestTime.store (owner.getClock().now());
    started.store (true);
}

void ZxNMemoryLoadDamper::stop()
{
    started.store (false);
    stopTimer();
    pendingCell.store (-1);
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

void ZxNMemoryLoadDamper::timerCallback()
{
    if (! owner.isConnected())
    {
        stop();
        return;
    }

    auto cell = pendingCell.load();
    if (cell < 0 || cell >= owner.getNumCells())
    {
        // Nothing the pedal can load: forget it and sleep until the next request (one that came in
        // meanwhile restarts the ticks).
        if (cell >= 0)
            pendingCell.compare_exchange_strong (cell, -1);
        stopTimer();
        tickWhilePending();
        return;
    }

    if ((juce::int32) (owner.getClock().now() - lastRequestTime.load()) < quietMs.load())
        return;

    pendingCell.store (-1);
    owner.loadPatchToEditBuffer (cell);

    if (notifyAfterLoad.exchange (false))
        owner.sendChangeMessage();

    if (pendingCell.load() < 0)
    {
        stopTimer();
        tickWhilePending();
    }
}
