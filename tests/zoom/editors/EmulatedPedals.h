#pragma once

#include "zoom/device_link/LinkFixture.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "zoom/classic/ZoomMs50g.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNModels.h"

namespace editors_test
{
/** A device of a model connected to an emulated pedal of that model (identity exchanged, the ZxN
    device's information and effect list read), on a clock that runs along with real time. */
class EmulatedPedal
{
public:
    /** An emulated G3n. */
    static std::unique_ptr<EmulatedPedal> g3n() { return zxn ("zg3n"); }

    /** An emulated ZxN pedal of the model id. */
    static std::unique_ptr<EmulatedPedal> zxn (const std::string& modelId)
    {
        auto p = std::unique_ptr<EmulatedPedal> (new EmulatedPedal());
        const auto& model = kz::emulator::ZxnModel::byId (modelId);
        const auto catalogue = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-zxn.xml");
        p->pedal = kz::emulator::makeZxnPedal (*p->ports, model, catalogue, p->clock);
        auto device = createZxNModel (p->manager.get(), model.subType, "Test Pedal");
        device->setPortSystem (p->ports);
        device->setClock (p->clock);
        p->device = device;
        p->manager->makeCurrent (device);

        if (device->open (p->outputIndex(), p->inputIndex(), true).isNotEmpty() ||
            device->queryDeviceInfo().isNotEmpty())
            return nullptr;

        return p;
    }

    /** An emulated MS-50G. */
    static std::unique_ptr<EmulatedPedal> ms50g()
    {
        auto p = std::unique_ptr<EmulatedPedal> (new EmulatedPedal());
        const auto setup = kz::emu::PedalSetup::forModel (PlimModel::Ms50g);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue =
            kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, juce::File (KZ_SHIPPED_CATALOGUES));
        p->pedal = std::make_unique<kz::emu::PedalEmulator> (*p->ports, setup, p->clock);
        p->pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));
        auto device =
            std::make_shared<zoom::ZoomMs50g> (p->manager.get(), PlimModelRecord::get (PlimModel::Ms50g).displayName);
        device->setPortSystem (p->ports);
        device->setClock (p->clock);
        p->device = device;
        p->manager->makeCurrent (device);

        if (device->open (p->outputIndex(), p->inputIndex(), true).isNotEmpty())
            return nullptr;

        return p;
    }

    ~EmulatedPedal()
    {
        if (device != nullptr)
            device->close();
        kz::test::pump (20);
        ProgressRunner::set (nullptr);
    }

    std::shared_ptr<PlimEffectFactory> factory() { return device->getEffectFactory(); }

    /** Opens the device again, this time reading every cell as the program does when a pedal opens;
        true once all are loaded and the last messages of the load have reached the pedal. */
    bool loadCells()
    {
        device->close();
        if (device->open (outputIndex(), inputIndex(), false).isNotEmpty())
            return false;
        if (! kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 60000) ||
            manager->opened.back().error.isNotEmpty())
            return false;

        // Made current as the device manager does; the device keeps polling the pedal as in the program.
        device->activate();
        device->requestCurrentCellIndex (true);
        if (! kz::test::waitUntil ([this] { return device->getCurrentCell() >= 0; }, 5000))
            return false;
        kz::test::settle (*ports, 300);
        return true;
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock> (100000);
    std::shared_ptr<link_test::HeadlessProgressRunner> runner = std::make_shared<link_test::HeadlessProgressRunner>();
    std::shared_ptr<link_test::RecordingManager> manager = std::make_shared<link_test::RecordingManager>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    std::shared_ptr<PlimDevice> device;

private:
    EmulatedPedal()
    {
        ProgressRunner::set (runner);
        clock->setAutoAdvance (true);
    }

    int inputIndex() { return ports->getInputNames().indexOf (pedal->getSetup().portName); }
    int outputIndex() { return ports->getOutputNames().indexOf (pedal->getSetup().portName); }
};
} // namespace editors_test
