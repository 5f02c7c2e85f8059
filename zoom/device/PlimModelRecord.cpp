#include "zoom/device/PlimModelRecord.h"

const char* const PlimModelRecord::zxnNativePatchExtension = "zptc";

bool PlimModelRecord::acceptsFirmware (const juce::String& firmware) const
{
    return firmwareVersions.contains (firmware, true);
}

const std::vector<PlimModelRecord>& PlimModelRecord::getAll()
{
    // Made on first use, so that no other static's construction can see it half-made.
    static const std::vector<PlimModelRecord> rows{
        { "Zoom B1on", "B1on", { "1.21", "1.30" }, 0x65, anySubType, 4, 9 },
        { "Zoom B1Xon", "B1Xon", { "1.21", "1.30" }, 0x66, anySubType, 5, 11 },
        { "Zoom G1on-AK", "G1on-AK", { "1.21" }, 0x71, anySubType, 6, -1 },
        { "Zoom G1on", "G1on", { "1.21" }, 0x63, anySubType, 6, 13 },
        { "Zoom G1Xon", "G1Xon", { "1.21" }, 0x64, anySubType, 7, 15 },
        { "Zoom G1Xon-K", "G1Xon-K", { "1.21" }, 0x73, anySubType, 7, -1 },
        { "Zoom MS-50g", "Ms50g", { "3.00", "3.10" }, 0x58, anySubType, 1, 3 },
        { "Zoom MS-60b", "Ms60b", { "2.00", "2.10" }, 0x5F, anySubType, 2, 5 },
        { "Zoom MS-70cdr", "Ms70cdr", { "1.00", "2.00", "2.10" }, 0x61, anySubType, 3, 7 },
        { "Zoom B1four", "zb1f", { "1.00", "1.10", "2.00" }, zxnFamilyId, 14, 16, 29 },
        { "Zoom B1Xfour", "zb1xf", { "1.00", "1.10", "2.00" }, zxnFamilyId, 15, 15, 31 },
        { "Zoom G1four", "zg1f", { "1.00", "1.10", "2.00" }, zxnFamilyId, 12, 14, 25 },
        { "Zoom G1Xfour", "zg1xf", { "1.00", "1.10", "2.00" }, zxnFamilyId, 13, 13, 27 },
        { "Zoom B3n", "zb3n", { "1.00", "2.00", "2.10", "2.20" }, zxnFamilyId, 4, 8, 23 },
        { "Zoom G3n", "zg3n", { "1.10", "2.00", "2.10", "2.20" }, zxnFamilyId, 2, 9, 21 },
        { "Zoom G3Xn", "zg3xn", { "1.10", "2.00", "2.10", "2.20" }, zxnFamilyId, 3, 10, 19 },
        { "Zoom G5n", "zg5n", { "1.00", "2.00", "3.00" }, zxnFamilyId, 0, 11, 17 },
    };
    return rows;
}

const PlimModelRecord& PlimModelRecord::get (PlimModel model) { return getAll()[(size_t)model]; }

const PlimModelRecord* PlimModelRecord::findByIdentity (int familyId, int subType)
{
    for (auto& row : getAll())
        if (row.familyId == familyId && (row.subType == anySubType || row.subType == subType))
            return &row;

    return nullptr;
}

const PlimModelRecord* PlimModelRecord::findByModelId (const juce::String& modelId)
{
    for (auto& row : getAll())
        if (row.modelId == modelId)
            return &row;

    return nullptr;
}

std::vector<const PlimModelRecord*> PlimModelRecord::getRegistrationOrder()
{
    std::vector<const PlimModelRecord*> order;
    for (auto model : { PlimModel::Ms50g, PlimModel::Ms60b, PlimModel::Ms70cdr, PlimModel::B1on, PlimModel::B1Xon,
                        PlimModel::G1on, PlimModel::G1Xon, PlimModel::G5n, PlimModel::G3Xn, PlimModel::G3n,
                        PlimModel::B3n, PlimModel::G1Four, PlimModel::G1XFour, PlimModel::B1Four, PlimModel::B1XFour })
        order.push_back (&get (model));
    return order;
}
