#include "FilesFixture.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/classic/ClassicImagePacking.h"
#include "emulator/classic/ClassicPatchFormat.h"
#include "zoom/classic/ZoomB1on.h"
#include "zoom/classic/ZoomMs50g.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimHrdwDevice.h"

using namespace files_test;

namespace
{
/** Real time running ten times faster, so that the restore's pauses shrink. The pedal answers at once:
    a pause first lets every message on the link arrive, however slowly the machine runs, so that the
    restore never sees a pedal slower than its pauses allow for. */
class FastClock : public DeviceClock
{
public:
    explicit FastClock (std::weak_ptr<VirtualMidiPortSystem> portsToUse)
        : ports (std::move (portsToUse))
    {
    }

    juce::uint32 now() const override { return juce::Time::getMillisecondCounter() * 10; }
    void sleep (int ms) override
    {
        if (auto p = ports.lock())
            p->waitUntilDelivered();
        juce::Thread::sleep (juce::jmax (1, ms / 10));
    }
    bool wait (juce::WaitableEvent& event, int ms) override
    {
        return event.wait (ms < 0 ? -1 : juce::jmax (1, ms / 10));
    }

private:
    std::weak_ptr<VirtualMidiPortSystem> ports;
};

/** An MS-50G on the MIDI link; no effect factory, so records are checked by family id alone. */
class Ms50g : public PlimHrdwDevice
{
public:
    explicit Ms50g (const juce::String& name)
        : PlimHrdwDevice (nullptr, 0x58, name)
    {
    }
    int getNumCells() const override { return 50; }
    juce::String getModelId() const override { return "Ms50g"; }
};

class EmulatorRestore : public FilesTest
{
protected:
    struct Pedal
    {
        std::unique_ptr<kz::emu::PedalEmulator> emulator;
        std::shared_ptr<PlimHrdwDevice> device;
    };

    /** A pedal on the link: by default a bare MIDI device of the family; with the model class,
        the product's own MS-50G (its catalogue checks every record) with the pedal's factory
        patches or, without them, the pedal's empty patches. */
    Pedal plugIn (const juce::String& portName, bool modelClass = false, bool factoryPatches = false)
    {
        Pedal p;
        kz::emu::ClassicProtocol::Options options;
        options.echoProgramChange = true;
        options.familySizedImages = modelClass;

        if (factoryPatches)
            options.factoryCatalogue = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-ms.xml");

        p.emulator = std::make_unique<kz::emu::PedalEmulator> (
            *ports, kz::emu::PedalSetup::forModel (PlimModel::Ms50g, portName), clock);
        p.emulator->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));

        if (modelClass)
            p.device = std::make_shared<zoom::ZoomMs50g> (nullptr, "Zoom MS-50g");
        else
            p.device = std::make_shared<Ms50g> ("Zoom MS-50g");
        p.device->setPortSystem (ports);
        p.device->setClock (clock);
        return p;
    }

    bool openAndLoad (Pedal& p)
    {
        const auto runs = runner->runs.size();
        const auto error = p.device->open (ports->getOutputNames().indexOf (p.emulator->getSetup().portName),
                                           ports->getInputNames().indexOf (p.emulator->getSetup().portName), false);
        if (error.isNotEmpty() || ! runner->waitForCompletion (runs + 1, 20000))
            return false;
        p.device->stopTimer(); // no polls between the steps of the test
        return p.device->isConnected();
    }

    /** Waits for the messages still on their way to the second pedal: true once every cell of
        the two pedals holds the same image. */
    static bool pedalsAgree (Pedal& a, Pedal& b)
    {
        return kz::test::waitUntil (
            [&]
            {
                for (int cell = 0; cell < 50; ++cell)
                    if (a.emulator->getCellImage (cell) != b.emulator->getCellImage (cell))
                        return false;
                return true;
            },
            10000);
    }

    void TearDown() override
    {
        for (auto* p : { &first, &second })
            if (p->device != nullptr)
                p->device->close();
        FilesTest::TearDown();
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<FastClock> clock = std::make_shared<FastClock> (ports);
    Pedal first, second;
};
} // namespace

