/*
 * Runs the program's effect list against the emulated pedal's file store, from reading and editing
 * to saving and failing. A list is loaded from the pedal, cloned, changed in the clone and saved,
 * and the stored file is then compared with the clone's serialized bytes. Loaded lists are
 * compared with the emulator's own reading of the file, both turned into the same text. Faults are
 * set on the file store just before the call they should hit. The last test swaps the factory's
 * list from a second thread while the first one reads it.
 */
#include "ZxnDeviceFixture.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/zxn/ZxNEffectFactory.h"
#include "zoom/zxn/ZxNZdl.h"

using namespace zxn_device_test;
using kz::emulator::ZxnFileStore;

namespace
{
const std::string listName = ZxnFileStore::effectListName;

/** Every effect of the shipped catalogue, whatever its models. */
class WholeCatalogue
{
public:
    WholeCatalogue()
    {
        // A catalogue that does not parse leaves the groups empty, which shows up later as too few
        // candidates.
        if (const auto root = juce::parseXML (shippedCatalogue()))
            for (auto* element : root->getChildWithTagNameIterator ("group"))
            {
                auto group = std::make_shared<PlimGroupInfo>();
                // All bits are set in both values, so no single model's field narrows the choice.
                group->fromXml (*element, 0xFFFFFFFFu, 0xFFFFFFFFu);
                groups.push_back (group);
            }
    }

    /** Effects with a module file name whose id the list does not hold, in catalogue order. */
    std::vector<std::shared_ptr<PlimEffectInfo>> notListedIn (const ZxNZdl& list) const
    {
        // An entry with installed at 0 still counts as held, so a module that is listed but
        // switched off is not returned.
        std::vector<std::shared_ptr<PlimEffectInfo>> out;
        for (const auto& group : groups)
            for (const auto& effect : group->effects.effects)
                if (effect->getFileName().isNotEmpty() && list.findEntry (effect->getId()) == nullptr)
                    out.push_back (effect);
        return out;
    }

    std::vector<std::shared_ptr<PlimGroupInfo>> groups;
};

/** The list as the program holds it and as the emulator reads a file, in one form. */
std::string describe (const ZxNZdl::Categories& categories)
{
    // One category with one entry reads like "[3 NAME/1.20/0/1/16777232]": file name, version,
    // favourite, installed, and the effect id in decimal.
    std::string text;
    for (const auto& c : categories)
    {
        text += "[" + std::to_string (c->id);
        for (const auto& e : c->entries)
            text += " " + e->fileName.toStdString() + "/" + e->version.toStdString() + "/" +
                    std::to_string (e->favourite) + "/" + std::to_string (e->installed) + "/" +
                    std::to_string (e->effectId);
        text += "]";
    }
    return text;
}

std::string describe (const std::vector<ZxnFileStore::ListCategory>& categories)
{
    // Field order and separators must match the overload above, or equal lists would compare as
    // different.
    std::string text;
    for (const auto& c : categories)
    {
        text += "[" + std::to_string (c.id);
        for (const auto& e : c.entries)
            text += " " + e.fileName + "/" + e.version + "/" + std::to_string (e.favourite) + "/" +
                    std::to_string (e.installed) + "/" + std::to_string (e.effectId);
        text += "]";
    }
    return text;
}

Bytes serialized (const ZxNZdl& list)
{
    juce::MemoryBlock block;
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns void.
    EXPECT_EQ (list.serialize (block), "");
    return bytesOf (block);
}

class ZxnEffectList : public ZxnFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    ZxnFileStore& files() { return protocol->getFiles(); }

    /** The file requests (60 xx) that change the pedal's files: write, delete, open for writing, flush. */
    std::vector<int> sentChanges()
    {
        std::vector<int> out;
        // The size test makes b[6] readable. An open request counts only with 0x01 there, so
        // opening the list for reading is not taken for a change.
        for (auto& b : sent())
            if (b.size() > 6 && b[4] == 0x60 &&
                (b[5] == 0x23 || b[5] == 0x24 || b[5] == 0x09 || (b[5] == 0x20 && b[6] == 0x01)))
                out.push_back (b[5]);
        return out;
    }

