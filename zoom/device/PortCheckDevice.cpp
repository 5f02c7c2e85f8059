/*
 * Recognises a 15-byte universal identity reply with manufacturer byte 0x52, testing the length
 * before indexing.
 */
#include "zoom/device/PortCheckDevice.h"

bool PortCheckDevice::isIdentityResponse (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    return message.getRawDataSize() == 15 && raw[0] == 0xF0 && raw[1] == 0x7E && raw[3] == 0x06 && raw[4] == 0x02 &&
           raw[5] == 0x52;
}
