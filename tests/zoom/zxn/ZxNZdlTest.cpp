/*
 * Exercises the reading, changing and writing of the pedal's effect list, a file of 26-byte
 * records in which open and close marks bracket the entries of a category. Small builders produce
 * records byte by byte and join them into a file; listOf parses such a file and rebuilds the
 * index, after which entries can be looked up by id. Results are checked either as raw bytes from
 * serialize or as the short text that describe makes of the categories. The lists are made without
 * a device, so the checks run on memory alone.
 */
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/zxn/ZxNZdl.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// The size of a written list, room for exactly 327 records of 26 bytes (327 * 26 = 8502). What the
// records leave free is zero.
constexpr size_t fileSize = 8502;

// An open mark has three '>' where an entry has the start of its name, and the category id in byte
// 4. The other bytes stay zero.
Bytes openRecord (int id)
{
    Bytes r (26, 0);
    r[0] = r[1] = r[2] = '>';
    r[4] = (juce::uint8)id;
    return r;
}

Bytes closeRecord (int id)
{
    Bytes r (26, 0);
    r[0] = r[1] = r[2] = '<';
    r[4] = (juce::uint8)id;
    return r;
}

// Lays out an entry: name in bytes 0 to 12, version in 13 to 16, favourite in 17, installed in 18,
// id in 19 to 22. Longer text is cut to its field and shorter text is followed by zeros. extra may
// hold at most three bytes, which is what the record has left from byte 23.
Bytes effectRecord (const std::string& name, const std::string& version, int favourite, int installed, juce::uint32 id,
                    Bytes extra = { 0, 0, 0 })
{
    Bytes r (26, 0);
    std::copy (name.begin(), name.begin() + (long)std::min<size_t> (name.size(), 13), r.begin());
    std::copy (version.begin(), version.begin() + (long)std::min<size_t> (version.size(), 4), r.begin() + 13);
    r[17] = (juce::uint8)favourite;
    r[18] = (juce::uint8)installed;
    // The id goes lowest byte first: 0x01000040 becomes 40 00 00 01.
    for (int i = 0; i < 4; ++i)
        r[(size_t)(19 + i)] = (juce::uint8) (id >> (8 * i));
    std::copy (extra.begin(), extra.end(), r.begin() + 23);
    return r;
}

Bytes join (std::initializer_list<Bytes> records, size_t padTo = 0)
{
    Bytes out;
    for (const auto& r : records)
        out.insert (out.end(), r.begin(), r.end());
    if (out.size() < padTo)
        out.resize (padTo, 0);
    return out;
}

juce::String parseInto (const Bytes& bytes, ZxNZdl::Categories& categories)
{
    juce::MemoryInputStream input (bytes.data(), bytes.size(), false);
    return ZxNZdl::parse (input, categories);
}

// rebuildIndex has to follow parse, which only fills the categories, because findEntry depends on
// the index. A parse error is reported with EXPECT, since ASSERT returns without a value and
// cannot be used in a function that has to return one.
std::shared_ptr<ZxNZdl> listOf (const Bytes& bytes)
{
    ZxNZdl::Categories categories;
    EXPECT_EQ (parseInto (bytes, categories), "");
    auto list = std::make_shared<ZxNZdl> (nullptr);
    list->rebuildIndex (categories);
    return list;
}

