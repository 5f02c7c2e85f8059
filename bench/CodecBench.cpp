// Decoding and encoding one patch per family, and writing and reading a backup file of 100 cells.

#include "bench/BenchSupport.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "zoom/app/PlimModelFactory.h"
#include "zoom/classic/ClassicModels.h"
#include "zoom/classic/ZoomPatchData.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/VirtualMidiPortSystem.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNModels.h"
#include "zoom/zxn/ZxNPatchData.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::File shippedCatalogues() { return juce::File (KZ_SHIPPED_CATALOGUES); }

/** A real G3n patch whose chain holds five effects, decoded by the G3n's own catalogue. */
void BM_Codec_G3nPtcf5Effects (benchmark::State& state)
{
    const auto& model = kz::emulator::ZxnModel::byId ("zg3n");
    // The device exists only to decode against; it is never opened here, so this benchmark needs
    // no ports and no emulated pedal.
    auto device = createZxNModel (nullptr, model.subType, "Zoom G3n");
    std::vector<uint8_t> image;

    // Takes the first real patch whose decoded chain has exactly five effects, so repeated runs
    // measure the same image. The image stays empty when none matches, which the check after the
    // loop turns into a skipped benchmark.
    for (auto& real : kz::emulator::ZxnPatchMemory::realPatches (model))
    {
        ZxNPatchData probe (device.get());
        probe.setRawData (std::make_shared<PlimRawPresetData> (real.image.data(), (int)real.image.size()));
        PlimEffectInfoSet set;
        int selected = 0;
        probe.getEffects (set, selected);

        if (set.effects.size() == 5)
        {
            image = real.image;
            break;
        }
    }

    if (image.empty())
    {
        state.SkipWithError ("no real G3n patch with five effects");
        return;
    }

    // One patch object serves every iteration, so its construction stays out of the measured time.
    ZxNPatchData patch (device.get());
    int flip = 0;

    for (auto _ : state)
    {
        // Decode a fresh copy of the image, take its chain as the editor does, change one value and
        // encode the image again.
        auto error = patch.setRawData (std::make_shared<PlimRawPresetData> (image.data(), (int)image.size()));
        PlimEffectInfoSet set;
        int selected = 0;
        patch.getEffects (set, selected);
        // The first iteration sets 100, the second 90, the third 100 again, so the value written
        // is not the same each time.
        patch.setVolume (flip++ & 1 ? 90 : 100);

        // A failed decode short-circuits the test, so the image is encoded only after a clean
        // decode.
        if (error.isNotEmpty() || ! patch.writeImage())
        {
            state.SkipWithError ("the patch did not decode or encode");
            break;
        }

        benchmark::DoNotOptimize (patch.getRawData()->getData());
    }
}

/** The factory patch with the most effects of a classic model (MS-50G, G1on). */
void BM_Codec_Classic (benchmark::State& state, PlimModel model)
{
    const auto& row = PlimModelRecord::get (model);
    auto device = zoom::createClassicModel (nullptr, row.familyId, row.displayName);
    const auto& factory = device->getEffectFactory();
    kz::emu::ClassicFactoryPatches patches (
        row.familyId, row.getLatestFirmware(),
        kz::emu::ClassicFactoryPatches::catalogueFor (row.familyId, shippedCatalogues()));

    // Each call gives a codec with no earlier patch in it. Both lookups hold the factory by
    // reference, so a codec must not outlive this function's locals.
    const auto makeCodec = [&]
    {
        auto codec = std::make_unique<ZoomPatchData> (
            row.familyId, false,
            [&factory] (int id) -> std::optional<ZoomPatchData::CatalogueEntry>
            {
                const auto& effect = factory->getEffectInfo (id);
                // An id the catalogue does not know gives no entry, and a known effect without a
                // group is reported with group 0.
                if (effect == nullptr)
                    return std::nullopt;
                return ZoomPatchData::CatalogueEntry{ effect->getGroup() != nullptr ? effect->getGroup()->id : 0,
                                                      (int)effect->getVersionMask() };
            });
        codec->setEffectSource ([&factory] (int id) { return factory->getEffectInfo (id); });
        return codec;
    };

    juce::MemoryBlock image;
    // Starting below zero lets even a patch with no effects become the first candidate. With
    // counts of 0, 3, 3 and 5 the image is replaced at the first, second and fourth cell; a tie
    // keeps the earlier one.
    int mostEffects = -1;

    for (int cell = 0; cell < 50; ++cell)
    {
        auto candidate = patches.makeImage (cell);
        auto probe = makeCodec();

        // The codec gets a copy of its own, so the candidate kept below is the image as it was
        // made, whatever the codec does with its block.
        if (probe->setRawData (std::make_shared<juce::MemoryBlock> (candidate)).wasOk() &&
            probe->getEffectCount() > mostEffects)
        {
            mostEffects = probe->getEffectCount();
            image = candidate;
        }
    }

    // Covers both no patch decoding (-1) and only empty chains (0). The timed loop changes the
    // first effect of the chain before it looks at the decode result, so it relies on an image
    // that has already decoded here with at least one effect.
    if (mostEffects < 1)
    {
        state.SkipWithError ("no factory patch decodes");
        return;
    }

    auto codec = makeCodec();
    int flip = 0;

    for (auto _ : state)
    {
        const auto decoded = codec->setRawData (std::make_shared<juce::MemoryBlock> (image));
        PlimEffectInfoSet set;
        int selected = 0;
        codec->getEffects (set, &selected);
        auto chain = codec->getChain();
        // Alternates the first parameter of the first effect between 0 and 1, starting with 0.
        chain[0].params[0] = flip++ & 1;

        if (decoded.failed() ||
            codec->setChain (chain, codec->getPatchValues(), selected) == ZoomPatchData::WriteResult::failed)
        {
            state.SkipWithError ("the patch did not decode or encode");
            break;
        }

        benchmark::DoNotOptimize (codec->getRawData()->getData());
    }

    state.counters["effects"] = mostEffects;
}

