/*
 * Reads a pedal's effect list from 26-byte records, holds it as categories with their entries, and
 * writes it back as a file image of fixed size. Loading runs device bytes through the parser and
 * then copies the result into the list and its id index. Both hold the same entry objects, so a
 * change made through an id lookup shows up in the next serialized image. Edits set a changed
 * flag, and saving does nothing until that flag is set. Saving serializes first, then writes the
 * file and asks the pedal to flush.
 */
#include "zoom/zxn/ZxNZdl.h"

#include "cmn/core/Utf8Text.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNUtils.h"

namespace
{
// Byte layout of an effect record: name at 0-12, version at 13-16, favourite at 17, installed at
// 18, id at 19-22, then three extra bytes that end the record at 26.
constexpr int nameSize = 13;
constexpr int versionSize = 4;
constexpr int favouriteAt = 17;
constexpr int installedAt = 18;
constexpr int idAt = 19;
constexpr int extra16At = 23;
constexpr int extra8At = 25;
// Applies to open and close records only; in an effect record, byte 4 lies inside the name.
constexpr int categoryIdAt = 4;

bool startsWith (const juce::uint8* record, const char* mark) noexcept
{
    // Compares exactly three bytes with no length check, so the caller must pass a record already
    // known to be whole.
    return record[0] == (juce::uint8)mark[0] && record[1] == (juce::uint8)mark[1] && record[2] == (juce::uint8)mark[2];
}

// A name or version field: UTF-8 up to the first zero byte. A field that is not valid UTF-8 (overlong forms
// included, which would not be written back the same) keeps its ASCII and reads '?' for every other byte:
// one byte for one keeps the text the length it had, so it is written back whole and never turns into a
// record mark ("<<\xcd<<" dropped to "<<<<" would end its category when read again).
juce::String textOf (const juce::uint8* field, int size)
{
    // A field filled to its last byte has no zero terminator, so the size bound is what stops the
    // scan there.
    int length = 0;
    while (length < size && field[length] != 0)
        ++length;

    const auto* text = reinterpret_cast<const char*> (field);
    if (cmn::Utf8Text::isValid (text, (size_t)length))
        return juce::String::fromUTF8 (text, length);

    juce::String ascii;
    // For example, the bytes 41 C3 42 (hex) are not valid UTF-8 and become "A?B", still three
    // bytes long.
    for (int i = 0; i < length; ++i)
        ascii += field[i] < 0x80 ? (juce::juce_wchar)field[i] : (juce::juce_wchar)'?';
    return ascii;
}

void writeMark (juce::uint8* record, const char* mark, juce::uint8 categoryId) noexcept
{
    // Copies the mark without its terminator; byte 3 is left as the caller's buffer had it.
    std::memcpy (record, mark, 3);
    record[categoryIdAt] = categoryId;
}

ZxNZdl::Categories copyOf (const ZxNZdl::Categories& source)
{
    ZxNZdl::Categories copies;
    copies.reserve (source.size());

    for (const auto& category : source)
    {
        auto copy = std::make_shared<ZxNZdl::ZDLCategory>();
        copy->id = category->id;
        copy->entries.reserve (category->entries.size());

        for (const auto& entry : category->entries)
        {
            auto e = std::make_shared<ZxNZdl::ZDLEffect> (*entry);
            // The copied entry still points at the source category, which may be destroyed before
            // the copy, so it must be pointed at its new owner.
            e->category = copy.get();
            copy->entries.push_back (std::move (e));
        }

        copies.push_back (std::move (copy));
    }

    return copies;
}
} // namespace

//==============================================================================
ZxNZdl::ZxNZdl (PlimDevice* deviceToUse)
    : device (deviceToUse)
{
}

ZxNZdl::~ZxNZdl() = default;

juce::String ZxNZdl::load()
{
    // The cast also gives null for a null device, so a list without a device fails here with an
    // error.
    auto* zxn = dynamic_cast<ZxNDevice*> (device);
    if (zxn == nullptr)
        return "Unable to locate ZDL";

    // Held until the method returns, so the lookup and the read happen under one hold of the
    // request lock.
    const ZxNDevice::RequestScope requests (zxn->getRequestLock());

    int size = 0;
    juce::String foundName;
    if (zxn->findFile (ZxNDevice::effectListFileName, size, foundName).isNotEmpty())
        return "Unable to locate ZDL";

    juce::MemoryBlock bytes;
    if (zxn->readEffectListFile (bytes).isNotEmpty())
        return "Unable to read ZDL";

    juce::MemoryInputStream input (bytes, false);
    Categories parsed;
    if (parse (input, parsed).isNotEmpty())
        return "Unable to parse ZDL";

    // Reached only after every step has succeeded, which is why a failed load leaves the old
    // categories, index and changed flag alone.
    rebuildIndex (parsed);
    dirty = false;
    readLength = (int)bytes.getSize();
    return {};
}

