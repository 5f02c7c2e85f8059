/*
 * Translates between a packed patch image and held values. setRawData accepts an image and
 * parseImage fills the name, slots, count, selection and patch values from it; single-slot setters
 * then change only those held values. writeImage compares them with a copy of the image and copies
 * the result back into the shared object if a byte differs. getEffects and setEffects convert
 * between the slots and effect objects; setEffects also chooses a base for each slot, which the
 * next writeImage uses once and resets. An image must be accepted before any encode can succeed.
 */
#include "zoom/classic/ZoomPatchData.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
constexpr int ampGroupId = 3;
constexpr int volumePos = 110;

// The amplifier byte of each MS slot, written whole for an amplifier simulator.
constexpr int msAmpBytes[] = { 23, 43, 64, 84, 105, 126 };

// One bit per G1 slot, set while the amplifier's parameter 8 (its cabinet) is on.
constexpr int g1AmpBits[][2] = { { 21, 0x20 }, { 37, 0x02 }, { 61, 0x10 }, { 77, 0x01 }, { 101, 0x08 } };

uint8_t* bytesOf (juce::MemoryBlock& block) { return static_cast<uint8_t*> (block.getData()); }
const uint8_t* bytesOf (const juce::MemoryBlock& block) { return static_cast<const uint8_t*> (block.getData()); }

void setBit (uint8_t* bytes, int position, int mask, bool on)
{
    bytes[position] = (uint8_t)(on ? (bytes[position] | mask) : (bytes[position] & ~mask));
}

int bit (const uint8_t* bytes, int position, int bitIndex) { return (bytes[position] >> bitIndex) & 1; }

// Where bit b of unpacked byte k lies in the packed image: bits 0-6 in the byte's own position, bit 7 in the
// header byte in front of its group of seven.
void packedBit (int unpackedBit, int& position, int& mask) noexcept
{
    // Unpacked byte 9 has group 1 and j 2: its bit 2 lies at position 5 + 8 + 1 + 2 = 16, mask
    // 0x04, and its bit 7 in the header byte at position 13, mask 0x10. No mask exceeds 0x40, so
    // setting bits this way keeps a data byte below 0x80.
    const int k = unpackedBit / 8, b = unpackedBit % 8;
    const int group = k / 7, j = k % 7;

    if (b < 7)
    {
        position = 5 + 8 * group + 1 + j;
        mask = 1 << b;
    }
    else
    {
        position = 5 + 8 * group;
        mask = 1 << (6 - j);
    }
}

// Stored data of a classic slot: a marker, the image size that names the layout, and the slot's bits.
constexpr uint8_t storedDataMarker = 0xC5;
constexpr size_t storedDataSize = 2 + ZoomPatchData::slotBytes;

/** Stand-in catalogue entries for effect ids the catalogue does not know. Copies point at their entry for as
    long as they live, so the entries are kept for the whole run, one per id. */
std::shared_ptr<PlimEffectInfo> unknownEffect (int id)
{
    static std::mutex lock;
    static std::map<int, std::shared_ptr<PlimEffectInfo>> prototypes;

    // The lock covers both the look-up and the filling of a new entry. The map creates a null
    // pointer for an id it has not met, and the reference lets the code below fill that entry in
    // place.
    const std::lock_guard<std::mutex> guard (lock);
    auto& prototype = prototypes[id];

    if (prototype == nullptr)
    {
        juce::XmlElement element ("effect");
        element.setAttribute ("id", "0x" + juce::String::toHexString (id).paddedLeft ('0', 8));
        element.setAttribute ("name", "0x" + juce::String::toHexString (id).paddedLeft ('0', 8));
        prototype = std::make_shared<PlimEffectInfo> (nullptr);
        prototype->fromXml (element);
    }

    return prototype;
}
} // namespace

ZoomPatchData::ZoomPatchData (int family, bool hasExpressionPedal, EffectLookup effectLookup)
    : familyId (family),
      hasPedal (hasExpressionPedal && ZoomPatchLayout::is1onFamily (family)),
      lookup (std::move (effectLookup)),
      layout (ZoomPatchLayout::forFamily (family))
{
}

