#include "zoom/zxn/ZxNPatchData.h"

#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNUtils.h"

#include <cstring>
#include <mutex>

const char* const ZxNPatchData::rhythmWarning = "Only one instance of 'Rhythm' is allowed.";
const char* const ZxNPatchData::looperWarning = "Only one instance of 'Looper' is allowed.";
const char* const ZxNPatchData::dspWarning = "Unable to add '_FX_' because the DSP load limit was exceeded.";
const char* const ZxNPatchData::slotsWarning = "Unable to add '_FX_' because the pedal has no free effect slot.";

namespace
{
constexpr int headerSize = 36;
constexpr int nameOffset = 26;
constexpr int nameSize = 10;
constexpr int recordSize = ZxNUtils::slotRecordSize;
constexpr int continuationEntry = 1;

std::shared_ptr<PlimEffectInfo> makeEffect (int id, const juce::String& effectName, int slots)
{
    juce::XmlElement element ("effect");
    element.setAttribute ("id", "0x" + juce::String::toHexString (id).paddedLeft ('0', 8));
    element.setAttribute ("name", effectName);
    element.setAttribute ("slots", slots);
    auto effect = std::make_shared<PlimEffectInfo> (nullptr);
    effect->fromXml (element);
    return effect;
}

/** The stand-in catalogue entries of effect ids the catalogue does not know. Copies point at their
    catalogue entry for as long as they live, so these entries are kept for the whole run (one per id). */
struct UnknownEffects
{
    std::mutex lock;
    std::map<int, std::shared_ptr<PlimEffectInfo>> prototypes;

    static UnknownEffects& get()
    {
        static UnknownEffects instance;
        return instance;
    }
};

std::shared_ptr<PlimEffectInfo> unknownEffectPrototype (int id, int width)
{
    auto& registry = UnknownEffects::get();
    const std::lock_guard<std::mutex> guard (registry.lock);
    auto& prototype = registry.prototypes[id];

    if (prototype == nullptr)
        prototype = makeEffect (id, "0x" + juce::String::toHexString (id).paddedLeft ('0', 8), juce::jmin (width, 2));

    return prototype;
}

bool isUnknownEffectUnit (const PlimEffectInfo& unit)
{
    const auto* root = unit.getPrototype() != nullptr ? unit.getPrototype() : &unit;

    if (root->getGroup() != nullptr)
        return false;

    auto& registry = UnknownEffects::get();
    const std::lock_guard<std::mutex> guard (registry.lock);
    const auto found = registry.prototypes.find (unit.getId());
    return found != registry.prototypes.end() && found->second.get() == root;
}

/** The empty effect when the catalogue has none, so that a chain never holds an empty pointer. */
const std::shared_ptr<PlimEffectInfo>& fallbackEmptyEffect()
{
    static const auto effect = makeEffect (0, "Bypass", 1);
    return effect;
}

int readInt32 (const juce::uint8* bytes) noexcept { return (int)juce::ByteOrder::littleEndianInt (bytes); }

void writeInt32 (juce::MemoryOutputStream& out, int value) { out.writeInt (value); }

bool isRhythm (int id) { return ZxNUtils::isRhythmEffect (id); }

bool isLooper (int id) { return ZxNUtils::isLooperEffect (id); }

/** Where a chunk lies in an image; found only when its tag is at the position and its payload fits. */
struct Chunk
{
    bool found = false;
    int payload = 0;
    int length = 0;
    int end = 0;
};

Chunk findChunk (const juce::uint8* bytes, int length, int position, const char* tag)
{
    Chunk chunk;

    if (position < 0 || (juce::int64)position + 8 > length || std::memcmp (bytes + position, tag, 4) != 0)
        return chunk;

    const auto payloadLength = readInt32 (bytes + position + 4);

    if (payloadLength < 0 || (juce::int64)position + 8 + payloadLength > length)
        return chunk;

    chunk.found = true;
    chunk.payload = position + 8;
    chunk.length = payloadLength;
    chunk.end = position + 8 + payloadLength;
    return chunk;
}
} // namespace

