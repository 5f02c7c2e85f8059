#include "ZxnDeviceFixture.h"
#include "emulator/zxn/ZxnPatchImage.h"
#include "support/TestApplication.h"

#include "zoom/device/PlimDescManager.h"
#include "zoom/zxn/ZxNDescManager.h"
#include "zoom/zxn/ZxNPatchData.h"

namespace
{
using namespace zxn_device_test;

/** A G3n opened with the test application's user folder under a temporary config home, where the
    classic description manager would write its file. */
class ZxnDescriptions : public ZxnFixture
{
protected:
    void SetUp() override
    {
        ZxnFixture::SetUp();
        application.initialise();
    }

    /** Every description file under the config home. */
    juce::Array<juce::File> descriptionFiles() const
    {
        return config.get().findChildFiles (juce::File::findFiles, true, "*.descr");
    }

    /** Gives the pedal's cell a comment before the device reads it. */
    void setCommentOnPedal (int cell, const std::string& comment)
    {
        kz::emulator::ZxnPatchImage patch;
        const auto image = bytesOf (pedal->getCellImage (cell));
        ASSERT_TRUE (patch.decode (image));
        patch.comment = comment;
        const auto written = patch.encode ((int)image.size());
        pedal->setCellImage (cell, juce::MemoryBlock (written.data(), written.size()));
    }

    kz::test::ScopedConfigHome config;
    kz::test::TestApplication application;
};
} // namespace

TEST_F (ZxnDescriptions, OpeningAndClosingWritesNoFileAndDescriptionsAreThePatchComments)
{
    makePedal ("zg3n");
    setCommentOnPedal (4, "Warm, with a long tail");
    ASSERT_TRUE (openAndLoad());

    auto manager = device->getDescManager();
    ASSERT_NE (dynamic_cast<ZxNDescManager*> (manager.get()), nullptr);
    EXPECT_EQ (device->getPresetDescription (4), "Warm, with a long tail");

    // An edit goes into the patch's own comment; the manager keeps nothing and writes nothing.
    device->setPresetDescription (4, "Brighter now");
    EXPECT_EQ (device->getPresetDescription (4), "Brighter now");
    {
        const juce::ScopedLock sl (device->getLock());
        EXPECT_EQ (device->getPatchSlot (4)->getComment(), "Brighter now");
    }
    EXPECT_EQ (manager->getDescription (4), "");
    manager->setDescription (4, "ignored");
    EXPECT_EQ (device->getPresetDescription (4), "Brighter now");
    EXPECT_TRUE (manager->save());
    EXPECT_TRUE (manager->load());
    manager->runTimedSave();
    EXPECT_FALSE (manager->isDirty());
    EXPECT_TRUE (descriptionFiles().isEmpty());

    // The device takes its manager with it.
    manager.reset();
    device->close();
    device.reset();
    kz::test::pump (50);
    EXPECT_TRUE (descriptionFiles().isEmpty()) << "closing writes no description file";
}