juce::Result ZoomPatchData::checkImage (const juce::MemoryBlock& candidate) const
{
    // The size is checked first because the framing test indexes the first and last byte, and the
    // decoder later uses fixed positions of the layout.
    const int size = (int)candidate.getSize();

    if (size != layout.imageSize)
        return juce::Result::fail ("The patch has " + juce::String (size) + " bytes instead of " +
                                   juce::String (layout.imageSize) + ".");

    const auto* bytes = bytesOf (candidate);

    if (bytes[0] != 0xF0 || bytes[size - 1] != 0xF7)
        return juce::Result::fail ("The patch is not a complete system-exclusive message.");

    for (int i = 1; i < size - 1; ++i)
        if (bytes[i] >= 0x80)
            return juce::Result::fail ("The patch holds an invalid byte at position " + juce::String (i) + ".");

    return juce::Result::ok();
}

juce::Result ZoomPatchData::setRawData (std::shared_ptr<juce::MemoryBlock> newImage)
{
    // This compares object identity, not contents. A caller that changed the bytes of the held
    // object must call parseImage, since handing the same object in again decodes nothing.
    if (newImage == image)
        return juce::Result::ok();

    if (newImage == nullptr)
        return juce::Result::fail ("No patch data.");

    // A refused image leaves the codec on its previous image so that later edits still have a target.
    if (auto check = checkImage (*newImage); check.failed())
        return check;

    image = std::move (newImage);
    return parseImage();
}

juce::Result ZoomPatchData::parseImage()
{
    if (image == nullptr)
        return juce::Result::fail ("No patch data.");

    if (auto check = checkImage (*image); check.failed())
        return check;

    const auto* bytes = bytesOf (*image);

    name = readName (bytes);

    clearSlots();
    // Cleared here because the pedal fields are read further down only for models with a pedal;
    // without this, the others would keep values left by an earlier setChain or setEffects.
    values.pedalTarget = values.pedalParam = values.pedalMin = values.pedalMax = 0;

    for (int s = 0; s < layout.slotCount; ++s)
    {
        const auto& fields = layout.slots[(size_t)s];
        auto& slot = slots[(size_t)s];
        slot.onOff = readBitField (bytes, fields[ZoomPatchLayout::onOffField]);
        slot.effectId = readBitField (bytes, fields[ZoomPatchLayout::effectIdField]);

        for (int p = 0; p < paramsPerSlot; ++p)
            slot.params[(size_t)p] = readBitField (bytes, fields[(size_t)(ZoomPatchLayout::firstParamField + p)]);
    }

    limitMarks = bytes[layout.markPos] & 0x3F;

    // The stored count has room for seven effects; the pedal has four to six slots.
    effectCount = std::min (readEffectCount (bytes), layout.slotCount);

    // A 1on image stores no selection, so the held index survives the decode and is only clamped
    // below. The initial -1 becomes 0 on the first decode, as does any index of a patch whose
    // count is 0.
    if (isMsFamily())
        selectedEffect = readSelectedEffect (bytes);

    selectedEffect = juce::jlimit (0, std::max (effectCount - 1, 0), selectedEffect);

    if (is1onFamily())
    {
        values.volume = (int)(int8_t)bytes[volumePos];

        if (hasPedal)
        {
            values.pedalTarget = readBitField (bytes, layout.pedalTargetField);
            values.pedalParam = readBitField (bytes, layout.pedalParamField);
            values.pedalMin = readBitField (bytes, layout.pedalMinField);
            values.pedalMax = readBitField (bytes, layout.pedalMaxField);
        }
    }

    return juce::Result::ok();
}

