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
    startTimer (tickMs);
}

void ZxNMemoryLoadDamper::stop()
{
    stopTimer();
    pendingCell.store (-1);
}

void ZxNMemoryLoadDamper::request (int cell, bool notify)
{
    lastRequestTime.store (owner.getClock().now());
    notifyAfterLoad.store (notify);
    pendingCell.store (cell);
}

void ZxNMemoryLoadDamper::timerCallback()
{
    if (! owner.isConnected())
    {
        stop();
        return;
    }

    const auto cell = pendingCell.load();
    if (cell < 0 || cell >= owner.getNumCells())
        return;

    if ((juce::int32) (owner.getClock().now() - lastRequestTime.load()) < quietMs.load())
        return;

    pendingCell.store (-1);
    owner.loadPatchToEditBuffer (cell);

    if (notifyAfterLoad.exchange (false))
        owner.sendChangeMessage();
}
