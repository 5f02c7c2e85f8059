#include "zoom/device_link/LinkFixture.h"

#include "zoom/device/PlimHrdwDeviceManager.h"

#include <new>

using namespace link_test;

namespace
{
/** The product's manager, counting the opens that reach it and doing nothing else with them. */
class CountingManager : public PlimHrdwDeviceManager
{
public:
    using PlimHrdwDeviceManager::PlimHrdwDeviceManager;

    void onDeviceOpened (std::shared_ptr<PlimDevice>, const juce::String&) override { ++opensReceived; }

    int opensReceived = 0;
};

/** Room for one manager at a time. A manager is built in it and deleted, and the next one is built at
    the very same address, as the manager of a following test may be: a call through a stale pointer to
    the first then lands on the second, where it is counted, instead of on freed memory. */
class ManagerSlot
{
public:
    std::shared_ptr<CountingManager> make (std::shared_ptr<MidiPortSystem> ports)
    {
        auto* manager = new (storage) CountingManager (std::move (ports));
        return std::shared_ptr<CountingManager> (manager, [] (CountingManager* m) { m->~CountingManager(); });
    }

private:
    alignas (CountingManager) unsigned char storage[sizeof (CountingManager)];
};

class ManagerLifetime : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { ProgressRunner::set (runner); }

    void TearDown() override
    {
        runner->cancelAllAndWait();
        ProgressRunner::set (nullptr);
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<HeadlessProgressRunner> runner = std::make_shared<HeadlessProgressRunner>();
    ManagerSlot slot;
};

// The parameter: the user cancels the load (true) or it runs to its end (false).
TEST_P (ManagerLifetime, AManagerDeletedWhileAPedalIsOpeningIsNeverCalledByTheOpen)
{
    const bool cancelled = GetParam();
    const auto setup = kz::emu::PedalSetup::forModel (PlimModel::Ms50g);
    kz::emu::PedalEmulator pedal (*ports, setup);
    kz::emu::ClassicProtocol::Options options;
    options.familySizedImages = true;
    pedal.addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));

    auto manager = slot.make (ports);
    manager->setIdleCheck ([] { return true; });
    manager->setModelFactory ([&setup] (PlimHrdwDeviceManager& m, int family, int, const juce::String& name)
                              { return std::make_shared<TestDevice> (&m, family, name, setup.numCells); });
    manager->scanDevices();
    ASSERT_EQ (manager->getDeviceNames().size(), 1);

    // The pedal answers and its cells are about to be read when the manager goes.
    runner->holdStarts();
    manager->openDevice (0);
    ASSERT_NE (manager->getOpeningDevice(), nullptr);
    ASSERT_TRUE (pedal.isEditMode());
    manager.reset();

    auto next = slot.make (ports);
    runner->releaseStarts();
    if (cancelled)
        runner->cancel();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 20000));
    kz::test::pump (50);

    EXPECT_EQ (next->opensReceived, 0);
    EXPECT_FALSE (next->isDeviceConnected());
    EXPECT_TRUE (kz::test::waitUntil ([&pedal] { return ! pedal.isEditMode(); }, 3000))
        << "the device nobody took was let go";
}

INSTANTIATE_TEST_SUITE_P (LoadEnds, ManagerLifetime, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "Cancelled" : "ToTheEnd"; });
} // namespace