ZoomPatchData::WriteResult ZoomPatchData::writeImage()
{
    // The bases are dropped on failure too, otherwise a later encode would lay this edit's stored
    // or cleared bits under unrelated values.
    if (image == nullptr || checkImage (*image).failed())
    {
        slotBases.fill (SlotBase::asHeld);
        return WriteResult::failed;
    }

    // Edit a copy of the held image in place: a field is written only when the image holds another value,
    // so everything the edit does not touch keeps the pedal's bits.
    juce::MemoryBlock updated (*image);
    auto* bytes = bytesOf (updated);

    if (name != readName (bytes))
        writeName (bytes);

    // Slots at or beyond the effect count are not written, so shortening a chain leaves the bits
    // of the dropped positions in the image.
    const int slotsToWrite = std::min (effectCount, layout.slotCount);

    for (int s = 0; s < slotsToWrite; ++s)
    {
        // The base must go down before the fields, because the comparison below reads the field
        // from the bytes just laid down. After a stored base, only values that differ from the
        // carried bits are written.
        const auto base = slotBases[(size_t)s];

        if (base == SlotBase::stored)
            writeSlotBits (bytes, s, baseBits[(size_t)s]);
        else if (base == SlotBase::cleared)
            writeSlotBits (bytes, s, SlotBits{});

        const auto& fields = layout.slots[(size_t)s];
        const auto& slot = slots[(size_t)s];
        // A cleared slot writes every field and always runs the amplifier rule, since its zeroed
        // bits hold no usable cabinet setting. With the other bases the rule runs only after a
        // change of the effect id or of the eighth parameter.
        const bool writeAll = base == SlotBase::cleared;
        bool amplifierFieldWritten = writeAll;

        const auto writeIfDifferent = [&] (int field, int value)
        {
            const auto& pieces = fields[(size_t)field];

            if (! writeAll && readBitField (bytes, pieces) == value)
                return;

            writeBitField (bytes, pieces, value);

            if (field == ZoomPatchLayout::effectIdField || field == ZoomPatchLayout::firstParamField + 7)
                amplifierFieldWritten = true;
        };

        writeIfDifferent (ZoomPatchLayout::onOffField, slot.onOff);
        writeIfDifferent (ZoomPatchLayout::effectIdField, slot.effectId);

        for (int p = 0; p < paramsPerSlot; ++p)
            writeIfDifferent (ZoomPatchLayout::firstParamField + p, slot.params[(size_t)p]);

        // The amplifier bits follow the cabinet; they are the pedal's as long as neither the effect nor its
        // cabinet changed.
        if (amplifierFieldWritten)
            applyAmplifierRule (bytes, s);
    }

    slotBases.fill (SlotBase::asHeld);

    // The same limits as in writeEffectCount, so the comparison is made with what would really be
    // stored. An image holding count 0 is therefore rewritten to 1 by the next encode, even if
    // nothing else was edited.
    const int storedCount = effectCount < 1 ? 1 : std::min (effectCount, layout.slotCount);

    if (readEffectCount (bytes) != storedCount)
        writeEffectCount (bytes, effectCount);

    // Compared after clamping, so an index outside the chain does not count as a change when the
    // image already holds the clamped one. With three effects, a request for 5 equals a stored 2.
    if (isMsFamily() && readSelectedEffect (bytes) != juce::jlimit (0, storedCount - 1, selectedEffect))
        writeSelectedEffect (bytes, selectedEffect, effectCount);

    if (is1onFamily())
    {
        // A data byte of a system-exclusive message must stay below 0x80.
        if (bytes[volumePos] != (uint8_t)(values.volume & 0x7F))
            bytes[volumePos] = (uint8_t)(values.volume & 0x7F);

        if (hasPedal)
        {
            const std::pair<const PatchBitField*, int> pedalFields[] = { { &layout.pedalTargetField,
                                                                           values.pedalTarget },
                                                                         { &layout.pedalParamField, values.pedalParam },
                                                                         { &layout.pedalMinField, values.pedalMin },
                                                                         { &layout.pedalMaxField, values.pedalMax } };

            for (const auto& [field, value] : pedalFields)
                if (readBitField (bytes, *field) != value)
                    writeBitField (bytes, *field, value);
        }
    }

    // Show what the pedal will hold, not what was asked for.
    name = readName (bytes);

    // Takes back the masked byte, so the held volume is what a new decode of this image would
    // give.
    if (is1onFamily())
        values.volume = bytes[volumePos];

    // The whole images are compared because a field can be rewritten with the same final bytes,
    // for example a name that differs only in trailing blanks. The shared object and the limit
    // marks then stay untouched.
    if (updated == *image)
        return WriteResult::unchanged;

    // The marks were read with the earlier contents, so they are not kept for the new ones. The
    // copy fills the existing object rather than replacing the pointer, which lets every other
    // holder see the edit; both blocks have the same size, so nothing is cut off.
    limitMarks = 0;
    image->copyFrom (updated.getData(), 0, updated.getSize());
    return WriteResult::changed;
}

