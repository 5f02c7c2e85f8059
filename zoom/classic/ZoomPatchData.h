#pragma once

#include "zoom/classic/ZoomPatchLayout.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlimEffectInfo;
class PlimEffectInfoSet;

/** Codec of one 1on or MS patch image.

    Decodes the patch name, the effect chain (per slot: on/off, effect id and nine parameters), the effect count,
    the selected effect, the processing-limit marks, the patch volume and the expression-pedal assignment, and
    encodes them back. The image is never unpacked: every field is located in the packed bytes through the
    family's ZoomPatchLayout.

    The image object is shared with its owner (the device's cell store): an encode that changes the bytes
    rewrites that object in place. Edits are made in place: an encode rewrites only the fields whose value
    differs from what the image holds, so bits that no field covers, and fields left as they were, keep what
    the pedal put there; new, cleared and converted patches start from ZoomEmptyPatches.

    Each effect getEffects hands out carries its slot's whole stored bits (PlimEffectInfo::getStoredData):
    parameter values the catalogue does not name and bits of no known meaning. setEffects writes an effect
    that carries them back over those bits, at whatever position the effect now stands, so effects that are
    moved, or written back unchanged, lose nothing; an effect without them (new from the catalogue) starts
    from a cleared slot.

    Not thread-safe: callers serialise all access to one object.
*/
class ZoomPatchData
{
public:
    /** Storage for slot values; the MS-50G and MS-70CDR use all six. */
    static constexpr int maxSlots = 6;
    /** Parameters stored per slot. */
    static constexpr int paramsPerSlot = 9;
    /** Unpacked bytes each effect slot takes in the image. */
    static constexpr int slotBytes = 18;

    /** A slot's bits as the unpacked bytes 18s to 18s + 17 of the image. */
    using SlotBits = std::array<uint8_t, slotBytes>;

    /** What the amplifier rule needs to know of a catalogue effect. */
    struct CatalogueEntry
    {
        /** The effect's group; group 3 holds the amplifier simulators. */
        int groupId = 0;
        /** The catalogue's availability mask, one nibble per model. */
        int versionMask = 0;
    };

    /** Looks an effect id up in the device's catalogue; no value for an id the catalogue does not have. */
    using EffectLookup = std::function<std::optional<CatalogueEntry> (int effectId)>;

    /** The catalogue effect of an id, or none; getEffects clones it for each chain position. */
    using EffectSource = std::function<std::shared_ptr<PlimEffectInfo> (int effectId)>;

    /** One effect slot of the chain. */
    struct Slot
    {
        /** 1 on, 0 off. */
        int onOff = 0;
        /** The catalogue's effect id; 0 is "Bypass". */
        int effectId = 0;
        /** Parameters 1 to 9. */
        std::array<int, paramsPerSlot> params{};

        /** Field-by-field equality. */
        bool operator== (const Slot& other) const noexcept
        {
            return onOff == other.onOff && effectId == other.effectId && params == other.params;
        }
    };

    /** The patch-level values, in the order the effect set of a patch keeps them. */
    struct PatchValues
    {
        /** Patch volume (1on family only, 0 to 127). */
        int volume = 0;
        /** Expression-pedal target, parameter, minimum and maximum (models with a pedal only). */
        int pedalTarget = 0, pedalParam = 0, pedalMin = 0, pedalMax = 0;
    };

    /** Outcome of an encode. */
    enum class WriteResult
    {
        unchanged, ///< the image already held these values
        changed,   ///< the image was rewritten in place
        failed     ///< nothing could be written: no image held, or the held image no longer has the right size
    };

    /** Makes the codec of a family; no image yet.
        @param familyId            one of the nine classic family ids
        @param hasExpressionPedal  true for the models that have a pedal (G1Xon, G1Xon-K, B1Xon)
        @param lookup              catalogue look-up for the amplifier rule; without one no rule is applied
    */
    ZoomPatchData (int familyId, bool hasExpressionPedal, EffectLookup lookup = {});

