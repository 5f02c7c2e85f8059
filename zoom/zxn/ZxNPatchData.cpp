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
    {
        prototype = makeEffect (id, "0x" + juce::String::toHexString (id).paddedLeft ('0', 8), juce::jmin (width, 2));
        prototype->setDsp (-1.0); // nothing is known of its DSP need
    }

    return prototype;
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

/** The image the fields were read from, with where its chunks lie and the texts it held. */
struct ZxNPatchData::Source
{
    juce::MemoryBlock image;
    Chunk textJ, textE, editBuffer, params;
    juce::String name, comment;

    const juce::uint8* bytes() const noexcept { return static_cast<const juce::uint8*> (image.getData()); }
    int size() const noexcept { return (int)image.getSize(); }
    /** The whole chunk (tag, length and payload) that starts 8 bytes before the payload. */
    void copyChunk (juce::MemoryOutputStream& out, const Chunk& chunk) const
    {
        out.write (bytes() + chunk.payload - 8, (size_t)chunk.length + 8);
    }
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
    return factory != nullptr ? factory->findPatchEffect (id) : nullptr;
}

void ZxNPatchData::appendEmptyUnit (Units& list) const
{
    auto empty = lookUpEffect (0);
    list.push_back ((empty != nullptr ? empty : fallbackEmptyEffect())->clone());
}

const juce::uint8* ZxNPatchData::storedRecords (const PlimEffectInfo& unit)
{
    // Records another codec stored, or records of another effect, are not this unit's.
    const auto& stored = unit.getStoredData();
    const auto size = (int)stored.getSize();

    if (size != recordSize && size != 2 * recordSize)
        return nullptr;

    const auto* records = static_cast<const juce::uint8*> (stored.getData());
    return ZxNUtils::readEffectId (records) == unit.getId() ||
                   (unit.getId() == 0 && ZxNUtils::readEffectId (records) == continuationEntry)
               ? records
               : nullptr;
}