juce::String ZxNZdl::parse (juce::InputStream& input, Categories& out)
{
    out.clear();

    juce::MemoryBlock block;
    input.readIntoMemoryBlock (block);
    if (block.isEmpty())
        return "Unable to read PlimDevice PlimEffectComp List";

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();
    size_t cursor = 0;

    // Bytes after the last whole record are ignored: with 60 bytes, records are read at 0 and 26,
    // and 52 + 26 = 78 is past the end.
    const auto wholeRecordAt = [size] (size_t at) { return at + (size_t)recordSize <= size; };

    while (wholeRecordAt (cursor))
    {
        const auto* open = bytes + cursor;
        // The zero filling after the last category has no open mark, so it ends the list here.
        if (! startsWith (open, ">>>"))
            break;

        auto category = std::make_shared<ZDLCategory>();
        category->id = open[categoryIdAt];
        cursor += recordSize;

        while (wholeRecordAt (cursor))
        {
            const auto* record = bytes + cursor;
            // Advancing before the close check consumes the close record too, leaving the cursor
            // where the next open record is expected.
            cursor += recordSize;

            if (startsWith (record, "<<<"))
                break;

            auto entry = std::make_shared<ZDLEffect>();
            entry->category = category.get();
            entry->fileName = textOf (record, nameSize);
            entry->version = textOf (record + nameSize, versionSize);
            entry->favourite = record[favouriteAt];
            entry->installed = record[installedAt];
            // The id is stored low byte first: 10 27 00 00 (hex) reads as 10000.
            entry->effectId = (juce::int32)juce::ByteOrder::littleEndianInt (record + idAt);
            entry->extra16 = juce::ByteOrder::littleEndianShort (record + extra16At);
            entry->extra8 = record[extra8At];
            category->entries.push_back (std::move (entry));
        }

        out.push_back (std::move (category));
    }

    return {};
}

void ZxNZdl::rebuildIndex (const Categories& source)
{
    // The source may be this list's own categories: copy before replacing them.
    auto copies = copyOf (source);
    categories = std::move (copies);

    // Ids of the previous list must go, or lookups would return entries that are no longer in any
    // category.
    index.clear();
    for (const auto& category : categories)
        for (const auto& entry : category->entries)
            index[entry->effectId] = entry;
}

std::shared_ptr<ZxNZdl> ZxNZdl::clone() const
{
    // The read length is not carried over, so a clone reports -1 until it loads a list itself.
    auto copy = std::make_shared<ZxNZdl> (device);
    copy->rebuildIndex (categories);
    copy->dirty = dirty;
    copy->fileSize = fileSize;
    return copy;
}

std::shared_ptr<ZxNZdl::ZDLEffect> ZxNZdl::findEntry (juce::int32 effectId) const
{
    const auto found = index.find (effectId);
    return found != index.end() ? found->second : nullptr;
}

int ZxNZdl::getRecordBytes() const
{
    size_t records = 0;
    // Each category costs two mark records besides its entries: 3 categories with 10 entries in
    // all take (6 + 10) * 26 = 416 bytes.
    for (const auto& category : categories)
        records += 2 + category->entries.size();

    // Capped so that a huge total cannot wrap to a small or negative int and pass the size check
    // in serialize().
    return (int)juce::jmin (records * (size_t)recordSize, (size_t)std::numeric_limits<int>::max());
}

//==============================================================================
void ZxNZdl::fillEntry (const std::shared_ptr<PlimEffectInfo>& effect, ZDLEffect& entry)
{
    // Leaves the entry's category and extra bytes untouched, so a new entry needs its category set
    // by the caller.
    entry.fileName = effect->getFileName();
    entry.version = effect->getFileVersion();
    entry.favourite = (juce::uint8) (effect->getRank() > 0 ? 1 : 0);
    entry.installed = (juce::uint8) (effect->isInstalled() ? 1 : 0);
    entry.effectId = (juce::int32)effect->getId();
}