Bytes serialized (const ZxNZdl& list)
{
    juce::MemoryBlock block;
    EXPECT_EQ (list.serialize (block), "");
    const auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

/** The list in short: [category entry/version/favourite/installed/id ...] ... */
std::string describe (const ZxNZdl::Categories& categories)
{
    // Ids print as hex without leading zeros, so 0x01000040 reads 1000040. A category without
    // entries reads as its number alone, such as [5].
    juce::String text;
    for (const auto& category : categories)
    {
        text << "[" << (int)category->id;
        for (const auto& e : category->entries)
            text << " " << e->fileName << "/" << e->version << "/" << (int)e->favourite << "/" << (int)e->installed
                 << "/" << juce::String::toHexString (e->effectId);
        text << "]";
    }
    return text.toStdString();
}

/** A catalogue effect of a group, made from its description. */
std::shared_ptr<PlimEffectInfo> catalogueEffect (PlimGroupInfo& group, juce::uint32 id, const char* fileName,
                                                 const char* version, int rank = 0)
{
    juce::XmlElement element ("effect");
    element.setAttribute ("id", "0x" + juce::String::toHexString ((int)id));
    element.setAttribute ("name", fileName);
    element.setAttribute ("file_name", fileName);
    element.setAttribute ("file_ver", version);
    // The effect is given the group's address, so the group must outlive it; the tests declare
    // their groups before the effects.
    auto effect = std::make_shared<PlimEffectInfo> (&group);
    effect->fromXml (element);
    effect->setRank (rank);
    return effect;
}

TEST (ZxNZdl, TheSampleRecordRoundTripsByteForByte)
{
    const auto file =
        join ({ openRecord (1), effectRecord ("ZNR.ZD2", "1.30", 0, 1, 0x01000040), closeRecord (1) }, fileSize);

    const auto list = listOf (file);
    EXPECT_EQ (describe (list->getCategories()), "[1 ZNR.ZD2/1.30/0/1/1000040]");
    const auto entry = list->findEntry (0x01000040);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->category, list->getCategories()[0].get());
    // Parsing and indexing must not count as a change, since save skips a list that is not dirty.
    EXPECT_FALSE (list->isDirty());

    EXPECT_EQ (serialized (*list), file);
}

TEST (ZxNZdl, UninterpretedBytesSurviveACloneAndAreWrittenAsZero)
{
    // The extra bytes all differ, which shows how they are read: 34 12 is a little-endian 0x1234
    // in extra16, and 56 is extra8. Favourite 2 shows that the value is not reduced to 0 or 1.
    const auto file = join (
        { openRecord (1), effectRecord ("ZNR.ZD2", "1.30", 2, 1, 0x01000040, { 0x34, 0x12, 0x56 }), closeRecord (1) },
        fileSize);
    const auto list = listOf (file);
    const auto copy = list->clone();

    const auto original = list->findEntry (0x01000040);
    const auto copied = copy->findEntry (0x01000040);
    ASSERT_NE (copied, nullptr);
    EXPECT_EQ (copied->extra16, 0x1234);
    EXPECT_EQ (copied->extra8, 0x56);
    EXPECT_EQ (copied->favourite, 2);

    // A deep copy: its own entries in its own categories.
    EXPECT_NE (copied, original);
    EXPECT_EQ (copied->category, copy->getCategories()[0].get());
    EXPECT_NE (copied->category, original->category);
    copied->installed = 0;
    EXPECT_EQ (original->installed, 1);

    const auto written = serialized (*copy);
    // Offset 26 skips the open mark and 23 the fields up to the end of the id, so these are the
    // extra bytes: 34 12 56 was read, 0 0 0 is written.
    EXPECT_EQ (Bytes (written.begin() + 26 + 23, written.begin() + 26 + 26), (Bytes{ 0, 0, 0 }));
    EXPECT_EQ (Bytes (written.begin() + 26, written.begin() + 26 + 17),
               Bytes (file.begin() + 26, file.begin() + 26 + 17));
}

