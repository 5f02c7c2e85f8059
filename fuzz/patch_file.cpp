// Patch and backup files: the device id, the ZIP archive with its one entry and the XML document inside.
#include "zoom/device/PlimPatchContainer.h"
#include "zoom/device/PlimPresetInfo.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    std::unique_ptr<juce::XmlElement> root;
    const PlimPatchContainer::Limits limits{ 1 << 20, 4 << 20 };

    if (PlimPatchContainer::read (stream, "Kestrum.data", "Patches", limits, root) != PlimPatchContainer::Status::ok)
        return 0;

    for (auto* child : root->getChildWithTagNameIterator ("patch"))
    {
        PlimPresetInfo record;
        record.fromXml (*child);
    }

    // A document that was read is written and read again.
    juce::MemoryOutputStream out;
    PlimPatchContainer::write (out, 0x6E, *root, "Kestrum.data", 4, juce::Time());
    juce::MemoryInputStream back (out.getData(), out.getDataSize(), false);
    std::unique_ptr<juce::XmlElement> again;

    if (PlimPatchContainer::read (back, "Kestrum.data", "Patches", limits, again) != PlimPatchContainer::Status::ok)
        __builtin_trap();

    return 0;
}