    /** Destructor. */
    virtual ~ZoomPatchData() = default;

    /** Holds a new image object and decodes it; handing the object already held does nothing.
        An image of the wrong size or framing is refused with an error and the codec keeps what it held. */
    juce::Result setRawData (std::shared_ptr<juce::MemoryBlock> image);
    /** The held image object (null until the first accepted setRawData). */
    std::shared_ptr<juce::MemoryBlock> getRawData() const { return image; }
    /** True once an image is held. */
    bool hasImage() const noexcept { return image != nullptr; }

    /** Decodes the held image again (for a caller that changed its bytes); fails without a valid image. */
    juce::Result parseImage();
    /** Encodes the held values into the held image. */
    WriteResult writeImage();

    /** The decoded name. */
    const juce::String& getName() const noexcept { return name; }
    /** Encodes a new name; an equal name writes nothing and reports unchanged. The held name becomes what the
        image now carries (at most ten letters, blanks trimmed). */
    WriteResult setName (const juce::String& newName);

    /** The slots of the chain, one per effect (below the effect count). */
    std::vector<Slot> getChain() const;
    /** The held patch-level values. */
    PatchValues getPatchValues() const { return values; }
    /** Takes a chain, the patch values and the selected index, and encodes them. An empty chain becomes one
        bypass slot; effects beyond the slot count are ignored. */
    WriteResult setChain (const std::vector<Slot>& chain, const PatchValues& patchValues, int selected);

    /** Sets where getEffects finds the catalogue effects; without one getEffects adds no effect. */
    void setEffectSource (EffectSource source) { effectSource = std::move (source); }

    /** Appends the chain to the set as catalogue clones, each with its on/off value, its processing-limit mark
        as slot flag, its parameter values (parameters beyond the ninth read 0) and its slot's stored bits; a
        slot whose id the catalogue lacks adds a stand-in effect of that id without parameters, which carries
        its bits like any other. Sets the set's five patch values and, when given, the selected index. */
    void getEffects (PlimEffectInfoSet& effects, int* selected) const;
    /** Takes the set's chain (at most the slot count of effects), its five patch values and the selected
        index, and encodes them; true when the image bytes changed. An effect carrying this layout's stored
        bits is written over them, so its values beyond the parameters it names keep their stored values;
        any other effect starts from a cleared slot and stores 0 for the parameters it does not name. */
    bool setEffects (const PlimEffectInfoSet& effects, int selected);

    /** Number of effects in the chain (0 to the slot count). */
    int getEffectCount() const noexcept { return effectCount; }
    /** Index of the selected effect (-1 before the first decode). */
    int getSelectedEffect() const noexcept { return selectedEffect; }
    /** Stores the selected index for the next encode. */
    void setSelectedEffect (int index) noexcept { selectedEffect = index; }
    /** The processing-limit marks: bit s set when the pedal marked slot s; cleared by a changing encode. */
    int getLimitMarks() const noexcept { return limitMarks; }
    /** True when the pedal marked the slot as over its processing limit. */
    bool isOverLimit (int slot) const noexcept { return isSlot (slot) && (limitMarks >> slot & 1) != 0; }

    /** The slot's effect id; 0 for a slot the pedal does not have. */
    int getEffectId (int slot) const noexcept;
    /** Stores a slot's effect id; ignored for a slot the pedal does not have. */
    void setEffectId (int slot, int id) noexcept;
    /** The slot's on/off value; 0 for a slot the pedal does not have. */
    int isEffectOn (int slot) const noexcept;
    /** Stores a slot's on/off value; ignored for a slot the pedal does not have. */
    void setEffectOn (int slot, int onOff) noexcept;
    /** A slot's parameter (index 0-8); 0 outside the slots and parameters. */
    int getParam (int slot, int index) const noexcept;
    /** Stores a slot's parameter (index 0-8); ignored outside the slots and parameters. */
    void setParam (int slot, int index, int value) noexcept;
    /** Parameters per slot: 9. */
    static constexpr int getParamsPerSlot() noexcept { return paramsPerSlot; }