/** A unit's records exactly as an image held them. */
struct ZxNPatchData::KeptRecords
{
    int width = 1;
    juce::MemoryBlock records;
};

/** A unit's place in the image being written. */
struct ZxNPatchData::UnitLayout
{
    const PlimEffectInfo* unit = nullptr;
    int width = 1;
    const KeptRecords* kept = nullptr;
};

//==============================================================================
ZxNPatchData::ZxNPatchData (ZxNPatchHost* owner)
    : device (owner)
{
    if (device != nullptr)
    {
        dataSize = device->getPatchDataSize();
        formatNumber = device->getPatchGeneration();
        modelMask = device->getModelMask();
    }

    appendEmptyUnit (units);
}

ZxNPatchData::~ZxNPatchData() = default;

std::shared_ptr<PlimEffectInfo> ZxNPatchData::lookUpEffect (int id) const
{
    auto* factory = device != nullptr ? device->getPatchEffectFactory() : nullptr;
    return factory != nullptr ? factory->getEffectInfo (id) : nullptr;
}

void ZxNPatchData::appendEmptyUnit (Units& list) const
{
    auto empty = lookUpEffect (0);
    list.push_back ((empty != nullptr ? empty : fallbackEmptyEffect())->clone());
}

//==============================================================================
juce::String ZxNPatchData::setRawData (std::shared_ptr<PlimRawPresetData> data)
{
    if (data != nullptr && data == rawData)
        return {};

    rawData = std::move (data);
    return reparse();
}

juce::String ZxNPatchData::reparse()
{
    selectedUnit = units.empty() ? -1 : 0;

    if (rawData == nullptr || rawData->getSize() <= 0)
        return "Invalid MIDI data";

    dataSize = rawData->getSize();
    return parseImage (rawData->getData(), rawData->getSize());
}

