// Any MIDI message, handed to the dispatch of every model's device as its input thread would.
#include "FuzzSupport.h"

#include "zoom/device/PlimHrdwDevice.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kz::fuzz::initialiseJuce();

    if (size < 1)
        return 0;

    const auto& models = kz::fuzz::allModels();
    auto* device = dynamic_cast<PlimHrdwDevice*> (models[data[0] % models.size()].get());

    if (device == nullptr)
        return 0;

    // Raw bytes as a port delivers them: a status byte and its data, or a system-exclusive message.
    device->processResponse (kz::fuzz::messageOf (data + 1, size - 1), false);
    kz::fuzz::runPostedMessages();
    return 0;
}
