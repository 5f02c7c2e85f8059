// Identity replies as the port scan reads them: family, sub-type and firmware, then the model registry's row.
#include "FuzzSupport.h"

#include "zoom/device/PortCheckDevice.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Comes before the static devices are made, as they post work to the message manager.
    kz::fuzz::initialiseJuce();

    static PlimHrdwDeviceManager manager (std::make_shared<VirtualMidiPortSystem>());
    static const auto check = std::make_shared<PortCheckDevice> (&manager);

    // 0x7E is a data byte, so messageOf adds the frame: input 00 06 02 becomes F0 7E 00 06 02 F7.
    std::vector<uint8_t> reply{ 0x7E };
    reply.insert (reply.end(), data, data + size);
    const auto message = kz::fuzz::messageOf (reply.data(), reply.size());

    check->processResponse (message, false);

    if (check->isIdentified())
    {
        if (const auto* row = PlimModelRecord::findByIdentity (check->getDeviceId(), check->getDeviceCode()))
            row->acceptsFirmware (check->getFirmwareVersion());
    }

    // The same message then goes to the registry's devices, but only to those that take it for an
    // identity reply.
    for (const auto& device : kz::fuzz::allModels())
        if (auto* d = dynamic_cast<PlimHrdwDevice*> (device.get()); d != nullptr && d->isIdentityResponse (message))
            d->processResponse (message, false);

    kz::fuzz::runPostedMessages();
    return 0;
}
