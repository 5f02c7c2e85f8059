#pragma once

#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zxn_test
{
/** One real patch captured from a pedal (tests/zoom/zxn/fixtures/real). */
struct RealPatch
{
    std::string label;
    /** "zg3n" or "zb1xf". */
    std::string model;
    /** The PTCF image as the pedal's cell holds it, padding included. */
    std::vector<uint8_t> image;
};

/** Every real patch: the G3n's, then the B1X Four's. */
inline const std::vector<RealPatch>& realPatches()
{
    static const auto patches = []
    {
        std::vector<RealPatch> all;

        for (const auto* model : { "zg3n", "zb1xf" })
            for (auto& real : kz::emulator::ZxnPatchMemory::realPatches (kz::emulator::ZxnModel::byId (model)))
                all.push_back ({ real.label, model, std::move (real.image) });

        return all;
    }();

    return patches;
}

/** The real patches of one model. */
inline std::vector<RealPatch> realPatchesOf (const std::string& model)
{
    std::vector<RealPatch> found;

    for (const auto& patch : realPatches())
        if (patch.model == model)
            found.push_back (patch);

    return found;
}
} // namespace zxn_test
