/*
 * Checks the device models at three depths. A table of expected constants is compared with devices
 * built without a manager, so construction alone is tested there. Firmware texts are then set by
 * hand to find where tuner, rhythm and tap tempo support begins. Last, an emulated pedal of each
 * model is scanned, opened and read through a device manager, and the cells the program holds are
 * compared with the pedal's own images.
 */
#include "ZxnDeviceFixture.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "zoom/device/PlimHrdwDeviceManager.h"

using namespace zxn_device_test;

namespace
{
// Rows are filled by position, so swapping two int fields here would still compile and quietly
// shift the expected values.
struct ModelRow
{
    std::string id;
    int subType;
    juce::StringArray compatible;
    int modelNumber;
    // One bit per model: the rows use 1, 2, 4 and so on up to 128, and no two share a bit.
    juce::int64 mask;
    int generation;
    bool bass;
    // cells / perBank gives 50 in every row: 200 / 4 or 150 / 3. Slots and chain differ only in
    // generation 2, with 7 slots but a chain of 5.
    int cells, perBank, slots, chain;
};

const std::vector<ModelRow>& rows()
{
    // The order inside each compatible list counts, since StringArray compares element by element.
    static const std::vector<ModelRow> table{
        { "zg5n", 0, { "zptc", "zg5n", "zg3xn", "zg3n" }, 11, 1, 1, false, 200, 4, 9, 9 },
        { "zg3n", 2, { "zptc", "zg5n", "zg3xn", "zg3n" }, 9, 2, 1, false, 150, 3, 7, 7 },
        { "zg3xn", 3, { "zptc", "zg5n", "zg3xn", "zg3n" }, 10, 4, 1, false, 150, 3, 7, 7 },
        { "zb3n", 4, { "zptc", "zb3n" }, 8, 8, 1, true, 150, 3, 7, 7 },
        { "zg1f", 12, { "zptc", "zg1f", "zg1xf" }, 14, 16, 2, false, 150, 3, 7, 5 },
        { "zg1xf", 13, { "zptc", "zg1xf", "zg1f" }, 13, 32, 2, false, 150, 3, 7, 5 },
        { "zb1f", 14, { "zptc", "zb1f", "zb1xf" }, 16, 64, 2, true, 150, 3, 7, 5 },
        { "zb1xf", 15, { "zptc", "zb1xf", "zb1f" }, 15, 128, 2, true, 150, 3, 7, 5 },
    };
    return table;
}

TEST (ZxnModels, EachModelHasItsConstantsAndStartValues)
{
    for (const auto& row : rows())
    {
        const auto device = createZxNModel (nullptr, row.subType, "Test");
        // A failure here leaves the whole test, not just this row, because the lines below
        // dereference the device.
        ASSERT_NE (device, nullptr) << row.id;
        EXPECT_EQ (device->getModelId(), juce::String (row.id));
        EXPECT_EQ (device->getCompatibleModels(), row.compatible) << row.id;
        EXPECT_EQ (device->getModelNumber(), row.modelNumber) << row.id;
        EXPECT_EQ (device->getModelMask(), row.mask) << row.id;
        EXPECT_EQ (device->getPatchGeneration(), row.generation) << row.id;
        // Bass models carry bit 32, the others bit 0. The cast comes before the shift because
        // shifting a 32-bit int by 32 is undefined.
        EXPECT_EQ (device->getInstrumentFlags(), row.bass ? ((juce::int64)1 << 32) : 1) << row.id;
        EXPECT_EQ (device->getNumCells(), row.cells) << row.id;
        EXPECT_EQ (device->getCellsPerBank(), row.perBank) << row.id;
        EXPECT_EQ (device->getNumEffectSlots(), row.slots) << row.id;
        EXPECT_EQ (device->getChainLength(), row.chain) << row.id;
        EXPECT_EQ (device->getVendorName(), "ZOOM");
        EXPECT_EQ (device->getNativePatchExtension(), "zptc");
        EXPECT_EQ (device->getMaxPresetNameLength(), 10);
        EXPECT_EQ (device->getTimerInterval(), 250);
        // No cell is current after construction; the contract test below sees 0 once the device
        // has been opened and activated.
        EXPECT_EQ (device->getCurrentCell(), -1);
        EXPECT_DOUBLE_EQ (device->getDspCapacity(), 250.0);
        EXPECT_TRUE (device->hasPresetVolume());
        EXPECT_FALSE (device->hasExpressionPedal());
        EXPECT_TRUE (device->hasEffectMemory());
        EXPECT_EQ (device->getDeviceId(), 0x6E);
    }

    // Codes in the gaps of the table (1, 5, 11) and past its end (16, 255) must give no device at
    // all.
    for (int other : { 1, 5, 11, 16, 255 })
        EXPECT_EQ (createZxNModel (nullptr, other, "Test"), nullptr) << other;
}

/** A model whose firmware text a test sets. */
template <typename Model> class FirmwareModel : public Model
{
public:
    FirmwareModel (const juce::String& firmware)
        : Model (nullptr, "Test")
    {
        // The base class depends on the template parameter, so without this-> the compiler would
        // not look for the method there.
        this->setFirmwareVersion (firmware);
    }
};

TEST (ZxnModels, FirmwareGatesCompareTextsCharacterByCharacter)
{
    // Packs the three answers into one text, a letter for a supported feature and a dash for a
    // missing one, so a failure shows at once which gate differs.
    const auto gates = [] (const ZxNDevice& d)
    {
        return juce::String (d.isTunerSupported() ? "T" : "-") + (d.isRhythmSupported() ? "R" : "-") +
               (d.isTapTempoSupported() ? "P" : "-");
    };

    EXPECT_EQ (gates (FirmwareModel<ZoomG3n> ("1.10")), "---");
    EXPECT_EQ (gates (FirmwareModel<ZoomG3n> ("2.00")), "TRP");
    EXPECT_EQ (gates (FirmwareModel<ZoomG3n> ("2.10")), "TRP");
    // The first characters decide: '1' sorts before '2', so this text lies below "2.00" just as
    // "1.10" does.
    EXPECT_EQ (gates (FirmwareModel<ZoomG3n> ("10.00")), "---") << "texts, not numbers";
    EXPECT_EQ (gates (FirmwareModel<ZoomG5n> ("2.50")), "---");
    EXPECT_EQ (gates (FirmwareModel<ZoomG5n> ("3.00")), "TRP");
    EXPECT_EQ (gates (FirmwareModel<ZoomB1Four> ("1.00")), "TRP");
    EXPECT_EQ (gates (FirmwareModel<ZoomB1Four> ("0.90")), "---");
}

/** One model of the family against its emulated pedal, through the device manager. */
class ZxnContract : public ZxnFixture, public ::testing::WithParamInterface<std::string>
{
};

TEST_P (ZxnContract, ScanOpenAndLoadEveryCell)
{
    const auto& model = ZxnModel::byId (GetParam());
    pedal = kz::emulator::makeZxnPedal (*ports, model, shippedCatalogue(), nullptr, &protocol);

    const auto hrdw = std::make_shared<PlimHrdwDeviceManager> (ports);
    hrdw->setModelFactory ([] (PlimHrdwDeviceManager& m, int, int subType, const juce::String& name)
                           { return createZxNModel (&m, subType, name); });
    hrdw->setIdleCheck ([] { return false; });
    hrdw->scanDevices();
    const auto* row = PlimModelRecord::findByModelId (model.id);
    ASSERT_NE (row, nullptr);
    // Exactly one name must be found, because index 0 is opened next.
    ASSERT_EQ (hrdw->getDeviceNames(), juce::StringArray (row->displayName)) << hrdw->getScanLog();

    hrdw->openDevice (0);
    // The device may appear some time after openDevice returns, so the test polls for it.
    ASSERT_TRUE (kz::test::waitUntil ([&hrdw] { return hrdw->getDevice() != nullptr; }, 30000));
    const auto zxnDevice = std::dynamic_pointer_cast<ZxNDevice> (hrdw->getDevice());
    ASSERT_NE (zxnDevice, nullptr);

    EXPECT_EQ (zxnDevice->getModelId(), juce::String (model.id));
    EXPECT_EQ (zxnDevice->getDeviceCode(), model.subType);
    EXPECT_EQ (zxnDevice->getFirmwareVersion(), row->getLatestFirmware());
    EXPECT_EQ (zxnDevice->getNumCells(), model.numPatches);
    EXPECT_EQ (zxnDevice->getNumEffectSlots(), model.effectSlots);
    EXPECT_EQ (zxnDevice->getModelMask(), model.modelMask);
    EXPECT_EQ (zxnDevice->getPatchGeneration(), model.formatNumber);
    EXPECT_TRUE (zxnDevice->isTunerSupported());
    EXPECT_TRUE (zxnDevice->isTimerRunning());
    EXPECT_TRUE (zxnDevice->isEditMode());
    EXPECT_FALSE (zxnDevice->isTransferMode());

    // Every cell holds the pedal's image, parsed into its patch.
    const juce::ScopedLock sl (zxnDevice->getLock());
    for (int cell = 0; cell < model.numPatches; ++cell)
    {
        ASSERT_EQ (bytesOf (zxnDevice->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << cell;
        ASSERT_NE (zxnDevice->getPatchSlot (cell), nullptr) << cell;
    }
    // The second cell is decoded by the emulator's own image class, which gives the name and
    // comment a source apart from the program's parser.
    kz::emulator::ZxnPatchImage second;
    const auto secondImage = bytesOf (pedal->getCellImage (1));
    ASSERT_TRUE (second.decode (secondImage));
    EXPECT_EQ (zxnDevice->getPresetName (1), juce::String (second.name));
    EXPECT_EQ (zxnDevice->getPresetDescription (1), juce::String (second.comment));
    EXPECT_EQ (zxnDevice->getCurrentCell(), 0) << "activation selected the last used cell";

    hrdw->closeDevice();
}

// The model id itself becomes the test's name suffix, so ids must stay unique and hold only
// characters that GoogleTest allows in names.
INSTANTIATE_TEST_SUITE_P (EightModels, ZxnContract,
                          ::testing::Values ("zg5n", "zg3n", "zg3xn", "zb3n", "zg1f", "zg1xf", "zb1f", "zb1xf"),
                          [] (const auto& info) { return info.param; });
} // namespace