ZoomPatchData::WriteResult ZoomPatchData::setName (const juce::String& newName)
{
    // An equal name returns before any encode, so edits made through the slot setters stay
    // pending. A different name goes through writeImage, which stores those pending edits along
    // with it.
    if (newName == name)
        return WriteResult::unchanged;

    const auto previous = name;
    name = newName;
    const auto result = writeImage();

    // The name was replaced before the encode because writeImage takes it from the member, so a
    // failure has to put the old one back.
    if (result == WriteResult::failed)
        name = previous;

    return result;
}

std::vector<ZoomPatchData::Slot> ZoomPatchData::getChain() const
{
    return { slots.begin(), slots.begin() + std::min (effectCount, layout.slotCount) };
}

ZoomPatchData::WriteResult ZoomPatchData::setChain (const std::vector<Slot>& chain, const PatchValues& patchValues,
                                                    int selected)
{
    clearSlots();
    // Every slot is written over the bits already at its position. Unlike in setEffects, bits that
    // no field covers therefore stay with the position and do not follow a moved effect.
    slotBases.fill (SlotBase::asHeld);
    values = patchValues;

    if (chain.empty())
    {
        effectCount = 1;
        selectedEffect = 0;
        slots[0].onOff = 1;
    }
    else
    {
        // The cap applies before the copy, which would otherwise run past the slot array for a
        // long chain.
        effectCount = (int)std::min (chain.size(), (size_t)layout.slotCount);
        std::copy (chain.begin(), chain.begin() + effectCount, slots.begin());
        selectedEffect = selected;
    }

    return writeImage();
}

void ZoomPatchData::getEffects (PlimEffectInfoSet& effects, int* selected) const
{
    if (selected != nullptr)
        *selected = selectedEffect;

    const int count = std::min (effectCount, layout.slotCount);

    // Without an effect source the loop adds nothing, yet the patch values and the selected index
    // are still delivered.
    for (int s = 0; s < count && effectSource; ++s)
    {
        const auto& slot = slots[(size_t)s];
        auto prototype = effectSource (slot.effectId);

        // An effect the catalogue does not know still stands in the chain, so that writing the chain back
        // keeps it where it is.
        if (prototype == nullptr)
            prototype = unknownEffect (slot.effectId);

        // The prototype is shared by all positions with this id, so the slot's values go into a
        // clone.
        auto effect = prototype->clone();
        effect->setOn (slot.onOff);
        effect->setSlotFlag ((limitMarks >> s & 1) != 0);

        for (int k = 0; k < effect->getNumParams(); ++k)
            effect->setParamValue (k, k < paramsPerSlot ? slot.params[(size_t)k] : 0);

        // The stored bits come from the image, not from the held slot, so setter edits not yet
        // encoded appear in the parameter values but not in these bits. The size is tested again
        // because the owner shares the object and may have changed it.
        if (image != nullptr && (int)image->getSize() == layout.imageSize)
            effect->setStoredData (makeStoredData (readSlotBits (bytesOf (*image), s)));

        effects.effects.push_back (std::move (effect));
    }

    effects.patchVolume = values.volume;
    effects.pedalTarget = values.pedalTarget;
    effects.pedalParameter = values.pedalParam;
    effects.pedalMinimum = values.pedalMin;
    effects.pedalMaximum = values.pedalMax;
}

