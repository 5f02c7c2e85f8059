// PTCF patch images (native patch files and the images inside ZxN dump messages), read by the patch class of
// each ZxN model, written back and read again.
#include "FuzzSupport.h"

#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNPatchData.h"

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
    ZxNPatchData patch (device);

    if (patch.setRawData (std::make_shared<PlimRawPresetData> (data + 1, (int)size - 1)).isNotEmpty())
        return 0;

    PlimEffectInfoSet effects;
    int selected = 0;
    patch.getEffects (effects, selected);

    if (! patch.setName (patch.getName() + "x") || ! patch.writeImage())
        return 0;

    // What the program writes, it reads back; the name field keeps as much of a long name as fits.
    ZxNPatchData again (device);
    kz::fuzz::check (again.setRawData (patch.getRawData()->copy()).isEmpty());
    kz::fuzz::check (again.getName().isNotEmpty() && patch.getName().startsWith (again.getName()));
    kz::fuzz::runPostedMessages();
    return 0;
}
