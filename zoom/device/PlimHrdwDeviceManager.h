#pragma once

#include <memory>

/** Finds pedals on the MIDI ports and owns the connected one. */
class PlimHrdwDeviceManager : public std::enable_shared_from_this<PlimHrdwDeviceManager>
{
public:
    PlimHrdwDeviceManager() = default;
    virtual ~PlimHrdwDeviceManager() = default;

    /** Starts the periodic port scan (once). */
    virtual void startScanning() { scanningStarted = true; }
    /** True once startScanning has run. */
    bool isScanningStarted() const noexcept { return scanningStarted; }

private:
    bool scanningStarted = false;
};