TEST_F (EmulatorRestore, BackupOfOnePedalRestoredIntoAnotherLeavesIdenticalCells)
{
    first = plugIn ("ZOOM MS-50G A");
    second = plugIn ("ZOOM MS-50G B");

    // The first pedal's patches differ from the second's in one data byte per cell.
    for (int cell = 0; cell < 50; ++cell)
    {
        auto image = first.emulator->getCellImage (cell);
        static_cast<juce::uint8*> (image.getData())[10] = (juce::uint8) (cell + 1);
        first.emulator->setCellImage (cell, image);
    }

    ASSERT_TRUE (openAndLoad (first));
    const auto backup = file ("pedal.Ms50g_Backup");
    dialogs->answer = cmn::FileURL (backup);
    first.device->getFileManager()->createBackup();
    ASSERT_TRUE (backup.existsAsFile());

    ASSERT_TRUE (openAndLoad (second));
    second.emulator->getTraffic().clear();
    second.device->setCurrentCell (0);
    boxes->answer = 1;
    second.device->getFileManager()->restoreBackup ({}, cmn::FileURL (backup));
    ASSERT_TRUE (runner->waitForCompletion (3, 30000));
    EXPECT_EQ (shownTexts().joinIntoString ("\n"),
               "The backup \"pedal\" is complete.\n"
               "All existing \"Zoom MS-50g\" presets will be overwritten. Do you want to continue?\n"
               "The backup \"pedal\" is successfully restored.");

    // The restore ends once its last message is sent; the pedal takes it in a moment later.
    ASSERT_TRUE (pedalsAgree (first, second)) << "the pedal took in every write";
    for (int cell = 0; cell < 50; ++cell)
        EXPECT_EQ (second.emulator->getCellImage (cell), first.emulator->getCellImage (cell)) << "cell " << cell;

    // To the pedal, each cell but the current one is a select and then the patch written.
    std::vector<int> order;
    for (const auto& m : second.emulator->getTraffic().getMessages (kz::emu::TrafficLog::Direction::toPedal))
    {
        if (m.isProgramChange())
            order.push_back (m.getProgramChangeNumber());
        else if (m.getRawDataSize() > 5 && m.getRawData()[4] == 0x28)
            order.push_back (-1 - m.getRawData()[10] + 1); // -cell - 1 from the marker byte
    }
    std::vector<int> expected{ -1 };
    for (int cell = 1; cell < 50; ++cell)
    {
        expected.push_back (cell);
        expected.push_back (-1 - cell);
    }
    EXPECT_EQ (order, expected);
}

TEST_F (EmulatorRestore, AnUnpluggedPedalEndsTheRestoreCleanly)
{
    first = plugIn ("ZOOM MS-50G A");
    ASSERT_TRUE (openAndLoad (first));
    const auto backup = file ("pedal.Ms50g_Backup");
    dialogs->answer = cmn::FileURL (backup);
    first.device->getFileManager()->createBackup();
    shownTexts(); // lets the backup's message arrive
    boxes->requests.clear();

    bool unplugged = false;
    boxes->answer = 1;
    first.device->getFileManager()->restoreBackup ({}, cmn::FileURL (backup));
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            if (! unplugged && first.emulator->getNumReceived() > 20)
            {
                first.emulator->unplug();
                unplugged = true;
            }
            return runner->runs.size() == 2 && runner->runs[1]->completed.load();
        },
        30000));

    const auto texts = shownTexts();
    ASSERT_EQ (texts.size(), 2) << texts.joinIntoString ("\n");
    EXPECT_EQ (texts[1], "Device \"Zoom MS-50g\": connection lost.");
    EXPECT_FALSE (first.device->isRestoring());
    EXPECT_EQ (first.device->getBusyCount(), 0);
}

TEST_F (EmulatorRestore, ModelClassBackupRestoredIntoAnotherPedalLeavesIdenticalCells)
{
    first = plugIn ("ZOOM MS-50G A", true, true);
    second = plugIn ("ZOOM MS-50G B", true, false);
    ASSERT_NE (first.emulator->getCellImage (3), second.emulator->getCellImage (3));

    ASSERT_TRUE (openAndLoad (first));
    const auto backup = file ("factory.Ms50g_Backup");
    dialogs->answer = cmn::FileURL (backup);
    first.device->getFileManager()->createBackup();
    ASSERT_TRUE (backup.existsAsFile());

    ASSERT_TRUE (openAndLoad (second));
    second.device->setCurrentCell (0);
    boxes->answer = 1;
    second.device->getFileManager()->restoreBackup ({}, cmn::FileURL (backup));
    ASSERT_TRUE (runner->waitForCompletion (3, 30000));
    EXPECT_TRUE (shownTexts().contains ("The backup \"factory\" is successfully restored."));
    EXPECT_TRUE (pedalsAgree (first, second)) << "the pedal took in every write";

    for (int cell = 0; cell < 50; ++cell)
    {
        EXPECT_EQ (second.emulator->getCellImage (cell), first.emulator->getCellImage (cell)) << "cell " << cell;
        EXPECT_EQ (second.device->getPresetName (cell), first.device->getPresetName (cell)) << "cell " << cell;
    }
}