    WholeCatalogue catalogue;
};

TEST_P (ZxnEffectList, IsReadMarkedSavedAndReadAgainAsSaved)
{
    connectWithInfo (GetParam());

    ZxNZdl list (device.get());
    ASSERT_EQ (list.load(), "");
    EXPECT_EQ (describe (list.getCategories()), describe (ZxnFileStore::readList (files().getFile (listName))));
    EXPECT_FALSE (list.getCategories().empty());

    const auto candidates = catalogue.notListedIn (list);
    ASSERT_GE (candidates.size(), 3u);
    const auto& x = candidates[0];
    const auto& y = candidates[1];
    const auto& z = candidates[2];

    // Two modules installed.
    const auto first = list.clone();
    // The second argument means removal: false sets installed to 1, true sets it to 0.
    ASSERT_TRUE (first->setEffectInstalled (x, false));
    ASSERT_TRUE (first->setEffectInstalled (y, false));
    ASSERT_EQ (first->save(), "");
    EXPECT_FALSE (first->isDirty());
    EXPECT_EQ (files().getFile (listName), serialized (*first));

    // A fresh object, so what it holds can only come from the pedal.
    ZxNZdl again (device.get());
    ASSERT_EQ (again.load(), "");
    EXPECT_EQ (serialized (again), serialized (*first));
    EXPECT_EQ (again.findEntry (x->getId())->installed, 1);

    // One installed, one removed.
    const auto second = again.clone();
    ASSERT_TRUE (second->setEffectInstalled (z, false));
    ASSERT_TRUE (second->setEffectInstalled (x, true));
    // Drops the earlier messages so that only the requests of this save are counted.
    pedal->getTraffic().clear();
    ASSERT_EQ (second->save(), "");
    std::vector<int> expectedChanges{ 0x24, 0x20 };
    // Rounds up: 8502 bytes make 16 full pieces and one of 310, so 17 write requests.
    expectedChanges.insert (expectedChanges.end(), (8502 + 511) / 512, 0x23);
    expectedChanges.push_back (0x09);
    EXPECT_EQ (sentChanges(), expectedChanges)
        << "the old list deleted, the new one written in pieces of 512 bytes, the file list flushed";
    EXPECT_EQ (files().getFile (listName), serialized (*second));

    ZxNZdl third (device.get());
    ASSERT_EQ (third.load(), "");
    EXPECT_EQ (serialized (third), serialized (*second));
    // Removal keeps the entry and only clears its flag, so findEntry still finds it.
    EXPECT_EQ (third.findEntry (x->getId())->installed, 0);
    EXPECT_EQ (third.findEntry (z->getId())->installed, 1);
    EXPECT_EQ (third.findEntry (y->getId())->installed, 1);

    // Nothing to write: an unchanged list, and a list already saved.
    pedal->getTraffic().clear();
    EXPECT_EQ (third.save(), "");
    EXPECT_EQ (second->save(), "");
    settle();
    EXPECT_TRUE (sent().empty());
}

INSTANTIATE_TEST_SUITE_P (EveryModel, ZxnEffectList,
                          ::testing::Values ("zg5n", "zg3n", "zg3xn", "zb3n", "zg1f", "zg1xf", "zb1f", "zb1xf"));

class ZxnEffectListFaults : public ZxnFixture
{
protected:
    ZxnFileStore& files() { return protocol->getFiles(); }
    WholeCatalogue catalogue;
};

