#pragma once

#include "zoom/device/PlimHrdwDevice.h"

/** The temporary device that identifies a port pair during the scan. It accepts an identity reply
    with any device byte, as pedals of the ZxN family may send one that is not 00. */
class PortCheckDevice : public PlimHrdwDevice
{
public:
    explicit PortCheckDevice (PlimDeviceManager* manager)
        : PlimHrdwDevice (manager, 0, "Check")
    {
    }

    bool isIdentityResponse (const juce::MidiMessage& message) override;
};