juce::String ZxNPatchData::parseImage (const juce::uint8* bytes, int length)
{
    const juce::String invalid ("Invalid patch data");

    if (bytes == nullptr || length < headerSize || std::memcmp (bytes, "PTCF", 4) != 0)
        return invalid;

    const auto numEntries = readInt32 (bytes + 12);

    if (numEntries < 0)
        return invalid;

    formatNumber = readInt32 (bytes + 8);
    modelMask = (juce::int64)juce::ByteOrder::littleEndianInt64 (bytes + 16);
    name = ZxNUtils::textFromBytes (bytes + nameOffset, nameSize).trim();

    if ((juce::int64)headerSize + 4 * (juce::int64)numEntries > length)
        return "Invalid patch data: bad used unit num";

    std::vector<int> entries ((size_t)numEntries);

    for (int i = 0; i < numEntries; ++i)
        entries[(size_t)i] = readInt32 (bytes + headerSize + 4 * i);

    const auto textJ = findChunk (bytes, length, headerSize + 4 * numEntries, "TXJ1");
    const auto textE = textJ.found ? findChunk (bytes, length, textJ.end, "TXE1") : Chunk();
    const auto editBuffer = textE.found ? findChunk (bytes, length, textE.end, "EDTB") : Chunk();
    const auto params = editBuffer.found ? findChunk (bytes, length, editBuffer.end, "PPRM") : Chunk();

    auto record = [&] (int entry) -> const juce::uint8*
    {
        if (! editBuffer.found || (juce::int64) (entry + 1) * recordSize > editBuffer.length)
            return nullptr;

        return bytes + editBuffer.payload + entry * recordSize;
    };

    // The header decides the chain. An entry of 1 continues the unit before it, except right after a
    // single-slot unit, where it stands for an empty unit.
    Units newUnits;
    std::vector<int> firstEntries;
    std::map<int, std::vector<KeptRecords>> newKept;
    double newDsp = 0.0;
    int width = 1;

    for (int i = 0; i < numEntries; ++i)
    {
        auto id = entries[(size_t)i];

        if (width == 1 && id == continuationEntry)
            id = 0;

        if (id == continuationEntry)
            continue;

        if (auto effect = lookUpEffect (id))
        {
            auto unit = effect->clone();

            if (ZxNUtils::isRhythmEffect (id) && device != nullptr)
                unit->setDeviceOn (device->isRhythmOn());

            newDsp += effect->getDsp();
            width = effect->getSlots();
            newUnits.push_back (std::move (unit));
            firstEntries.push_back (i);
            continue;
        }

        // An effect the catalogue does not know: keep its records as they are. Its further positions are
        // the entries of 1 whose records are continuation records (they read as id 1; an empty unit's
        // record reads as id 0).
        KeptRecords kept;

        while (i + kept.width < numEntries && entries[(size_t)(i + kept.width)] == continuationEntry &&
               record (i + kept.width) != nullptr &&
               ZxNUtils::readEffectId (record (i + kept.width)) == continuationEntry)
            ++kept.width;

        for (int k = 0; k < kept.width; ++k)
        {
            if (auto* r = record (i + k))
                kept.records.append (r, (size_t)recordSize);
            else
                kept.records.setSize (kept.records.getSize() + (size_t)recordSize, true);
        }

        newUnits.push_back (unknownEffectPrototype (id, kept.width)->clone());
        firstEntries.push_back (i);
        newKept[id].push_back (std::move (kept));
        i += newKept[id].back().width - 1;
        width = 1;
    }

    units = std::move (newUnits);
    keptRecords = std::move (newKept);
    dspLoad = newDsp;

    if (! textJ.found)
        return invalid;

    secondText = {};

    if (! textE.found)
        return invalid;

    comment = ZxNUtils::textFromBytes (bytes + textE.payload, textE.length);

    if (! editBuffer.found)
        return invalid;

    for (size_t u = 0; u < units.size(); ++u)
        if (record (firstEntries[u]) == nullptr)
            return invalid;

    // Each unit reads the record at its own position, whatever the units before it were.
    for (size_t u = 0; u < units.size(); ++u)
    {
        const auto* r = record (firstEntries[u]);
        auto& unit = *units[u];
        unit.setOn (ZxNUtils::readOnOff (r));

        for (int k = 0; k < unit.getNumParams(); ++k)
            unit.setParamValue (k, ZxNUtils::readParam (r, k));
    }

    if (! params.found || params.length < ZxNUtils::patchParamsSize)
        return invalid;

    parsePatchParams (bytes + params.payload);
    return {};
}

void ZxNPatchData::parsePatchParams (const juce::uint8* payload)
{
    unitFlags = ZxNUtils::readUnitFlags (payload);
    rhythmPosition = ZxNUtils::readRhythmPosition (payload);
    looperPosition = ZxNUtils::readLooperPosition (payload);
    volume = ZxNUtils::readPatchVolume (payload);

    for (size_t k = 0; k < units.size(); ++k)
        units[k]->setSlotFlag (k < 31 && ((unitFlags >> k) & 1) != 0);
}

//==============================================================================
const ZxNPatchData::KeptRecords* ZxNPatchData::findKeptRecords (const PlimEffectInfo& unit,
                                                                std::map<int, int>& occurrences) const
{
    if (! isUnknownEffectUnit (unit))
        return nullptr;

    // Units of the same unknown effect take the kept records in chain order.
    const auto occurrence = occurrences[unit.getId()]++;
    const auto found = keptRecords.find (unit.getId());

    if (found == keptRecords.end() || occurrence >= (int)found->second.size())
        return nullptr;

    return &found->second[(size_t)occurrence];
}