    /** The family id given at construction. */
    int getFamilyId() const noexcept { return familyId; }
    /** The family's layout. */
    const ZoomPatchLayout& getLayout() const noexcept { return layout; }
    /** Size of the family's image. */
    int getImageSize() const noexcept { return layout.imageSize; }
    /** Number of effect slots of the pedal. */
    int getSlotCount() const noexcept { return layout.slotCount; }
    /** True for a 1on model. */
    bool is1onFamily() const noexcept { return ZoomPatchLayout::is1onFamily (familyId); }
    /** True for a G1 model. */
    bool isG1Family() const noexcept { return ZoomPatchLayout::isG1Family (familyId); }
    /** True for an MS model. */
    bool isMsFamily() const noexcept { return ZoomPatchLayout::isMsFamily (familyId); }
    /** True for the MS-60B layout. */
    bool isMs60bLayout() const noexcept { return isMsFamily() && layout.isMs60bLayout(); }

    /** Reads a field from an image of this family's size. */
    int readBitField (const uint8_t* bytes, const PatchBitField& field) const noexcept;
    /** Writes a field into an image of this family's size. */
    void writeBitField (uint8_t* bytes, const PatchBitField& field, int value) const noexcept;
    /** The stored effect count (0 to 7), as the image holds it. */
    int readEffectCount (const uint8_t* bytes) const noexcept;
    /** Stores an effect count: below 1 as 1, above the slot count as the slot count. */
    void writeEffectCount (uint8_t* bytes, int count) const noexcept;
    /** The stored selected index (MS family; the 1on family stores none and gives the held one). */
    int readSelectedEffect (const uint8_t* bytes) const noexcept;
    /** Stores the selected index (MS family only), kept inside a chain of `count` effects. */
    void writeSelectedEffect (uint8_t* bytes, int selected, int count) const noexcept;

    /** Checks that an image has this family's size and is one system-exclusive message. */
    juce::Result checkImage (const juce::MemoryBlock& candidate) const;

    /** A slot's bits read from an image of this family's size. */
    SlotBits readSlotBits (const uint8_t* bytes, int slot) const noexcept;
    /** Writes a slot's bits into an image of this family's size. */
    void writeSlotBits (uint8_t* bytes, int slot, const SlotBits& bits) const noexcept;
    /** The stored data getEffects gives an effect of a slot with these bits. */
    juce::MemoryBlock makeStoredData (const SlotBits& bits) const;
    /** The slot bits in an effect's stored data, when the data was made by a codec of this layout. */
    std::optional<SlotBits> storedBitsOf (const PlimEffectInfo& effect) const;

private:
    bool isSlot (int slot) const noexcept { return slot >= 0 && slot < layout.slotCount; }
    juce::String readName (const uint8_t* bytes) const;
    void writeName (uint8_t* bytes) const;
    /** What the next encode lays down under a slot's fields before writing them. */
    enum class SlotBase
    {
        asHeld, ///< the slot's bits as the image holds them
        stored, ///< the bits an effect carried in from its stored data
        cleared ///< all bits 0 (an effect new to the patch)
    };

    void applyAmplifierRule (uint8_t* bytes, int slot) const;
    void clearSlots() noexcept;

    const int familyId;
    const bool hasPedal;
    const EffectLookup lookup;
    EffectSource effectSource;
    const ZoomPatchLayout& layout;

    std::shared_ptr<juce::MemoryBlock> image;
    juce::String name;
    int limitMarks = 0;
    int effectCount = 0;
    int selectedEffect = -1;
    PatchValues values;
    std::array<Slot, maxSlots> slots{};
    std::array<SlotBase, maxSlots> slotBases{};
    std::array<SlotBits, maxSlots> baseBits{};
};
