#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kz::emulator
{
/** What the emulator knows of a ZxN model: the numbers that shape its patch images and patch memory. */
struct ZxnModel
{
    /** Short model id, such as "zg3n". */
    std::string id;
    /** Sub-type of the identity reply. */
    int subType = 0;
    /** Model mask written into the model's images. */
    int64_t modelMask = 0;
    /** Image format number. */
    int formatNumber = 1;
    /** Effect positions of the chain. */
    int effectSlots = 7;
    /** Number of patch memories. */
    int numPatches = 150;
    /** Length of an image with its padding. */
    int patchDataSize = 736;
    /** Digit of the catalogue's availability mask ("ver") whose effects the model lists and uses: 0 for the
        lowest. */
    int catalogueDigit = 0;

    /** True for the Four models, whose chains always hold five units. */
    bool isFour() const { return formatNumber == 2; }

    /** The eight models: G5n, G3n, G3Xn, B3n, G1 Four, G1X Four, B1 Four, B1X Four. */
    static const std::vector<ZxnModel>& all();
    /** The model with the id; the G3n for an unknown id. */
    static const ZxnModel& byId (const std::string& id);
};
} // namespace kz::emulator