std::vector<ZxNPatchData::UnitLayout> ZxNPatchData::layoutUnits() const
{
    std::vector<UnitLayout> layout;
    std::map<int, int> occurrences;

    for (const auto& unit : units)
    {
        UnitLayout entry;
        entry.unit = unit.get();
        entry.kept = findKeptRecords (*unit, occurrences);
        entry.width = entry.kept != nullptr ? entry.kept->width : juce::jmax (1, unit->getSlots());
        layout.push_back (entry);
    }

    return layout;
}

int ZxNPatchData::unitWidth (const PlimEffectInfo& unit, std::map<int, int>& occurrences) const
{
    const auto* kept = findKeptRecords (unit, occurrences);
    return kept != nullptr ? kept->width : juce::jmax (1, unit.getSlots());
}

bool ZxNPatchData::writeImage()
{
    const auto deviceMask = device != nullptr ? device->getModelMask() : modelMask;

    // The Four models always hold five units; the fillers are copies, so that live changes of a filler
    // never reach the catalogue.
    if (ZxNPatchHost::isFourModelMask (deviceMask))
        while (units.size() < 5)
            appendEmptyUnit (units);

    const auto layout = layoutUnits();
    juce::MemoryOutputStream out;

    writeHeaderChunk (out, layout);
    writeTextChunk (out, "TXJ1", secondText);
    writeTextChunk (out, "TXE1", comment);
    writeEditBufferChunk (out, layout);
    writePatchParamsChunk (out);

    const auto chunksLength = (int)out.getDataSize();

    if (chunksLength > dataSize)
    {
        writeError = "The patch is too large for the pedal (" + juce::String (chunksLength) +
                     " bytes, the pedal holds " + juce::String (dataSize) + ").";
        return false;
    }

    juce::MemoryBlock image (out.getData(), out.getDataSize());
    image.setSize ((size_t)dataSize, true);
    auto* data = static_cast<juce::uint8*> (image.getData());
    const auto length = (juce::uint32)chunksLength;
    data[4] = (juce::uint8) (length & 0xFF);
    data[5] = (juce::uint8) ((length >> 8) & 0xFF);
    data[6] = (juce::uint8) ((length >> 16) & 0xFF);
    data[7] = (juce::uint8) ((length >> 24) & 0xFF);

    if (rawData == nullptr)
        rawData = std::make_shared<PlimRawPresetData> (data, dataSize);
    else
        rawData->setData (data, dataSize);

    writeError = {};
    return true;
}

void ZxNPatchData::writeHeaderChunk (juce::MemoryOutputStream& out, const std::vector<UnitLayout>& layout) const
{
    int numEntries = 0;

    for (const auto& entry : layout)
        numEntries += entry.width;

    out.write ("PTCF", 4);
    writeInt32 (out, 0);
    writeInt32 (out, formatNumber);
    writeInt32 (out, numEntries);
    out.writeInt64 (modelMask);
    out.writeShort (0);

    char nameBytes[nameSize];
    std::memset (nameBytes, ' ', sizeof (nameBytes));
    ZxNUtils::copyUtf8Prefix (name, nameBytes, nameSize);
    out.write (nameBytes, sizeof (nameBytes));

    for (const auto& entry : layout)
    {
        writeInt32 (out, entry.unit->getId());

        for (int k = 1; k < entry.width; ++k)
            writeInt32 (out, continuationEntry);
    }
}

void ZxNPatchData::writeTextChunk (juce::MemoryOutputStream& out, const char* tag, const juce::String& text)
{
    juce::MemoryBlock payload;

    if (text.isNotEmpty())
    {
        const auto utf8 = text.toUTF8();
        payload.append (utf8.getAddress(), utf8.sizeInBytes()); // with its zero byte
        payload.setSize ((size_t)ZxNUtils::roundUpToMultiple ((int)payload.getSize(), 4), true);
    }

    out.write (tag, 4);
    writeInt32 (out, (int)payload.getSize());
    out.write (payload.getData(), payload.getSize());
}

