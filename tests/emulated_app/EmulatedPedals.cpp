#include "emulated_app/EmulatedPedals.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPedalActions.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "cmn/core/AppServices.h"
#include "zoom/app/PlimAppAdapter.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"

#include <cstdio>
#include <utility>

namespace kz::emulated
{
namespace
{
    juce::String environment (const char* name) { return juce::SystemStats::getEnvironmentVariable (name, {}); }

    /** Writes the pedal's cells to a file, one line "<cell> <hex>" each; replaced whole, so a reader never sees
        half of it. */
    void writePedalMemory (const kz::emu::PedalEmulator& pedal, const juce::File& file)
    {
        juce::String text;

        for (int cell = 0; cell < pedal.getNumCells(); ++cell)
        {
            const auto image = pedal.getCellImage (cell);
            text << cell << " " << juce::String::toHexString (image.getData(), (int)image.getSize(), 0) << "\n";
        }

        file.replaceWithText (text);
    }
} // namespace

const PlimModelRecord* findModel (const juce::String& modelId)
{
    for (auto& row : PlimModelRecord::getAll())
        if (row.modelId.equalsIgnoreCase (modelId))
            return &row;

    return nullptr;
}

std::unique_ptr<kz::emu::PedalEmulator> makePedal (VirtualMidiPortSystem& ports, const PlimModelRecord& row)
{
    const juce::File catalogues (KZ_SHIPPED_CATALOGUES);

    if (row.familyId == PlimModelRecord::zxnFamilyId)
    {
        // With the player's side in front of the protocol: like a real ZxN pedal it answers a selection with
        // its own bank select and program change, which is how the program learns that the pedal switched.
        const auto& model = kz::emulator::ZxnModel::byId (row.modelId.toStdString());
        const auto catalogue = catalogues.getChildFile ("effects-zxn.xml");
        kz::emulator::ZxnProtocol* protocol = nullptr;
        auto pedal = kz::emulator::makeZxnLivePedal (ports, model, catalogue, {}, nullptr, &protocol);
        protocol->getFiles().fillForModel (model, catalogue);
        return pedal;
    }

    for (int m = 0; m <= (int)PlimModel::G5n; ++m)
    {
        if (&PlimModelRecord::get ((PlimModel)m) != &row)
            continue;

        const auto setup = kz::emu::PedalSetup::forModel ((PlimModel)m);
        auto pedal = std::make_unique<kz::emu::PedalEmulator> (ports, setup);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue = kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, catalogues);
        pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));
        return pedal;
    }

    return nullptr;
}

/** Opens the first pedal the scan finds and marks when its cells are read. */
class EmulatedApplication::FirstPedalOpener : public PlimDeviceManager::Listener
{
public:
    FirstPedalOpener (std::shared_ptr<PlimHrdwDeviceManager> managerToWatch, juce::File ready,
                      std::function<void()> whenReady)
        : manager (std::move (managerToWatch)),
          readyFile (std::move (ready)),
          onReady (std::move (whenReady))
    {
        manager->addListener (this);
    }

    ~FirstPedalOpener() override { manager->removeListener (this); }

    void deviceListChanged() override
    {
        if (! manager->isDeviceConnected() && ! manager->getDeviceNames().isEmpty())
            manager->openDevice (0);
    }

    void currentDeviceChanged() override
    {
        if (! manager->isDeviceConnected())
            return;

        if (onReady)
            std::exchange (onReady, nullptr)();

        if (readyFile != juce::File())
            readyFile.create();
    }

private:
    std::shared_ptr<PlimHrdwDeviceManager> manager;
    juce::File readyFile;
    std::function<void()> onReady;
};

/** Sets the "key=value" of a file in the settings once the file appears, then deletes the file. */
class EmulatedApplication::SettingChanger : private juce::Timer
{
public:
    explicit SettingChanger (juce::File watched)
        : file (std::move (watched))
    {
        startTimer (50);
    }

private:
    void timerCallback() override
    {
        auto* services = cmn::AppServices::get();

        if (! file.existsAsFile() || services == nullptr || services->getSettings() == nullptr)
            return;

        const auto line = file.loadFileAsString().trim();
        services->getSettings()->setValue (line.upToFirstOccurrenceOf ("=", false, false),
                                           line.fromFirstOccurrenceOf ("=", false, false));
        file.deleteFile();
    }

