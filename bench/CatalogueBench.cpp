// Reading each shipped effect catalogue and building each model's effect factory.

#include "bench/BenchSupport.h"

#include "cmn/core/BinResManager.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "zoom/app/PlimModelFactory.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <benchmark/benchmark.h>

namespace
{
/** Unpacking a catalogue from the program's resources and parsing its XML. */
void BM_Catalogue_Read (benchmark::State& state, int resourceId)
{
    std::size_t effects = 0;

    for (auto _ : state)
    {
        auto root = juce::parseXML (cmn::BinResManager::getString (resourceId));

        if (root == nullptr)
        {
            state.SkipWithError ("the catalogue does not parse");
            break;
        }

        effects = 0;
        for (auto* e : root->getChildIterator())
            effects += (std::size_t)e->getNumChildElements();
    }

    state.counters["elements"] = (double)effects;
}

/** A model's effect factory, built for the firmware an emulated pedal of the model reported. */
void BM_EffectFactory (benchmark::State& state, PlimModel model)
{
    const auto& row = PlimModelRecord::get (model);
    auto ports = std::make_shared<VirtualMidiPortSystem>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;

    if (row.familyId == PlimModelRecord::zxnFamilyId)
    {
        pedal = kz::emulator::makeZxnPedal (*ports, kz::emulator::ZxnModel::byId (row.modelId.toStdString()),
                                            juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-zxn.xml"));
    }
    else
    {
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, kz::emu::PedalSetup::forModel (model));
        pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol>());
    }

    PlimHrdwDeviceManager manager (ports);
    const auto name = pedal->getSetup().portName;
    auto device = PlimModelFactory::create (
        manager, row.familyId, row.subType == PlimModelRecord::anySubType ? 0 : row.subType, row.displayName);

    if (device == nullptr)
    {
        state.SkipWithError ("no device for the model");
        return;
    }

    device->setPortSystem (ports);
    const auto error =
        device->open (ports->getOutputNames().indexOf (name), ports->getInputNames().indexOf (name), true);

    if (error.isNotEmpty())
    {
        device->close();
        state.SkipWithError (("the pedal was not identified: " + error).toRawUTF8());
        return;
    }

    std::size_t effects = 0;
    const auto sendsBefore = pedal->getTraffic().count (kz::emu::TrafficLog::Direction::toPedal);

    // Built as the device builds its own on first use, while it is connected (the catalogue is
    // filtered by the model and firmware it reported, and a ZxN model reads the pedal's effect list).
    for (auto _ : state)
    {
        auto factory = device->createEffectFactory();

        if (factory == nullptr)
        {
            state.SkipWithError ("no effect factory");
            break;
        }

        factory->loadEffectInfos();
        factory->loadRanks();
        effects = factory->getEffects().size();
    }

    // Every message to the pedal is followed by a pause the pedal needs: the table takes those away to show
    // the factory's own time.
    const auto sends = pedal->getTraffic().count (kz::emu::TrafficLog::Direction::toPedal) - sendsBefore;
    device->close();

    state.counters["effects"] = (double)effects;
    state.counters["sends"] = state.iterations() > 0 ? (double)sends / (double)state.iterations() : 0.0;
    state.counters["send_pause_ms"] = PlimHrdwDevice::sendPauseMs;
}
} // namespace

BENCHMARK_CAPTURE (BM_Catalogue_Read, effects_1on, (int)PlimResources::effectsClassic1on)
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Catalogue_Read, effects_ms, (int)PlimResources::effectsClassicMs)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Catalogue_Read, effects_zxn, (int)PlimResources::effectsZxn)->Unit (benchmark::kMillisecond);

#define KZ_FACTORY_BENCH(model)                                                                                        \
    BENCHMARK_CAPTURE (BM_EffectFactory, model, PlimModel::model)->Unit (benchmark::kMillisecond)
KZ_FACTORY_BENCH (B1on);
KZ_FACTORY_BENCH (B1Xon);
KZ_FACTORY_BENCH (G1onAK);
KZ_FACTORY_BENCH (G1on);
KZ_FACTORY_BENCH (G1Xon);
KZ_FACTORY_BENCH (G1XonK);
KZ_FACTORY_BENCH (Ms50g);
KZ_FACTORY_BENCH (Ms60b);
KZ_FACTORY_BENCH (Ms70cdr);
KZ_FACTORY_BENCH (B1Four);
KZ_FACTORY_BENCH (B1XFour);
KZ_FACTORY_BENCH (G1Four);
KZ_FACTORY_BENCH (G1XFour);
KZ_FACTORY_BENCH (B3n);
KZ_FACTORY_BENCH (G3n);
KZ_FACTORY_BENCH (G3Xn);
KZ_FACTORY_BENCH (G5n);