TEST_F (ZxnEffectListFaults, AListThatCannotBeReadLeavesTheHeldListAsItWas)
{
    connectWithInfo();
    ZxNZdl list (device.get());
    ASSERT_EQ (list.load(), "");
    const auto before = describe (list.getCategories());
    const auto pedalFile = files().getFile (listName);

    files().setOperationStatus (0x22, -3);
    EXPECT_EQ (list.load(), "Unable to read ZDL");
    files().setOperationStatus (0x22, 0);

    // Damages the third read, so the load fails after earlier pieces have arrived. Zero turns the
    // fault off.
    files().setCorruptReadAt (3);
    EXPECT_EQ (list.load(), "Unable to read ZDL");
    files().setCorruptReadAt (0);

    // This load succeeds and so replaces the held categories. The real file must be put back and
    // loaded again before the last failure can be compared with the first state.
    files().putFile (listName, { 0x00, 0x01 });
    EXPECT_EQ (list.load(), "") << "a list that does not start with a category is an empty list, not an error";
    EXPECT_TRUE (list.getCategories().empty());
    files().putFile (listName, pedalFile);
    ASSERT_EQ (list.load(), "");

    files().removeFile (listName);
    EXPECT_EQ (list.load(), "Unable to locate ZDL");
    EXPECT_EQ (describe (list.getCategories()), before);
}

TEST_F (ZxnEffectListFaults, AListCutShortByThePedalIsReadAsFarAsItCame)
{
    connectWithInfo();
    // The first piece holds the first 19 records; the second read answers nothing.
    files().setZeroByteReadAt (2);
    ZxNZdl list (device.get());
    // A read that answers nothing ends the list without an error.
    ASSERT_EQ (list.load(), "");

    const auto file = files().getFile (listName);
    const auto firstPiece = ZxnFileStore::readList (Bytes (file.begin(), file.begin() + 512));
    EXPECT_EQ (describe (list.getCategories()), describe (firstPiece));
    // Shows that something was really cut off; if the whole file fitted the first piece, the
    // comparison above would prove nothing.
    EXPECT_LT (describe (list.getCategories()).size(), describe (ZxnFileStore::readList (file)).size());
}

TEST_F (ZxnEffectListFaults, AFailedSaveKeepsTheListChangedAndThePedalsListWhole)
{
    connectWithInfo();
    ZxNZdl list (device.get());
    ASSERT_EQ (list.load(), "");
    const auto pedalFile = files().getFile (listName);

    const auto copy = list.clone();
    ASSERT_TRUE (copy->setEffectInstalled (catalogue.notListedIn (list)[0], false));

    files().setFailWriteAfter (5, -4);
    // The fault strikes after some pieces are written. Saving deletes the old list first, so the
    // check of the pedal's file holds only if the previous content is back when save() returns.
    EXPECT_EQ (copy->save(), "Device File System: Disk: out of space");
    EXPECT_TRUE (copy->isDirty()) << "still to be written";
    EXPECT_EQ (files().getFile (listName), pedalFile);

    // This works only because the copy stayed dirty: a list without changes sends nothing.
    ASSERT_EQ (copy->save(), "");
    EXPECT_EQ (files().getFile (listName), serialized (*copy));
}

TEST_F (ZxnEffectListFaults, TheFactoryHandsOutWholeListsWhileAnotherThreadReplacesThem)
{
    connectWithInfo();
    auto factory = std::dynamic_pointer_cast<ZxNEffectFactory> (device->getEffectFactory());
    ASSERT_NE (factory, nullptr);

    ZxNZdl read (device.get());
    ASSERT_EQ (read.load(), "");
    const auto expected = describe (read.getCategories());
    // Set before the thread starts, so the first getEffectList() below already finds a list.
    factory->setEffectList (read.clone());

    std::atomic<bool> stop{ false };
    std::thread writer (
        [&]
        {
            while (! stop.load())
                factory->setEffectList (read.clone());
        });

    int seen = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // The returned pointer is held while the text is built, so a swap in between must not
        // alter this list.
        const auto list = factory->getEffectList();
        ASSERT_NE (list, nullptr);
        if (describe (list->getCategories()) == expected)
            ++seen;
    }
    // The flag has to be set before join(), or the writer would never leave its loop.
    stop.store (true);
    writer.join();
    EXPECT_EQ (seen, 2000);
}
} // namespace