bool ZxNZdl::setEffectInstalled (const std::shared_ptr<PlimEffectInfo>& effect, bool uninstall)
{
    if (effect == nullptr)
        return false;

    const auto id = (juce::int32)effect->getId();

    if (uninstall)
    {
        // Uninstalling keeps the entry in its category and only clears its flag; an entry already
        // cleared counts as success without marking the list changed.
        const auto entry = findEntry (id);
        if (entry == nullptr)
            return false;

        if (entry->installed != 0)
        {
            entry->installed = 0;
            dirty = true;
        }
        return true;
    }

    if (const auto entry = findEntry (id))
    {
        fillEntry (effect, *entry);
        // Must follow fillEntry(), which copies the catalogue's own installed state and may have
        // set 0.
        entry->installed = 1;
        dirty = true;
        return true;
    }

    const auto* group = effect->getGroup();
    if (group == nullptr)
        return false;

    // The first category with the group's id takes the entry. With the default size of 8502 bytes
    // there is room for 327 records: a list of 326 uses 8476 and can take one more, a list of 327
    // cannot.
    for (const auto& category : categories)
    {
        if (category->id != group->id)
            continue;

        // A new entry that would not fit in the file is refused before anything is written.
        if (getRecordBytes() + recordSize > fileSize)
            return false;

        auto entry = std::make_shared<ZDLEffect>();
        fillEntry (effect, *entry);
        entry->installed = 1;
        entry->category = category.get();
        category->entries.push_back (entry);
        // Without this, findEntry() would miss the new entry and a second install of the same
        // effect would add a duplicate.
        index[id] = entry;
        dirty = true;
        return true;
    }

    return false;
}

//==============================================================================
juce::String ZxNZdl::serialize (juce::MemoryBlock& bytes) const
{
    bytes.reset();

    // This check bounds all the writes below, which advance the cursor without testing it again.
    if (getRecordBytes() > fileSize)
        return "Invalid ZDL file";

    // Zero-filled because byte 3 of the marks and bytes 23-25 of the effect records are not
    // written below, nor is the space after the last category.
    bytes.setSize ((size_t)fileSize, true);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    size_t cursor = 0;

    for (const auto& category : categories)
    {
        writeMark (out + cursor, ">>>", category->id);
        cursor += recordSize;

        for (const auto& entry : category->entries)
        {
            auto* record = out + cursor;
            ZxNUtils::copyUtf8Prefix (entry->fileName, reinterpret_cast<char*> (record), nameSize);
            ZxNUtils::copyUtf8Prefix (entry->version, reinterpret_cast<char*> (record + nameSize), versionSize);
            record[favouriteAt] = entry->favourite;
            record[installedAt] = entry->installed;
            // Shifting an unsigned copy writes the same four bytes that parse() read, also for a
            // negative id; 10000 gives 10 27 00 00 (hex).
            const auto id = (juce::uint32)entry->effectId;
            for (int i = 0; i < 4; ++i)
                record[idAt + i] = (juce::uint8) (id >> (8 * i));
            cursor += recordSize;
        }

        writeMark (out + cursor, "<<<", category->id);
        cursor += recordSize;
    }

    return {};
}

juce::String ZxNZdl::save (juce::String* flushError)
{
    // An early return here, or on an error below, leaves flushError as the caller set it.
    if (! dirty)
        return {};

    juce::MemoryBlock bytes;
    // Serializing comes before any device access, so a list that is too large is refused without
    // touching the pedal's file.
    auto error = serialize (bytes);
    if (error.isNotEmpty())
        return error;

    auto* zxn = dynamic_cast<ZxNDevice*> (device);
    if (zxn == nullptr)
        return "Unable to locate ZDL";

    const ZxNDevice::RequestScope requests (zxn->getRequestLock());

    // A failed write returns with the changed flag still set, so calling save() again retries it.
    error = zxn->writeFile (ZxNDevice::effectListFileName, bytes);
    if (error.isNotEmpty())
        return error;

    // The list is on the pedal; a flush the pedal refuses does not undo that, but the caller may warn.
    const auto flushed = zxn->flushFileList();
    if (flushError != nullptr)
        *flushError = flushed;
    // Cleared even when the flush was refused, so another save() sends nothing unless the list is
    // edited or markChanged() is called.
    dirty = false;
    return {};
}
