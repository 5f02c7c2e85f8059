// What a ZxN pedal sends: live messages, patch dumps and information replies, framed F0 52 00 6E ... F7 and
// handed to the device of each ZxN model as its input thread would.
#include "FuzzSupport.h"

#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/zxn/ZxNDevice.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    kz::fuzz::initialiseJuce();

    if (size < 1)
        return 0;

    std::vector<ZxNDevice*> zxn;
    for (const auto& device : kz::fuzz::allModels())
        if (auto* d = dynamic_cast<ZxNDevice*> (device.get()))
            zxn.push_back (d);

    auto* device = zxn[data[0] % zxn.size()];

    std::vector<uint8_t> body{ 0x52, 0x00, 0x6E };
    body.insert (body.end(), data + 1, data + size);
    device->processResponse (kz::fuzz::messageOf (body.data(), body.size()), false);
    kz::fuzz::runPostedMessages();
    return 0;
}
