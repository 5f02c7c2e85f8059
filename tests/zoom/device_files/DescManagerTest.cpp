/*
 * Checks how the texts describing a device's cells travel between the manager and an XML file on
 * disk. An edit marks the manager dirty; a timed save, or the release of the manager with its
 * device, brings it to the file, which the tests then parse afresh. The manager reads the file
 * when it is first asked for, so a test that wants stored texts must write them before that. The
 * later tests add the device lock, the built-in texts found by a key made from a patch's name and
 * data, and the timer that runs while a change waits.
 */
#include "FilesFixture.h"

#include "zoom/shared/PlimHashUtils.h"
#include "zoom/device/PlimDescManager.h"

using namespace files_test;

namespace
{
class Descriptions : public FilesTest
{
protected:
    // Spelled out here and not asked of the manager, so a change of the folder or file name makes
    // these tests fail.
    juce::File descrFile() const { return config.get().getChildFile ("Kestrum Zoom").getChildFile ("Zoom G1on.descr"); }

    // Reads the disk again on every call, so it shows the last save and not the manager's memory.
    // The result is null when the file is missing or does not parse.
    std::unique_ptr<juce::XmlElement> stored() const { return juce::parseXML (descrFile()); }
};
} // namespace

TEST_F (Descriptions, EveryCellIsWrittenWithItsHexIndex)
{
    // A hundred cells take the index into two hex digits: 99 is 6 * 16 + 3, written as "63", while
    // 10 is the single lower-case digit "a".
    device = std::make_shared<FakeDevice> (100);
    device->setPresetDescription (26, "twenty-six");
    device.reset(); // the manager writes a last time when the device goes

    const auto root = stored();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "desc_list");
    // One text was set, yet a hundred elements are expected: cells without a text are written too,
    // with a name attribute.
    ASSERT_EQ (root->getNumChildElements(), 100);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("cell"), "0");
    EXPECT_EQ (root->getChildElement (10)->getStringAttribute ("cell"), "a");
    EXPECT_EQ (root->getChildElement (99)->getStringAttribute ("cell"), "63");
    EXPECT_EQ (root->getChildElement (26)->getStringAttribute ("name"), "twenty-six");
    EXPECT_TRUE (root->getChildElement (0)->hasAttribute ("name"));
    EXPECT_TRUE (
        juce::String (descrFile().loadFileAsString()).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST_F (Descriptions, LoadReadsHexCellsAndIgnoresTheRest)
{
    descrFile().getParentDirectory().createDirectory();
    // The cell is read as hex with or without a prefix: "0x1a" is 1 * 16 + 10 = 26. "ff" is 255,
    // past the 30 cells made below, and "ffffffff" is -1 as a 32-bit int; both entries must be
    // dropped without touching a neighbour. The upper-case root is accepted although a save writes
    // it in lower case.
    descrFile().replaceWithText ("<?xml version=\"1.0\"?>\n<DESC_LIST>"
                                 "<desc cell=\"0x1a\" name=\"  padded  \"/>"
                                 "<desc cell=\"2\" name=\"two\"/>"
                                 "<desc cell=\"ff\" name=\"beyond\"/>"
                                 "<desc cell=\"ffffffff\" name=\"negative\"/>"
                                 "<desc name=\"no cell reads as 0\"/>"
                                 "</DESC_LIST>");
    device = std::make_shared<FakeDevice> (30);

    EXPECT_EQ (device->getPresetDescription (26), "padded");
    EXPECT_EQ (device->getPresetDescription (2), "two");
    EXPECT_EQ (device->getPresetDescription (0), "no cell reads as 0");
    EXPECT_EQ (device->getPresetDescription (29), "");
    EXPECT_EQ (device->getPresetDescription (30), ""); // outside the list
    // Filling the cells from the file is not an edit; otherwise opening a device would cause a
    // save.
    EXPECT_FALSE (device->getDescManager()->isDirty());

    // A foreign document or a missing file is not read.
    descrFile().replaceWithText ("<ranks/>");
    EXPECT_FALSE (device->getDescManager()->load());
    descrFile().deleteFile();
    EXPECT_FALSE (device->getDescManager()->load());
}

TEST_F (Descriptions, SettingTheSameTextAgainKeepsAPendingChange)
{
    // A plain reference, which does not keep the manager alive: it must not be used once the
    // device is reset below.
    auto& manager = *device->getDescManager();
    manager.runTimedSave(); // nothing pending
    EXPECT_FALSE (descrFile().exists());

    manager.setDescription (1, "new");
    EXPECT_TRUE (manager.isDirty());
    manager.setDescription (1, "new"); // e.g. a restore writing back what the cell holds
    EXPECT_TRUE (manager.isDirty()) << "the edit must still be saved";

    manager.runTimedSave();
    ASSERT_TRUE (descrFile().existsAsFile());
    EXPECT_FALSE (manager.isDirty());
    EXPECT_EQ (stored()->getChildElement (1)->getStringAttribute ("name"), "new");

    manager.setDescription (1, "new"); // unchanged and nothing pending: no save needed
    EXPECT_FALSE (manager.isDirty());

    // No timed save follows this edit, so it reaches the file through the release of the device
    // alone.
    manager.setDescription (4, "four");
    device.reset();
    const auto root = stored();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (4)->getStringAttribute ("name"), "four");
}