void ZxNPatchData::writeEditBufferChunk (juce::MemoryOutputStream& out, const std::vector<UnitLayout>& layout) const
{
    int numRecords = 0;

    for (const auto& entry : layout)
        numRecords += entry.width;

    juce::MemoryBlock payload ((size_t)numRecords * recordSize, true);
    auto* data = static_cast<juce::uint8*> (payload.getData());

    for (int r = 0; r < numRecords; ++r)
        data[r * recordSize] = 0x03;

    int cursor = 0;

    for (const auto& entry : layout)
    {
        auto* record = data + cursor;

        if (entry.kept != nullptr)
        {
            std::memcpy (record, entry.kept->records.getData(), entry.kept->records.getSize());
            ZxNUtils::writeOnOff (record, entry.unit->getOn());
        }
        else
        {
            ZxNUtils::writeEffectId (record, entry.unit->getId());
            ZxNUtils::writeOnOff (record, entry.unit->getOn());

            for (int k = 0; k < entry.unit->getNumParams(); ++k)
                ZxNUtils::writeParam (record, k, entry.unit->getParamValue (k));
        }

        cursor += entry.width * recordSize;
    }

    out.write ("EDTB", 4);
    writeInt32 (out, (int)payload.getSize());
    out.write (payload.getData(), payload.getSize());
}

void ZxNPatchData::writePatchParamsChunk (juce::MemoryOutputStream& out) const
{
    juce::uint8 payload[ZxNUtils::patchParamsSize] = {};

    if (device != nullptr && ZxNPatchHost::isNModelMask (device->getModelMask()))
    {
        payload[9] = 0x84;
        payload[10] = 0x0C;
    }

    ZxNUtils::writeUnitFlags (payload, unitFlags);
    ZxNUtils::writeLooperPosition (payload, looperPosition);
    ZxNUtils::writeRhythmPosition (payload, rhythmPosition);
    ZxNUtils::writePatchVolume (payload, volume);

    out.write ("PPRM", 4);
    writeInt32 (out, (int)sizeof (payload));
    out.write (payload, sizeof (payload));
}

//==============================================================================
void ZxNPatchData::getEffects (PlimEffectInfoSet& set, int& selected) const
{
    int appended = 0;

    for (const auto& unit : units)
    {
        if (unit->getId() != 0)
        {
            set.effects.push_back (unit->clone());
            ++appended;
        }
    }

    if (appended == 0)
    {
        auto empty = lookUpEffect (0);
        set.effects.push_back ((empty != nullptr ? empty : fallbackEmptyEffect())->clone());
        appended = 1;
    }

    selected = juce::jlimit (0, appended - 1, selectedUnit);
    set.patchVolume = volume;
}

bool ZxNPatchData::hasSameEffects (const ZxNPatchData& other) const
{
    PlimEffectInfoSet mine, theirs;
    int selectedMine = 0, selectedTheirs = 0;
    getEffects (mine, selectedMine);
    other.getEffects (theirs, selectedTheirs);
    return mine.equals (theirs);
}

int ZxNPatchData::slotPositionOfFirst (bool (*test) (int)) const
{
    std::map<int, int> occurrences;
    int position = 1;

    for (const auto& unit : units)
    {
        if (test (unit->getId()))
            return position;

        position += unitWidth (*unit, occurrences);
    }

    return 0;
}