    juce::File file;
};

/** Moves the open pedal's current patch to the position a file names once the file appears, then deletes
    the file. */
class EmulatedApplication::MoveStarter : private juce::Timer
{
public:
    explicit MoveStarter (juce::File watched)
        : file (std::move (watched))
    {
        startTimer (50);
    }

private:
    void timerCallback() override
    {
        auto* adapter = PlimMain::getAdapterIfReady();
        auto manager = adapter != nullptr ? adapter->getDeviceManager() : nullptr;

        if (! file.existsAsFile() || manager == nullptr || manager->getDevice() == nullptr)
            return;

        const auto target = file.loadFileAsString().trim().getIntValue();
        file.deleteFile();
        stopTimer();
        manager->getDevice()->insertCellToCurrentCellPos (target);
    }

    juce::File file;
};

EmulatedApplication::EmulatedApplication()
    : ports (std::make_shared<VirtualMidiPortSystem>())
{
}

EmulatedApplication::~EmulatedApplication() = default;

void EmulatedApplication::initialise (const juce::String& commandLine)
{
    for (auto& id : juce::StringArray::fromTokens (environment ("KZ_EMULATED_PEDALS"), ",", {}))
    {
        if (auto* row = findModel (id.trim()))
        {
            if (auto pedal = makePedal (*ports, *row))
                pedals.push_back (std::move (pedal));
        }
        else
        {
            std::fprintf (stderr, "KZ_EMULATED_PEDALS: no model \"%s\"\n", id.toRawUTF8());
        }
    }

    if (const auto memoryFile = environment ("KZ_EMULATED_MEMORY_FILE"); memoryFile.isNotEmpty() && ! pedals.empty())
    {
        auto& first = *pedals.front();
        const juce::File file (memoryFile);
        writePedalMemory (first, file);
        first.setCellWrittenCallback ([&first, file] (int) { writePedalMemory (first, file); });
    }

    PlimAppAdapter::setPortSystem (ports);
    PlimApplication::initialise (commandLine);

    if (environment ("KZ_EMULATED_OPEN") == "first")
        if (auto* adapter = PlimMain::getAdapterIfReady())
            if (auto manager = adapter->getDeviceManager())
                opener = std::make_unique<FirstPedalOpener> (
                    manager, juce::File (environment ("KZ_EMULATED_READY_FILE")),
                    [this]
                    {
                        // Slowed only once the cells are read, so that a slow pedal does not make a slow start.
                        if (const auto latency = environment ("KZ_EMULATED_LATENCY_MS").getIntValue(); latency > 0)
                            for (auto& pedal : pedals)
                                pedal->setLatency (latency);
                    });

    if (const auto settingFile = environment ("KZ_EMULATED_SETTING_FILE"); settingFile.isNotEmpty())
        settingChanger = std::make_unique<SettingChanger> (juce::File (settingFile));

    if (const auto moveFile = environment ("KZ_EMULATED_MOVE_FILE"); moveFile.isNotEmpty())
        moveStarter = std::make_unique<MoveStarter> (juce::File (moveFile));
}

void EmulatedApplication::shutdown()
{
    opener.reset();
    settingChanger.reset();
    moveStarter.reset();
    PlimApplication::shutdown();
    // The pedals stay plugged in until the application object goes, so that a test can look at what the
    // program left them in.
    writeExitReport (juce::File (environment ("KZ_EMULATED_EXIT_REPORT")));
}

void EmulatedApplication::writeExitReport (const juce::File& file) const
{
    if (file == juce::File())
        return;

    juce::String report;

    for (size_t i = 0; i < pedals.size(); ++i)
    {
        report << "pedal " << (int)i << " edit-mode " << (pedals[i]->isEditMode() ? "on" : "off") << "\n";

        for (auto& message : pedals[i]->getTraffic().getMessages (kz::emu::TrafficLog::Direction::toPedal))
            report << "sent " << kz::emu::TrafficLog::toHex (message) << "\n";
    }

    file.replaceWithText (report);
}
} // namespace kz::emulated
