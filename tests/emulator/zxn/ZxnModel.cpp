#include "emulator/zxn/ZxnModel.h"

namespace kz::emulator
{
const std::vector<ZxnModel>& ZxnModel::all()
{
    // id, sub-type, mask, format, slots, patches, data size, availability digit (the B1X Four's patches are
    // 760 bytes long, as its real ones are; the fact tables hold no effects of the B1 Four, so the emulated
    // one lists and uses the B1X Four's, its sibling's)
    static const std::vector<ZxnModel> models{
        { "zg5n", 0, 1, 1, 9, 200, 736, 0 },   { "zg3n", 2, 2, 1, 7, 150, 736, 2 },
        { "zg3xn", 3, 4, 1, 7, 150, 736, 1 },  { "zb3n", 4, 8, 1, 7, 150, 736, 3 },
        { "zg1f", 12, 16, 2, 7, 150, 736, 4 }, { "zg1xf", 13, 32, 2, 7, 150, 736, 5 },
        { "zb1f", 14, 64, 2, 7, 150, 736, 7 }, { "zb1xf", 15, 128, 2, 7, 150, 760, 7 },
    };
    return models;
}

const ZxnModel& ZxnModel::byId (const std::string& id)
{
    for (const auto& model : all())
        if (model.id == id)
            return model;

    return all()[1];
}
} // namespace kz::emulator