bool ZxNPatchData::setEffects (const PlimEffectInfoSet& set, int selected, bool check)
{
    auto clampSelection = [this] (int index) { return juce::jlimit (0, juce::jmax (0, (int)units.size() - 1), index); };

    auto unchanged = set.effects.size() == units.size() && set.patchVolume == volume;

    for (size_t i = 0; unchanged && i < units.size(); ++i)
        unchanged = set.effects[i] != nullptr && units[i]->equals (set.effects[i]);

    if (unchanged)
    {
        if (selected != selectedUnit)
            selectedUnit = clampSelection (selected);

        return false;
    }

    // Kept to undo the change when the new image does not fit.
    const auto oldUnits = units;
    const auto oldVolume = volume, oldRhythm = rhythmPosition, oldLooper = looperPosition, oldFlags = unitFlags;
    const auto oldSelected = selectedUnit;
    const auto oldDsp = dspLoad;
    std::vector<bool> oldSlotFlags;

    for (const auto& unit : units)
        oldSlotFlags.push_back (unit->getSlotFlag());

    volume = set.patchVolume;

    const auto numSlots = device != nullptr ? device->getNumEffectSlots() : 0;
    std::map<int, int> occurrences;
    double sum = 0.0;
    int slotsTaken = 0;
    bool rhythmSeen = false, looperSeen = false, refused = false;
    Units taken;

    auto warn = [&] (const juce::String& text)
    {
        if (check && device != nullptr)
            device->showPatchWarning (text);
    };

    for (const auto& effect : set.effects)
    {
        if (effect == nullptr || effect->getId() == 0)
            continue;

        if (ZxNUtils::isRhythmEffect (effect->getId()))
        {
            if (rhythmSeen)
            {
                refused = true;
                warn (rhythmWarning);
                continue;
            }

            rhythmSeen = true;
        }
        else if (ZxNUtils::isLooperEffect (effect->getId()))
        {
            if (looperSeen)
            {
                refused = true;
                warn (looperWarning);
                continue;
            }

            looperSeen = true;
        }

        sum += effect->getDsp();

        if (sum >= 100.0)
        {
            refused = true;
            warn (juce::String (dspWarning).replace ("_FX_", effect->getName()));
            break;
        }

        slotsTaken += unitWidth (*effect, occurrences);

        if (slotsTaken > numSlots)
        {
            refused = true;
            warn (juce::String (slotsWarning).replace ("_FX_", effect->getName()));
            break;
        }

        taken.push_back (effect);
    }

    if (! refused)
    {
        dspLoad = sum;
        units.clear();

        for (const auto& effect : taken)
            units.push_back (effect->clone());
    }

    if (units.empty())
    {
        appendEmptyUnit (units);
        selectedUnit = 0;
    }
    else
    {
        selectedUnit = clampSelection (selected);
    }

    rhythmPosition = rhythmSeen ? slotPositionOfFirst (isRhythm) : 0;
    looperPosition = looperSeen ? slotPositionOfFirst (isLooper) : 0;
    unitFlags = 0;

    for (const auto& unit : units)
        unit->setSlotFlag (false);

    if (writeImage())
        return true;

    units = oldUnits;

    for (size_t i = 0; i < units.size(); ++i)
        units[i]->setSlotFlag (oldSlotFlags[i]);

    volume = oldVolume;
    rhythmPosition = oldRhythm;
    looperPosition = oldLooper;
    unitFlags = oldFlags;
    selectedUnit = oldSelected;
    dspLoad = oldDsp;
    warn (writeError);
    return false;
}

//==============================================================================
bool ZxNPatchData::setName (const juce::String& newName)
{
    const auto allowed = device != nullptr ? device->getPresetNameCharacters() : juce::String();
    const auto oldName = name;
    name = newName.trim().retainCharacters (allowed).trim();

    if (writeImage())
        return true;

    name = oldName;
    return false;
}

bool ZxNPatchData::setComment (const juce::String& newComment)
{
    const auto oldComment = comment;
    comment = newComment.trim();

    if (writeImage())
        return true;

    comment = oldComment;
    return false;
}

void ZxNPatchData::setSelectedUnit (int index)
{
    selectedUnit = index < 0 ? 0 : juce::jmin (index, (int)units.size() - 1);
}

std::shared_ptr<PlimEffectInfo> ZxNPatchData::getUnit (int index) const
{
    if (index < 0 || index >= (int)units.size())
        return {};

    return units[(size_t)index];
}