TEST_F (EmulatorRestore, RealPatchesSurviveTheWholeRoadExceptTheOneEdit)
{
    const auto blockBytes = [] (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const juce::uint8*> (block.getData());
        return Bytes (data, data + block.getSize());
    };

    // Two B1on pedals; the first holds the real factory patches of firmware 1.30 in their cells.
    const auto b1on = [this] (const juce::String& portName, bool factoryPatches)
    {
        Pedal p;
        kz::emu::ClassicProtocol::Options options;
        options.echoProgramChange = true;
        options.familySizedImages = true;
        if (factoryPatches)
            options.factoryCatalogue = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-1on.xml");
        p.emulator = std::make_unique<kz::emu::PedalEmulator> (
            *ports, kz::emu::PedalSetup::forModel (PlimModel::B1on, portName), clock);
        p.emulator->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));
        p.device = std::make_shared<zoom::ZoomB1on> (nullptr, "Zoom B1on");
        p.device->setPortSystem (ports);
        p.device->setClock (clock);
        return p;
    };

    first = b1on ("ZOOM B1ON A", true);
    second = b1on ("ZOOM B1ON B", false);
    ASSERT_EQ (first.emulator->getSetup().firmware, "1.30");
    const auto real = kz::emu::ClassicFactoryPatches::realPatches (0x65, "1.30");
    ASSERT_EQ (real.size(), 5u);

    std::vector<juce::MemoryBlock> started;
    for (int cell = 0; cell < 100; ++cell)
        started.push_back (first.emulator->getCellImage (cell));
    for (const auto& [cell, image] : real)
        ASSERT_EQ (started[(size_t)cell], image) << "cell " << cell << " holds the real patch";

    // Every cell read as the pedal holds it.
    ASSERT_TRUE (openAndLoad (first));
    for (int cell = 0; cell < 100; ++cell)
        ASSERT_EQ (bytesOf (first.device->getCellData (cell)), blockBytes (started[(size_t)cell])) << "cell " << cell;

    // One parameter of the real patch in cell 3 (an amplifier with a ninth stored value), edited on the
    // pedal's edit buffer and stored.
    const int cell = 3;
    first.emulator->setCurrentCell (cell);
    first.device->setCurrentCell (cell);
    PlimEffectInfoSet chain;
    int selected = 0;
    first.device->getPresetEffects (cell, chain, &selected);

    int slot = -1;
    for (size_t s = 0; s < chain.effects.size() && slot < 0; ++s)
        if (chain.effects[s]->getNumParams() > 0)
            slot = (int)s;
    ASSERT_GE (slot, 0);
    const int value = chain.effects[(size_t)slot]->getParamValue (0);
    const int newValue = value > 0 ? value - 1 : value + 1;
    chain.effects[(size_t)slot]->setParamValue (0, newValue);

    ASSERT_TRUE (first.device->setPresetEffects (cell, chain, selected));
    first.device->loadPresetToEditBuffer (true, nullptr);
    first.device->storeCurrentCell (true);

    using Format = kz::emulator::ClassicPatchFormat;
    auto unpacked = kz::emulator::ClassicImagePacking::unpack (blockBytes (started[(size_t)cell]));
    Format::writeRuns (unpacked, Format::fieldRuns (Format::Layout::oneOn, Format::param1), newValue,
                       slot * Format::slotBits);
    for (const int offset : Format::fieldExtraBits (Format::Layout::oneOn, Format::param1))
        Format::setBit (unpacked, slot * Format::slotBits + offset, false);
    const auto edited = kz::emulator::ClassicImagePacking::pack (0x65, unpacked);
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return blockBytes (first.emulator->getCellImage (cell)) == edited; }, 5000));

    // Backed up, and restored into the second pedal.
    const auto backup = file ("real.B1on_Backup");
    dialogs->answer = cmn::FileURL (backup);
    first.device->getFileManager()->createBackup();
    ASSERT_TRUE (backup.existsAsFile());

    ASSERT_TRUE (openAndLoad (second));
    second.device->setCurrentCell (0);
    boxes->answer = 1;
    second.device->getFileManager()->restoreBackup ({}, cmn::FileURL (backup));
    ASSERT_TRUE (runner->waitForCompletion (3, 30000));
    EXPECT_TRUE (shownTexts().contains ("The backup \"real\" is successfully restored."));

    // Every byte of every cell is what the first pedal started with, but the one edit.
    for (int c = 0; c < 100; ++c)
        EXPECT_EQ (blockBytes (second.emulator->getCellImage (c)), c == cell ? edited : blockBytes (started[(size_t)c]))
            << "cell " << c;
}