bool ZoomPatchData::setEffects (const PlimEffectInfoSet& effects, int selected)
{
    std::vector<Slot> chain;
    std::vector<std::optional<SlotBits>> carried;

    for (const auto& effect : effects.effects)
    {
        // The limit counts accepted effects rather than positions in the set, so null entries use
        // up no slot and later effects close the gap.
        if ((int)chain.size() >= layout.slotCount)
            break;

        if (effect == nullptr)
            continue;

        Slot slot;
        slot.effectId = effect->getId();
        slot.onOff = effect->getOn();

        auto bits = storedBitsOf (*effect);

        if (bits.has_value())
        {
            // The values the effect does not name are those its stored bits hold.
            std::vector<uint8_t> scratch ((size_t)layout.imageSize, 0);
            // Field locations depend on the slot position, so the carried bits are laid out at the
            // effect's new position and read through that position's fields. An effect taken from
            // slot 3 and now second in the chain is decoded with the fields of slot 1.
            const int position = (int)chain.size();
            writeSlotBits (scratch.data(), position, *bits);

            for (int p = 0; p < paramsPerSlot; ++p)
                slot.params[(size_t)p] = readBitField (
                    scratch.data(), layout.slots[(size_t)position][(size_t)(ZoomPatchLayout::firstParamField + p)]);
        }

        // Runs after the stored values are loaded, so the parameters the effect names replace them
        // and the rest keep the carried values. Parameters beyond the ninth have no place in a
        // slot and are left out.
        for (int k = 0; k < std::min (effect->getNumParams(), paramsPerSlot); ++k)
            slot.params[(size_t)k] = effect->getParamValue (k);

        chain.push_back (slot);
        carried.push_back (std::move (bits));
    }

    PatchValues patchValues;
    patchValues.volume = effects.patchVolume;
    patchValues.pedalTarget = effects.pedalTarget;
    patchValues.pedalParam = effects.pedalParameter;
    patchValues.pedalMin = effects.pedalMinimum;
    patchValues.pedalMax = effects.pedalMaximum;

    // The incoming chain is complete at this point, so the held slots can be cleared without
    // losing anything still to be read.
    clearSlots();
    values = patchValues;

    if (chain.empty())
    {
        // One bypass effect; the slot keeps its other bits.
        effectCount = 1;
        selectedEffect = 0;
        slots[0].onOff = 1;
        slotBases.fill (SlotBase::asHeld);
    }
    else
    {
        effectCount = (int)chain.size();
        selectedEffect = selected;

        for (size_t s = 0; s < chain.size(); ++s)
        {
            slots[s] = chain[s];
            // The chosen base is used by the writeImage call below. Data absent or made for
            // another layout selects a cleared slot, so no bits of the effect that stood there
            // before remain.
            slotBases[s] = carried[s].has_value() ? SlotBase::stored : SlotBase::cleared;

            if (carried[s].has_value())
                baseBits[s] = *carried[s];
        }
    }

    // False covers both an unchanged image and a failed encode; a caller that must tell them apart
    // cannot do so from this result.
    return writeImage() == WriteResult::changed;
}

int ZoomPatchData::getEffectId (int slot) const noexcept { return isSlot (slot) ? slots[(size_t)slot].effectId : 0; }

// Changes the held value only. The image follows at the next writeImage, which covers slots below
// the effect count, so an edit to a later slot of the pedal is held but not encoded.
void ZoomPatchData::setEffectId (int slot, int id) noexcept
{
    if (isSlot (slot))
        slots[(size_t)slot].effectId = id;
}

int ZoomPatchData::isEffectOn (int slot) const noexcept { return isSlot (slot) ? slots[(size_t)slot].onOff : 0; }

void ZoomPatchData::setEffectOn (int slot, int onOff) noexcept
{
    if (isSlot (slot))
        slots[(size_t)slot].onOff = onOff;
}

int ZoomPatchData::getParam (int slot, int index) const noexcept
{
    return isSlot (slot) && index >= 0 && index < paramsPerSlot ? slots[(size_t)slot].params[(size_t)index] : 0;
}

void ZoomPatchData::setParam (int slot, int index, int value) noexcept
{
    if (isSlot (slot) && index >= 0 && index < paramsPerSlot)
        slots[(size_t)slot].params[(size_t)index] = value;
}

int ZoomPatchData::readBitField (const uint8_t* bytes, const PatchBitField& field) const noexcept
{
    return PatchBitPiece::readField (bytes, layout.imageSize, field);
}

void ZoomPatchData::writeBitField (uint8_t* bytes, const PatchBitField& field, int value) const noexcept
{
    PatchBitPiece::writeField (bytes, layout.imageSize, field, value);
}