/** A backup of an emulated B1on's 100 cells, written to a file and read back. */
class BackupFixture
{
public:
    // Opens the emulated pedal through the manager and copies every cell into a preset record. If
    // the pedal does not connect within the default time-out, the device stays null and the
    // presets stay empty, so a user must check the number of presets before touching the device.
    BackupFixture()
    {
        const auto setup = kz::emu::PedalSetup::forModel (PlimModel::B1on);
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue = kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, shippedCatalogues());
        pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));

        manager->setModelFactory (&PlimModelFactory::create);
        manager->setIdleCheck ([] { return true; });
        manager->scanDevices();
        manager->stopScanning();
        manager->openDevice (0);

        if (! kz::bench::spinUntil ([this] { return manager->isDeviceConnected(); }))
            return;

        device = manager->getDevice();

        for (int cell = 0; cell < device->getNumCells(); ++cell)
        {
            auto record = std::make_shared<PlimPresetInfo>();
            record->fromDeviceCell (*device, cell);
            presets.push_back (record);
        }
    }

    // Closes the device while the ports and the pedal still exist, then runs the message loop for
    // 20 ms so that messages already posted can be handled before the members go.
    ~BackupFixture()
    {
        manager->closeDevice();
        kz::bench::spin (20);
    }

    // Declared first because the manager's initialiser and the pedal both use it; members are
    // destroyed in reverse order, so it also goes last.
    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    std::shared_ptr<PlimHrdwDeviceManager> manager = std::make_shared<PlimHrdwDeviceManager> (ports);
    std::shared_ptr<PlimDevice> device;
    PlimFileManager::Presets presets;
};

void BM_BackupFile_WriteAndParse100Cells (benchmark::State& state)
{
    // Loading the pedal happens once, outside the timed loop; only writing and reading the file is
    // measured.
    BackupFixture fixture;

    if (fixture.presets.size() != 100)
    {
        state.SkipWithError ("the pedal did not load");
        return;
    }

    auto& files = *fixture.device->getFileManager();
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench." + files.getBackupExtension());

    for (auto _ : state)
    {
        auto error = files.writePatchFile (cmn::FileURL (file), fixture.presets);
        PlimFileManager::Presets read;

        if (error.isEmpty())
        {
            // The stream lives only in this block, so the file is closed again before the next
            // iteration writes to the same path.
            juce::FileInputStream in (file);
            error = files.readPatchFile (&in, read, false, file.getFullPathName());
        }

        if (error.isNotEmpty() || read.size() != 100)
        {
            state.SkipWithError (("the backup did not round-trip: " + error).toRawUTF8());
            break;
        }
    }

    // The size has to be read before the file is deleted.
    state.counters["bytes"] = (double)file.getSize();
    file.deleteFile();
}
} // namespace

BENCHMARK (BM_Codec_G3nPtcf5Effects)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_Codec_Classic, ms50g, PlimModel::Ms50g)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_Codec_Classic, g1on, PlimModel::G1on)->Unit (benchmark::kMicrosecond);
// Measured by wall clock, because time spent waiting for the disk does not show up as CPU time.
BENCHMARK (BM_BackupFile_WriteAndParse100Cells)->Unit (benchmark::kMillisecond)->UseRealTime();
