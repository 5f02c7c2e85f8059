// Patch XML as files, downloads and pasted text hold it: the hardened reader, then the patch records.
#include "cmn/core/UntrustedXml.h"
#include "zoom/device/PlimPresetInfo.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto root = cmn::UntrustedXml::parse (data, size, 1 << 20);

    if (root == nullptr)
        return 0;

    for (auto* child : root->getChildIterator())
    {
        PlimPresetInfo record;

        if (record.fromXml (*child).wasOk())
        {
            juce::XmlElement written ("patch");
            record.toXml (written);
        }
    }

    // The document as the program writes it is read back.
    if (cmn::UntrustedXml::parse (root->toString(), 4 << 20) == nullptr)
        __builtin_trap();

    return 0;
}