int ZoomPatchData::readEffectCount (const uint8_t* bytes) const noexcept
{
    if (isMsFamily())
        return (bytes[layout.countPos] >> 2) & 7;

    // The count occupies bits 5 to 7 of unpacked byte 90, and packing moves bit 7 into the header
    // byte at 101. A count of 5 thus has bit 5 set in byte 108 and bit 0 set in byte 101, read as
    // 1 + 4.
    return ((bytes[108] >> 5) & 3) | ((bytes[101] & 1) << 2);
}

void ZoomPatchData::writeEffectCount (uint8_t* bytes, int count) const noexcept
{
    const int n = count < 1 ? 1 : std::min (count, layout.slotCount);

    if (isMsFamily())
    {
        // Only bits 2 to 4 are replaced; a count of 5 puts 0x14 there and the neighbouring bits
        // stay.
        bytes[layout.countPos] = (uint8_t)((bytes[layout.countPos] & ~0x1C) | (n << 2));
        return;
    }

    setBit (bytes, 101, 0x01, (n & 4) != 0);
    bytes[108] = (uint8_t)((bytes[108] & ~0x60) | ((n & 3) << 5));
}

int ZoomPatchData::readSelectedEffect (const uint8_t* bytes) const noexcept
{
    if (! isMsFamily())
        return selectedEffect;

    if (isMs60bLayout())
        return 3 - bit (bytes, 88, 6) - 2 * bit (bytes, 85, 4);

    // The three bits hold the distance from slot 5. Index 2 has distance 3, so the bits in 129 and
    // 125 are set and the result is 5 - 1 - 2. All three set gives -2, which parseImage clamps to
    // 0 and the next encode replaces.
    return 5 - bit (bytes, 129, 6) - 2 * bit (bytes, 125, 3) - 4 * bit (bytes, 130, 0);
}

void ZoomPatchData::writeSelectedEffect (uint8_t* bytes, int selected, int count) const noexcept
{
    if (! isMsFamily())
        return;

    // The pedal stores the index counted from the last slot; keep it inside the stored chain.
    const int n = count < 1 ? 1 : std::min (count, layout.slotCount);
    const int index = juce::jlimit (0, n - 1, selected);

    if (isMs60bLayout())
    {
        // With four slots the distance is counted from 3 and fits two bits: index 1 gives 2, which
        // sets only the bit in byte 85.
        const int d = 3 - index;
        setBit (bytes, 88, 0x40, (d & 1) != 0);
        setBit (bytes, 85, 0x10, (d & 2) != 0);
        return;
    }

    const int d = 5 - index;
    setBit (bytes, 129, 0x40, (d & 1) != 0);
    setBit (bytes, 125, 0x08, (d & 2) != 0);
    setBit (bytes, 130, 0x01, (d & 4) != 0);
}

juce::String ZoomPatchData::readName (const uint8_t* bytes) const
{
    juce::String text;

    // Zero bytes are skipped rather than ending the name, so letters after one are still read. The
    // trim removes the blanks writeName pads with, and leading ones too.
    for (const int position : layout.namePositions)
        if (bytes[position] != 0)
            text += (juce::juce_wchar)bytes[position];

    return text.trim();
}

void ZoomPatchData::writeName (uint8_t* bytes) const
{
    // Each byte of the UTF-8 form takes one position; anything the pedal cannot show becomes a blank.
    const auto utf8 = name.toRawUTF8();
    const size_t length = std::strlen (utf8);

    // Runs over all positions, so a shorter name overwrites the rest of the old one with blanks.
    // An accented letter of two UTF-8 bytes takes two positions and becomes two blanks.
    for (size_t i = 0; i < layout.namePositions.size(); ++i)
    {
        const auto c = i < length ? (uint8_t)utf8[i] : (uint8_t)0x20;
        bytes[layout.namePositions[i]] = (c < 0x20 || c >= 0x80) ? (uint8_t)0x20 : c;
    }
}