int ZxNPatchData::unitWidth (const PlimEffectInfo& unit)
{
    if (storedRecords (unit) != nullptr)
        return (int)unit.getStoredData().getSize() / recordSize;

    return juce::jlimit (1, 2, unit.getSlots());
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

    source.reset();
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

    auto isContinuation = [&] (int entry) { return entry < numEntries && entries[(size_t)entry] == continuationEntry; };

    // The header decides the chain. A unit wider than one slot is followed by its continuation entries
    // (value 1); an entry of 1 right after a unit that has all its slots stands for an empty unit.
    Units newUnits;
    std::vector<int> firstEntries;
    double newDsp = 0.0;
    bool dspKnown = true;

    for (int i = 0; i < numEntries;)
    {
        const auto first = i;
        auto id = entries[(size_t)i];
        int width = 1;
        std::shared_ptr<PlimEffectInfo> unit;

        if (id == continuationEntry)
            id = 0;

        if (auto effect = lookUpEffect (id))
        {
            unit = effect->clone();

            if (ZxNUtils::isRhythmEffect (id) && device != nullptr)
                unit->setDeviceOn (device->isRhythmOn());

            if (effect->getDsp() >= 0.0)
                newDsp += effect->getDsp();
            else if (id != 0)
                dspKnown = false;

            while (width < juce::jlimit (1, 2, effect->getSlots()) && isContinuation (i + width))
                ++width;
        }
        else
        {
            // An effect the catalogue does not know: its further slots are the entries of 1 whose records
            // are continuation records (they read as id 1; an empty unit's record reads as id 0).
            while (width < 2 && isContinuation (i + width) && record (i + width) != nullptr &&
                   ZxNUtils::readEffectId (record (i + width)) == continuationEntry)
                ++width;

            unit = unknownEffectPrototype (id, width)->clone();
            dspKnown = false;
        }

        juce::MemoryBlock stored ((size_t)width * recordSize, true);

        for (int k = 0; k < width; ++k)
            if (const auto* r = record (i + k))
                stored.copyFrom (r, k * recordSize, (size_t)recordSize);

        unit->setStoredData (stored);
        newUnits.push_back (std::move (unit));
        firstEntries.push_back (first);
        i += width;
    }

    units = std::move (newUnits);
    dspLoad = dspKnown ? newDsp : -1.0;

    if (! textJ.found)
        return invalid;

    secondText = {};

    if (! textE.found)
        return invalid;

    comment = ZxNUtils::textFromBytes (bytes + textE.payload, textE.length);

    if (! editBuffer.found)
        return invalid;

    for (size_t u = 0; u < units.size(); ++u)
        if (record (firstEntries[u] + unitWidth (*units[u]) - 1) == nullptr)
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

    source = std::make_unique<Source>();
    source->image.replaceAll (bytes, (size_t)length);
    source->textJ = textJ;
    source->textE = textE;
    source->editBuffer = editBuffer;
    source->params = params;
    source->name = name;
    source->comment = comment;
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
bool ZxNPatchData::writeImage()
{
    const auto deviceMask = device != nullptr ? device->getModelMask() : modelMask;

    // The Four models always hold five units; the fillers are copies, so that live changes of a filler
    // never reach the catalogue.
    if (ZxNPatchHost::isFourModelMask (deviceMask))
        while (units.size() < 5)
            appendEmptyUnit (units);

    juce::MemoryOutputStream out;

    writeHeaderChunk (out);

    if (source != nullptr)
        source->copyChunk (out, source->textJ);
    else
        writeTextChunk (out, "TXJ1", secondText);

    if (source != nullptr && comment == source->comment)
        source->copyChunk (out, source->textE);
    else
        writeTextChunk (out, "TXE1", comment);

    writeEditBufferChunk (out);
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

    if (readInt32 (data + 4) != (int)length)
        for (int i = 0; i < 4; ++i)
            data[4 + i] = (juce::uint8) ((length >> (8 * i)) & 0xFF);

    // The padding keeps what the image held at the same place (the pedal leaves old bytes there); where the
    // chunks grew into it, it is gone, and where they shrank, zeros fill the gap.
    if (source != nullptr)
    {
        const auto oldEnd = source->params.end;

        for (int i = juce::jmax (chunksLength, oldEnd); i < juce::jmin (dataSize, source->size()); ++i)
            data[i] = source->bytes()[i];
    }

    if (rawData == nullptr)
        rawData = std::make_shared<PlimRawPresetData> (data, dataSize);
    else
        rawData->setData (data, dataSize);

    // The image just written is the one the next edit starts from.
    keepSource (data, dataSize);
    writeError = {};
    return true;
}

void ZxNPatchData::keepSource (const juce::uint8* bytes, int length)
{
    auto next = std::make_unique<Source>();
    next->image.replaceAll (bytes, (size_t)length);
    const auto numEntries = readInt32 (bytes + 12);
    next->textJ = findChunk (bytes, length, headerSize + 4 * numEntries, "TXJ1");
    next->textE = findChunk (bytes, length, next->textJ.end, "TXE1");
    next->editBuffer = findChunk (bytes, length, next->textE.end, "EDTB");
    next->params = findChunk (bytes, length, next->editBuffer.end, "PPRM");
    next->name = name;
    next->comment = comment;
    source = std::move (next);
}

void ZxNPatchData::writeHeaderChunk (juce::MemoryOutputStream& out) const
{
    int numEntries = 0;

    for (const auto& unit : units)
        numEntries += unitWidth (*unit);

    juce::uint8 header[headerSize] = {};

    // An image keeps its header bytes (those the program does not read among them); only fields whose values
    // changed are written.
    if (source != nullptr)
        std::memcpy (header, source->bytes(), headerSize);
    else
        std::memcpy (header, "PTCF", 4);

    auto put32 = [&header] (int at, juce::uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            header[at + i] = (juce::uint8) ((value >> (8 * i)) & 0xFF);
    };

    if (source == nullptr || readInt32 (header + 8) != formatNumber)
        put32 (8, (juce::uint32)formatNumber);

    put32 (12, (juce::uint32)numEntries);

    if (source == nullptr || (juce::int64)juce::ByteOrder::littleEndianInt64 (header + 16) != modelMask)
    {
        put32 (16, (juce::uint32) (juce::uint64)modelMask);
        put32 (20, (juce::uint32) ((juce::uint64)modelMask >> 32));
    }

    if (source == nullptr || name != source->name)
    {
        std::memset (header + nameOffset, ' ', nameSize);
        ZxNUtils::copyUtf8Prefix (name, reinterpret_cast<char*> (header + nameOffset), nameSize);
    }

    out.write (header, sizeof (header));

    for (const auto& unit : units)
    {
        // An empty unit read from an entry of 1 is written back as it came.
        const auto* stored = storedRecords (*unit);
        const auto entry =
            unit->getId() == 0 && stored != nullptr && ZxNUtils::readEffectId (stored) == continuationEntry
                ? continuationEntry
                : unit->getId();
        writeInt32 (out, entry);

        for (int k = 1; k < unitWidth (*unit); ++k)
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

void ZxNPatchData::writeEditBufferChunk (juce::MemoryOutputStream& out) const
{
    int numRecords = 0;

    for (const auto& unit : units)
        numRecords += unitWidth (*unit);

    juce::MemoryBlock payload ((size_t)numRecords * recordSize, true);
    auto* data = static_cast<juce::uint8*> (payload.getData());

    for (int r = 0; r < numRecords; ++r)
        data[r * recordSize] = 0x03;

    int cursor = 0;

    for (const auto& unit : units)
    {
        auto* record = data + cursor;
        const auto width = unitWidth (*unit);

        // A unit read from an image starts from its own records; a field is written only where its value
        // differs, so bits no field covers and stored values past the named parameters stay as they were.
        if (const auto* stored = storedRecords (*unit))
            std::memcpy (record, stored, (size_t)width * recordSize);

        if (ZxNUtils::readEffectId (record) != unit->getId() &&
            ! (unit->getId() == 0 && ZxNUtils::readEffectId (record) == continuationEntry &&
               storedRecords (*unit) != nullptr))
            ZxNUtils::writeEffectId (record, unit->getId());

        if (ZxNUtils::readOnOff (record) != (unit->getOn() != 0 ? 1 : 0))
            ZxNUtils::writeOnOff (record, unit->getOn());

        for (int k = 0; k < unit->getNumParams(); ++k)
            if (ZxNUtils::readParam (record, k) != unit->getParamValue (k))
                ZxNUtils::writeParam (record, k, unit->getParamValue (k));

        cursor += width * recordSize;
    }

    out.write ("EDTB", 4);
    writeInt32 (out, (int)payload.getSize());
    out.write (payload.getData(), payload.getSize());
}

void ZxNPatchData::writePatchParamsChunk (juce::MemoryOutputStream& out) const
{
    juce::MemoryBlock chunk;

    if (source != nullptr)
    {
        chunk.append (source->bytes() + source->params.payload - 8, (size_t)source->params.length + 8);
    }
    else
    {
        juce::uint8 fresh[8 + ZxNUtils::patchParamsSize] = { 'P', 'P', 'R', 'M',
                                                             (juce::uint8)ZxNUtils::patchParamsSize };

        if (device != nullptr && ZxNPatchHost::isNModelMask (device->getModelMask()))
        {
            fresh[8 + 9] = 0x84;
            fresh[8 + 10] = 0x0C;
        }

        chunk.append (fresh, sizeof (fresh));
    }

    // Bits of the payload the program does not read stay as they are.
    auto* payload = static_cast<juce::uint8*> (chunk.getData()) + 8;

    if (ZxNUtils::readUnitFlags (payload) != unitFlags)
        ZxNUtils::writeUnitFlags (payload, unitFlags);

    if (ZxNUtils::readLooperPosition (payload) != looperPosition)
        ZxNUtils::writeLooperPosition (payload, looperPosition);

    if (ZxNUtils::readRhythmPosition (payload) != rhythmPosition)
        ZxNUtils::writeRhythmPosition (payload, rhythmPosition);

    if (ZxNUtils::readPatchVolume (payload) != volume)
        ZxNUtils::writePatchVolume (payload, volume);

    out.write (chunk.getData(), chunk.getSize());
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
    int position = 1;

    for (const auto& unit : units)
    {
        if (test (unit->getId()))
            return position;

        position += unitWidth (*unit);
    }

    return 0;
}

bool ZxNPatchData::editInPlace (const PlimEffectInfoSet& set)
{
    // The set holds the chain's effects (the empty units left out) in their order, with the same ids: values,
    // on states and volume change where they stand, and the empty units keep their places.
    std::vector<size_t> positions;
    std::vector<std::shared_ptr<PlimEffectInfo>> offered;

    for (size_t i = 0; i < units.size(); ++i)
        if (units[i]->getId() != 0)
            positions.push_back (i);

    for (const auto& effect : set.effects)
    {
        if (effect == nullptr)
            return false;

        if (effect->getId() != 0)
            offered.push_back (effect);
    }

    if (positions.size() != offered.size())
        return false;

    for (size_t i = 0; i < positions.size(); ++i)
        if (offered[i]->getId() != units[positions[i]]->getId())
            return false;

    for (size_t i = 0; i < positions.size(); ++i)
    {
        auto& unit = units[positions[i]];
        auto copy = offered[i]->clone();

        // Records the offered copy does not carry (an editor's fresh copy) stay those of the unit.
        if (storedRecords (*copy) == nullptr && storedRecords (*unit) != nullptr)
            copy->setStoredData (unit->getStoredData());

        unit = std::move (copy);
    }

    return true;
}

bool ZxNPatchData::setEffects (const PlimEffectInfoSet& set, int selected, bool check)
{
    auto clampSelection = [this] (int index) { return juce::jlimit (0, juce::jmax (0, (int)units.size() - 1), index); };

    auto unchanged = set.effects.size() == units.size() && set.patchVolume == volume;

    for (size_t i = 0; unchanged && i < units.size(); ++i)
        unchanged = set.effects[i] != nullptr && units[i]->equals (set.effects[i]);

    // The chain as getEffects gives it (empty units left out) is unchanged too.
    if (! unchanged && set.patchVolume == volume)
    {
        PlimEffectInfoSet current;
        int currentSelected = 0;
        getEffects (current, currentSelected);
        unchanged = current.effects.size() == set.effects.size();

        for (size_t i = 0; unchanged && i < set.effects.size(); ++i)
            unchanged = set.effects[i] != nullptr && current.effects[i]->equals (set.effects[i]);
    }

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

    auto warn = [&] (const juce::String& text)
    {
        if (check && device != nullptr)
            device->showPatchWarning (text);
    };

    auto restore = [&]
    {
        units = oldUnits;

        for (size_t i = 0; i < units.size(); ++i)
            units[i]->setSlotFlag (oldSlotFlags[i]);

        volume = oldVolume;
        rhythmPosition = oldRhythm;
        looperPosition = oldLooper;
        unitFlags = oldFlags;
        selectedUnit = oldSelected;
        dspLoad = oldDsp;
    };

    volume = set.patchVolume;

    // Values, on states or the volume changed on the same chain: the chain's layout stays as it is.
    if (editInPlace (set))
    {
        selectedUnit = clampSelection (selected);

        if (writeImage())
            return true;

        restore();
        warn (writeError);
        return false;
    }

    const auto numSlots = device != nullptr ? device->getNumEffectSlots() : 0;
    double sum = 0.0;
    bool sumKnown = true;
    int slotsTaken = 0;
    bool rhythmSeen = false, looperSeen = false, refused = false;
    Units taken;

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

        // Without a figure the effect adds nothing known; the limit is checked on the figures there are.
        if (effect->getDsp() >= 0.0)
            sum += effect->getDsp();
        else
            sumKnown = false;

        if (sum >= 100.0)
        {
            refused = true;
            warn (juce::String (dspWarning).replace ("_FX_", effect->getName()));
            break;
        }

        slotsTaken += unitWidth (*effect);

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
        dspLoad = sumKnown ? sum : -1.0;
        units.clear();

        for (const auto& effect : taken)
            units.push_back (effect->clone());

        // On the Four models the chain is filled up to five units again: with the empty units it held first,
        // so their records come through.
        if (device != nullptr && ZxNPatchHost::isFourModelMask (device->getModelMask()))
            for (const auto& old : oldUnits)
                if (old->getId() == 0 && units.size() < 5)
                    units.push_back (old->clone());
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

    // A new chain starts without unit flags.
    unitFlags = 0;

    for (const auto& unit : units)
        unit->setSlotFlag (false);

    if (writeImage())
        return true;

    restore();
    warn (writeError);
    return false;
}

//==============================================================================
bool ZxNPatchData::setName (const juce::String& newName)
{
    // The name it already has changes nothing, also when it holds characters the pedal's name entry lacks.
    if (newName.trim() == name)
        return rawData != nullptr || writeImage();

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
    if (newComment.trim() == comment.trim())
        return rawData != nullptr || writeImage();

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