// The cases in the table parse without an error even where the input breaks off, and what was read
// up to that point is kept. Among these inputs, only the one without a single byte gives the error
// text, and then no category is added.
TEST (ZxNZdl, ParsingKeepsWhatFitsTheGrammarAndStopsAtTheFirstThingThatDoesNot)
{
    const auto znr = effectRecord ("ZNR.ZD2", "1.30", 0, 1, 0x01000040);
    const auto hall = effectRecord ("HALL.ZD2", "1.00", 1, 0, 0x09000010);
    const auto zeros = Bytes (26, 0);

    const struct
    {
        const char* name;
        Bytes bytes;
        std::string expected;
    } cases[] = {
        { "two categories", join ({ openRecord (1), znr, closeRecord (1), openRecord (9), hall, closeRecord (9) }),
          "[1 ZNR.ZD2/1.30/0/1/1000040][9 HALL.ZD2/1.00/1/0/9000010]" },
        { "list ends without its close record", join ({ openRecord (1), znr, closeRecord (1), openRecord (9), hall }),
          "[1 ZNR.ZD2/1.30/0/1/1000040][9 HALL.ZD2/1.00/1/0/9000010]" },
        { "zeros after a close end the list",
          join ({ openRecord (1), znr, closeRecord (1), zeros, openRecord (9), hall }),
          "[1 ZNR.ZD2/1.30/0/1/1000040]" },
        { "a close record's id is not compared", join ({ openRecord (1), znr, closeRecord (7) }),
          "[1 ZNR.ZD2/1.30/0/1/1000040]" },
        { "a part record at the end is left", join ({ openRecord (1), znr, Bytes (25, 'x') }),
          "[1 ZNR.ZD2/1.30/0/1/1000040]" },
        { "less than one record", Bytes (25, '>'), "" },
        { "name of 13 characters", join ({ openRecord (3), effectRecord ("ABCDEFGHIJKLM", "2.01", 0, 1, 0x03000010) }),
          "[3 ABCDEFGHIJKLM/2.01/0/1/3000010]" },
        { "an empty category", join ({ openRecord (5), closeRecord (5) }), "[5]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZxNZdl::Categories categories;
        EXPECT_EQ (parseInto (c.bytes, categories), "");
        EXPECT_EQ (describe (categories), c.expected);
    }

    ZxNZdl::Categories categories;
    EXPECT_EQ (parseInto ({}, categories), "Unable to read PlimDevice PlimEffectComp List");
    EXPECT_TRUE (categories.empty());
}

TEST (ZxNZdl, ANameOf13CharactersFillsItsFieldWithoutAZero)
{
    const auto list =
        listOf (join ({ openRecord (3), effectRecord ("ABCDEFGHIJKLM", "2.01", 0, 1, 0x03000010), closeRecord (3) }));
    const auto written = serialized (*list);
    EXPECT_EQ (Bytes (written.begin() + 26, written.begin() + 26 + 13),
               (Bytes{ 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M' }));
    // The version starts right behind the name's last character, so a terminator written after the
    // name would overwrite the '2' of 2.01.
    EXPECT_EQ (written[26 + 13], '2');
}

// Bytes that do not form valid UTF-8 are replaced one by one, so the name keeps its length in
// bytes. Example: c1 b3 would decode to 73, 's', but takes two bytes where one is enough, so it
// reads as two question marks. Dropping bad bytes instead would turn a name that begins << cd <
// into <<<, the close mark, and the rewritten list would end its category there.
TEST (ZxNZdl, NameFieldsThatAreNotStrictUtf8ReadQuestionMarksForTheirOtherBytesAndTheSameAfterAWrite)
{
    const struct
    {
        const char* what;
        std::string field, read;
    } cases[] = {
        { "plain", "FLANGER.ZD2", "FLANGER.ZD2" },
        { "two-byte character", "Caf\xc3\xa9.ZD2", "Caf\xc3\xa9.ZD2" },
        { "overlong form of 's'", "\xc1\xb3OD.ZD2", "??OD.ZD2" },
        { "cut sequence", "AB\xe2\x82", "AB??" },
        { "stray continuation byte", "\x80XY.ZD2", "?XY.ZD2" },
        { "a mark once the bad byte is gone", "<<\xcd<<<<<<<<<<", "<<?<<<<<<<<<<" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto list =
            listOf (join ({ openRecord (1), effectRecord (c.field, "1.00", 0, 1, 0x01000010), closeRecord (1) }));
        ASSERT_EQ (list->getCategories().size(), 1u);
        EXPECT_EQ (list->getCategories()[0]->entries.at (0)->fileName, juce::String::fromUTF8 (c.read.c_str()));

        // Writing and reading again must give the same names: the replacement happens once, and a
        // list does not change further with each save.
        ZxNZdl::Categories again;
        ASSERT_TRUE (parseInto (serialized (*list), again).isEmpty());
        EXPECT_EQ (describe (again), describe (list->getCategories()));
    }
}

TEST (ZxNZdl, ARepeatedIdIsFoundAtItsLaterEntry)
{
    const auto list = listOf (join ({ openRecord (1), effectRecord ("A.ZD2", "1.00", 0, 1, 0x01000010),
                                      effectRecord ("B.ZD2", "1.00", 0, 0, 0x01000010), closeRecord (1) }));
    ASSERT_NE (list->findEntry (0x01000010), nullptr);
    EXPECT_EQ (list->findEntry (0x01000010)->fileName, "B.ZD2");
}

// Runs one change per case on a fresh list and checks the return value, the dirty flag and the
// content separately, because they can differ: uninstalling a module that is listed but not
// installed returns true, yet the list is not dirty as nothing changed.
TEST (ZxNZdl, MarkingEffectsChangesOnlyWhatItMust)
{
    PlimGroupInfo dynamics, reverb, pedal;
    // The group's id chooses the category: 1 and 9 are in the base list, while 11 is not, so an
    // effect of the pedal group has nowhere to go.
    dynamics.id = 1;
    reverb.id = 9;
    pedal.id = 11;

    const auto base = join ({ openRecord (1), effectRecord ("ZNR.ZD2", "1.30", 0, 1, 0x01000040),
                              effectRecord ("COMP.ZD2", "1.00", 0, 0, 0x01000010), closeRecord (1), openRecord (9),
                              closeRecord (9) });

    // Rank 3 becomes favourite 1 and version 1.40 replaces 1.30 on installing; rank 0 gives
    // favourite 0.
    const auto znr = catalogueEffect (dynamics, 0x01000040, "ZNR.ZD2", "1.40", 3);
    const auto comp = catalogueEffect (dynamics, 0x01000010, "COMP.ZD2", "1.10");
    const auto hall = catalogueEffect (reverb, 0x09000010, "HALL.ZD2", "1.00", 0);
    const auto wah = catalogueEffect (pedal, 0x0b000010, "WAH.ZD2", "1.00");

    const struct
    {
        const char* name;
        std::shared_ptr<PlimEffectInfo> effect;
        bool uninstall;
        bool result;
        bool dirty;
        std::string expected;
    } cases[] = {
        { "install a listed module: filled from the catalogue", comp, false, true, true,
          "[1 ZNR.ZD2/1.30/0/1/1000040 COMP.ZD2/1.10/0/1/1000010][9]" },
        { "install again: the version and favourite of the catalogue", znr, false, true, true,
          "[1 ZNR.ZD2/1.40/1/1/1000040 COMP.ZD2/1.00/0/0/1000010][9]" },
        { "install a new module at the end of its category", hall, false, true, true,
          "[1 ZNR.ZD2/1.30/0/1/1000040 COMP.ZD2/1.00/0/0/1000010][9 HALL.ZD2/1.00/0/1/9000010]" },
        { "install without a category of its group", wah, false, false, false,
          "[1 ZNR.ZD2/1.30/0/1/1000040 COMP.ZD2/1.00/0/0/1000010][9]" },
        { "uninstall", znr, true, true, true, "[1 ZNR.ZD2/1.30/0/0/1000040 COMP.ZD2/1.00/0/0/1000010][9]" },
        { "uninstall what is not installed", comp, true, true, false,
          "[1 ZNR.ZD2/1.30/0/1/1000040 COMP.ZD2/1.00/0/0/1000010][9]" },
        { "uninstall what is not listed", hall, true, false, false,
          "[1 ZNR.ZD2/1.30/0/1/1000040 COMP.ZD2/1.00/0/0/1000010][9]" },
        { "no effect", nullptr, false, false, false, "[1 ZNR.ZD2/1.30/0/1/1000040 COMP.ZD2/1.00/0/0/1000010][9]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto list = listOf (base);
        EXPECT_EQ (list->setEffectInstalled (c.effect, c.uninstall), c.result);
        EXPECT_EQ (list->isDirty(), c.dirty);
        EXPECT_EQ (describe (list->getCategories()), c.expected);
    }

    // A new entry is found at once, and its copy points at the copied category.
    const auto list = listOf (base);
    ASSERT_TRUE (list->setEffectInstalled (hall, false));
    ASSERT_NE (list->findEntry (0x09000010), nullptr);
    EXPECT_EQ (list->findEntry (0x09000010)->category, list->getCategories()[1].get());
    const auto copy = list->clone();
    EXPECT_TRUE (copy->isDirty());
    EXPECT_EQ (copy->findEntry (0x09000010)->category, copy->getCategories()[1].get());
    EXPECT_TRUE (copy->setEffectInstalled (hall, true));
    EXPECT_EQ (list->findEntry (0x09000010)->installed, 1);
}

TEST (ZxNZdl, AListThatDoesNotFitTheFileIsRefusedBeforeAnythingIsSent)
{
    PlimGroupInfo dynamics;
    dynamics.id = 1;

    // 327 records fill the file exactly: 2 marks and 325 entries.
    Bytes full = openRecord (1);
    for (juce::uint32 k = 0; k < 325; ++k)
    {
        const auto r = effectRecord ("M" + std::to_string (k) + ".ZD2", "1.00", 0, 1, 0x01000100 + k);
        full.insert (full.end(), r.begin(), r.end());
    }
    const auto close = closeRecord (1);
    full.insert (full.end(), close.begin(), close.end());
    ASSERT_EQ (full.size(), fileSize);

    const auto list = listOf (full);
    EXPECT_EQ (serialized (*list), full);
    // A new entry would make 328 records, or 8528 bytes, so it is refused and the list stays as it
    // was. Uninstalling M0 below still works, because it changes an existing record and adds none.
    EXPECT_FALSE (list->setEffectInstalled (catalogueEffect (dynamics, 0x01000010, "NEW.ZD2", "1.00"), false))
        << "no room for one more entry";
    EXPECT_FALSE (list->isDirty());
    EXPECT_TRUE (list->setEffectInstalled (catalogueEffect (dynamics, 0x01000100, "M0.ZD2", "1.00"), true));

    // A longer list (read from a longer file) cannot be written: refused without reaching the pedal.
    Bytes longer = openRecord (1);
    for (juce::uint32 k = 0; k < 326; ++k)
    {
        const auto r = effectRecord ("M" + std::to_string (k) + ".ZD2", "1.00", 0, 1, 0x01000100 + k);
        longer.insert (longer.end(), r.begin(), r.end());
    }
    longer.insert (longer.end(), close.begin(), close.end());
    const auto tooLong = listOf (longer);
    ASSERT_EQ (tooLong->getRecordBytes(), (int)fileSize + 26);

    juce::MemoryBlock bytes;
    EXPECT_EQ (tooLong->serialize (bytes), "Invalid ZDL file");
    EXPECT_TRUE (bytes.isEmpty());
    // The change makes the list dirty; without it save would return "" before it came to the size
    // check.
    ASSERT_TRUE (tooLong->setEffectInstalled (catalogueEffect (dynamics, 0x01000100, "M0.ZD2", "1.00"), true));
    EXPECT_EQ (tooLong->save(), "Invalid ZDL file") << "refused before the device is asked";
}

TEST (ZxNZdl, AnUnchangedListIsNotWritten)
{
    // Nothing was changed after parsing, so save reports success, an empty string, without needing
    // the device.
    const auto list = listOf (join ({ openRecord (1), closeRecord (1) }));
    EXPECT_EQ (list->save(), "") << "a list without a device would fail to be written";
}
} // namespace