void ZoomPatchData::applyAmplifierRule (uint8_t* bytes, int slot) const
{
    if (! lookup)
        return;

    const auto& s = slots[(size_t)slot];
    const auto entry = lookup (s.effectId);

    // For an unknown id or an effect of another group the amplifier bits stay as the slot's base
    // left them.
    if (! entry.has_value() || entry->groupId != ampGroupId)
        return;

    const int p8 = s.params[7];

    if (isMsFamily())
    {
        int value;

        // A set bit in the mask's lowest nibble leaves two outcomes, 0x40 or 0x00. Otherwise the
        // parameter's value decides: 0 gives 0x00, 32 is in the list and gives 0x50, and 33 gives
        // 0x51.
        if ((entry->versionMask & 0xF) != 0)
            value = p8 != 0 ? 0x40 : 0x00;
        else if (p8 == 0)
            value = 0x00;
        else if (p8 == 16 || p8 == 32 || p8 == 48 || p8 == 96 || p8 == 112 || p8 == 192)
            value = 0x50;
        else
            value = 0x51;

        // Each listed position is byte 15 of its slot's eighteen unpacked bytes; position 43 is
        // unpacked byte 33, which is 18 + 15. The value therefore lies inside the slot bits and
        // travels with an effect's stored data.
        bytes[msAmpBytes[slot]] = (uint8_t)value;
    }
    else if (isG1Family() && slot < (int)std::size (g1AmpBits))
    {
        // These entries are bit 7 of the same byte 15, which packing places in a header byte
        // shared with neighbouring bytes, so one bit is set instead of the whole byte.
        setBit (bytes, g1AmpBits[slot][0], g1AmpBits[slot][1], p8 != 0);
    }
}

void ZoomPatchData::clearSlots() noexcept { slots.fill (Slot{}); }

ZoomPatchData::SlotBits ZoomPatchData::readSlotBits (const uint8_t* bytes, int slot) const noexcept
{
    SlotBits bits{};
    // Slots follow one another without gaps in the unpacked image. Slot 1 starts at bit 144, which
    // is bit 0 of unpacked byte 18 and lies at packed position 26.
    const int first = slot * slotBytes * 8;

    for (int i = 0; i < slotBytes * 8; ++i)
    {
        int position = 0, mask = 0;
        packedBit (first + i, position, mask);

        // Bits that would fall on or after the closing byte of the message read as 0.
        if (position < layout.imageSize - 1 && (bytes[position] & mask) != 0)
            bits[(size_t)(i / 8)] = (uint8_t)(bits[(size_t)(i / 8)] | (1 << (i % 8)));
    }

    return bits;
}

void ZoomPatchData::writeSlotBits (uint8_t* bytes, int slot, const SlotBits& bits) const noexcept
{
    const int first = slot * slotBytes * 8;

    for (int i = 0; i < slotBytes * 8; ++i)
    {
        int position = 0, mask = 0;
        packedBit (first + i, position, mask);

        // The same bound as in readSlotBits protects the closing byte. Positions start at 5, so
        // the opening bytes of the message are not touched either.
        if (position < layout.imageSize - 1)
            setBit (bytes, position, mask, (bits[(size_t)(i / 8)] >> (i % 8) & 1) != 0);
    }
}

juce::MemoryBlock ZoomPatchData::makeStoredData (const SlotBits& bits) const
{
    juce::MemoryBlock data (storedDataSize);
    auto* out = bytesOf (data);
    out[0] = storedDataMarker;
    // One byte holds only the low eight bits of the size; storedBitsOf applies the same cast, so
    // both sides compare alike.
    out[1] = (uint8_t)layout.imageSize;
    std::memcpy (out + 2, bits.data(), bits.size());
    return data;
}

std::optional<ZoomPatchData::SlotBits> ZoomPatchData::storedBitsOf (const PlimEffectInfo& effect) const
{
    const auto& data = effect.getStoredData();

    // The exact size is required before the marker is read, so empty data, as well as shorter or
    // longer data, counts as no stored bits and setEffects starts the effect from a cleared slot.
    if (data.getSize() != storedDataSize)
        return std::nullopt;

    const auto* in = bytesOf (data);

    // The size byte turns away bits taken from a layout of another image size, whose fields may
    // lie elsewhere in the slot.
    if (in[0] != storedDataMarker || in[1] != (uint8_t)layout.imageSize)
        return std::nullopt;

    SlotBits bits{};
    std::memcpy (bits.data(), in + 2, bits.size());
    return bits;
}