TEST_F (Descriptions, TheTimedSaveWaitsForTheDeviceLock)
{
    auto manager = device->getDescManager();
    manager->setDescription (0, "x");

    juce::WaitableEvent locked, release;
    // The lock is held on a thread of its own until the release is signalled; the five-second
    // limit lets the thread end in any case.
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (device->getLock());
            locked.signal();
            release.wait (5000);
        });
    // The saver may start only once the lock is held, or it could save first and the check below
    // would fail.
    ASSERT_TRUE (locked.wait (2000));

    std::atomic<bool> saved{ false };
    std::thread saver (
        [&]
        {
            manager->runTimedSave();
            saved = true;
        });

    // Gives the saver time to reach the lock; checked at once, the flag could be false merely
    // because the thread had not begun.
    juce::Thread::sleep (100);
    EXPECT_FALSE (saved.load());
    release.signal();
    holder.join();
    saver.join();
    EXPECT_TRUE (saved.load());
    EXPECT_TRUE (descrFile().existsAsFile());
}

TEST_F (Descriptions, BuiltInTextsApplyToUnchangedFactoryPatches)
{
    device->names[5] = "Factory";
    const auto data = device->getCellData (5);
    // The name's hash fills the upper 32 bits and the CRC of the cell's data the lower: hash 1 and
    // CRC 2 give 0x0000000100000002. The cast comes before the shift, which would otherwise push
    // the hash out of a 32-bit value.
    const auto key = ((juce::uint64)PlimPresetInfo::hashText ("Factory") << 32) |
                     PlimHashUtils::crc32 (data->getData(), data->getSize());

    descrFile().getParentDirectory().createDirectory();
    descrFile().replaceWithText ("<desc_list><desc cell=\"5\" name=\"from the file\"/></desc_list>");

    auto manager = device->getDescManager();
    EXPECT_EQ (manager->makeUid (5), key);
    // Zero means that there is no key, which is why the entry with uid 0 in the import below must
    // not be kept.
    EXPECT_EQ (manager->makeUid (99), 0u);

    // The key is padded to 16 digits because toHexString drops leading zeros. Of the three entries
    // one stays: key zero and the empty text are left out.
    manager->importUidMap ("<DESC_LIST>"
                           "<desc uid=\"" +
                           juce::String::toHexString ((juce::int64)key).paddedLeft ('0', 16) +
                           "\" name=\" factory text \"/>"
                           "<desc uid=\"0\" name=\"key zero\"/>"
                           "<desc uid=\"12\" name=\"\"/>"
                           "</DESC_LIST>");
    EXPECT_EQ (manager->getUidMap().size(), 1u);
    // The import fills the map alone; a cell keeps its text until applyStoredDescription looks up
    // its key.
    EXPECT_EQ (manager->getDescription (5), "from the file");

    manager->applyStoredDescription (5);
    EXPECT_EQ (manager->getDescription (5), "factory text");
    EXPECT_FALSE (manager->isDirty());

    // Renamed, the patch has another key and keeps its own text.
    device->names[5] = "Renamed";
    manager->setDescription (5, "mine");
    manager->applyStoredDescription (5);
    EXPECT_EQ (manager->getDescription (5), "mine");
}

TEST_F (Descriptions, TheSaveTimerRunsOnlyWhileAChangeWaits)
{
    // Made on a worker, as the cell loader makes it; changed on a worker, as a restore changes it.
    std::shared_ptr<PlimDescManager> made;
    std::thread worker ([&] { made = device->getDescManager(); });
    worker.join();
    ASSERT_NE (made, nullptr);
    // Lets the message thread handle whatever the worker may have queued, so that a timer started
    // late would show here.
    kz::test::pump (50);
    EXPECT_FALSE (made->isSaveTimerRunning()) << "nothing to save, nothing ticks";

    std::thread changer ([&] { made->setDescription (0, "from a worker"); });
    changer.join();
    // After a change on a worker the timer may start a little later, hence the wait; the change on
    // the message thread further down is checked without one.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return made->isSaveTimerRunning(); }, 2000));

    made->runTimedSave();
    EXPECT_FALSE (made->isDirty());
    EXPECT_FALSE (made->isSaveTimerRunning()) << "saved, it sleeps until the next change";
    ASSERT_NE (stored(), nullptr);
    EXPECT_EQ (stored()->getChildElement (0)->getStringAttribute ("name"), "from a worker");

    made->setDescription (0, "from a worker");
    kz::test::pump (50);
    EXPECT_FALSE (made->isSaveTimerRunning()) << "an unchanged text starts nothing";

    made->setDescription (1, "on the message thread");
    EXPECT_TRUE (made->isSaveTimerRunning());
    // The test's own pointer must go as well as the device's, or the manager would live on and its
    // last write would not have happened yet.
    made.reset();
    device.reset();
    EXPECT_EQ (stored()->getChildElement (1)->getStringAttribute ("name"), "on the message thread");
}
