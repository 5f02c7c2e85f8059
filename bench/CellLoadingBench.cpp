// Loading every cell of an emulated pedal with no latency, per model family, next to the bare cost of
// moving the same messages through the virtual ports.

#include "bench/BenchSupport.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "zoom/app/PlimModelFactory.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace
{
using kz::emu::PedalEmulator;
using kz::emu::TrafficLog;

enum class Family
{
    g3n,
    ms50g,
    b1on
};

const juce::File shippedCatalogues() { return juce::File (KZ_SHIPPED_CATALOGUES); }

/** An emulated pedal of the family on a port system of its own. */
std::unique_ptr<PedalEmulator> makePedal (Family family, VirtualMidiPortSystem& ports)
{
    if (family == Family::g3n)
        return kz::emulator::makeZxnPedal (ports, kz::emulator::ZxnModel::byId ("zg3n"),
                                           shippedCatalogues().getChildFile ("effects-zxn.xml"));

    const auto setup = kz::emu::PedalSetup::forModel (family == Family::ms50g ? PlimModel::Ms50g : PlimModel::B1on);
    auto pedal = std::make_unique<PedalEmulator> (ports, setup);
    kz::emu::ClassicProtocol::Options options;
    options.factoryCatalogue = kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, shippedCatalogues());
    pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));
    return pedal;
}

/** The program's side: a device manager with the product's models over the pedal's ports, scanned. */
struct Program
{
    explicit Program (std::shared_ptr<VirtualMidiPortSystem> portsToUse)
        : manager (std::make_shared<PlimHrdwDeviceManager> (std::move (portsToUse)))
    {
        manager->setModelFactory (&PlimModelFactory::create);
        manager->setIdleCheck ([] { return true; });
        manager->scanDevices();
        manager->stopScanning();
    }

    ~Program()
    {
        manager->stopScanning();
        manager->closeDevice();
        kz::bench::spin (20);
    }

    /** Opens the pedal and waits until every cell is read; false when that failed. */
    bool openAndLoad()
    {
        if (manager->getDeviceNames().size() != 1)
            return false;

        manager->openDevice (0);
        return kz::bench::spinUntil ([this] { return manager->isDeviceConnected(); }, 60000);
    }

    std::shared_ptr<PlimHrdwDeviceManager> manager;
};

/** One request the program sent while loading and the number of replies the pedal sent to it. */
struct Exchange
{
    juce::MidiMessage request;
    int replies = 0;
};

/** What the program and the pedal said to each other during a whole load, from the pedal's log. */
std::vector<Exchange> recordLoad (Family family, int& numCells)
{
    auto ports = std::make_shared<VirtualMidiPortSystem>();
    auto pedal = makePedal (family, *ports);
    Program program (ports);
    pedal->getTraffic().clear();

    if (! program.openAndLoad())
        return {};

    numCells = program.manager->getDevice()->getNumCells();
    std::vector<Exchange> script;

    for (auto& entry : pedal->getTraffic().getEntries())
    {
        if (entry.direction == TrafficLog::Direction::toPedal)
            script.push_back ({ entry.message, 0 });
        else if (! script.empty())
            ++script.back().replies;
    }

    return script;
}

/** Counts the messages arriving on an input port and lets a thread wait for a count. */
class ReplyCounter : public MidiInputHandler
{
public:
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage&) override
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
        }
        arrived.notify_one();
    }

    /** Waits until the count reaches target; false after a second without it. */
    bool waitFor (long target)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return arrived.wait_for (lock, std::chrono::seconds (1), [&] { return count >= target; });
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    long count = 0;
};

void setCellCounters (benchmark::State& state, int numCells)
{
    // Seconds per cell (shown as a time per cell) and the number of cells of the family.
    state.counters["per_cell"] = benchmark::Counter ((double)numCells, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["cells"] = numCells;
}

/** The program opens the pedal and reads every cell. */
void BM_CellLoad_Program (benchmark::State& state, Family family)
{
    int numCells = 0, sends = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto ports = std::make_shared<VirtualMidiPortSystem>();
        auto pedal = makePedal (family, *ports);
        auto program = std::make_unique<Program> (ports);
        pedal->getTraffic().clear();
        state.ResumeTiming();

        if (! program->openAndLoad())
        {
            state.SkipWithError ("the pedal did not load");
            break;
        }

        state.PauseTiming();
        numCells = program->manager->getDevice()->getNumCells();
        sends = pedal->getTraffic().count (TrafficLog::Direction::toPedal);
        program.reset();
        pedal.reset();
        state.ResumeTiming();
    }

    // Every message the program sends is followed by a pause of sendPauseMs (pedals need the time), so a
    // load takes at least sends x that pause whatever the program does.
    state.counters["sends"] = sends;
    state.counters["send_pause_ms"] = PlimHrdwDevice::sendPauseMs;
    setCellCounters (state, numCells);
}

/** The same requests sent one after the other straight to the emulated pedal, each waiting for as many
    replies as the pedal gave the program: the cost of the ports and the emulator alone. */
void BM_CellLoad_BarePorts (benchmark::State& state, Family family)
{
    int numCells = 0;
    const auto script = recordLoad (family, numCells);

    if (script.empty())
    {
        state.SkipWithError ("the pedal did not load");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        auto ports = std::make_shared<VirtualMidiPortSystem>();
        auto pedal = makePedal (family, *ports);
        const auto name = pedal->getSetup().portName;
        ReplyCounter counter;
        auto input = ports->openInput (ports->getInputNames().indexOf (name), name, &counter);
        auto output = ports->openOutput (ports->getOutputNames().indexOf (name), name);
        input->start();
        long expected = 0;
        state.ResumeTiming();

        for (auto& exchange : script)
        {
            output->sendMessageNow (exchange.request);
            expected += exchange.replies;

            if (exchange.replies > 0 && ! counter.waitFor (expected))
            {
                state.SkipWithError ("the pedal did not answer");
                break;
            }
        }

        state.PauseTiming();
        input.reset();
        output.reset();
        pedal.reset();
        state.ResumeTiming();
    }

    state.counters["messages"] = (double)script.size();
    setCellCounters (state, numCells);
}

} // namespace

#define KZ_CELL_BENCH(name, family)                                                                                    \
    BENCHMARK_CAPTURE (name, family, Family::family)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0)

KZ_CELL_BENCH (BM_CellLoad_Program, g3n);
KZ_CELL_BENCH (BM_CellLoad_BarePorts, g3n);
KZ_CELL_BENCH (BM_CellLoad_Program, ms50g);
KZ_CELL_BENCH (BM_CellLoad_BarePorts, ms50g);
KZ_CELL_BENCH (BM_CellLoad_Program, b1on);
KZ_CELL_BENCH (BM_CellLoad_BarePorts, b1on);
