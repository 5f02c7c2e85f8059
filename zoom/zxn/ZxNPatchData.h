#pragma once

#include "zoom/zxn/ZxNPatchHost.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

class PlimEffectInfo;
class PlimEffectInfoSet;
class PlimRawPresetData;

/** One ZxN patch: its PTCF image and what the image holds (name, comment, effect chain, patch volume, the
    rhythm and looper positions and the unit flags).

    A PTCF image is a row of tagged chunks (PTCF header with name and effect ids, TXJ1 and TXE1 texts, EDTB
    edit buffer with one 24-byte record per chain position, PPRM patch parameters) followed by zero bytes up
    to the pedal's patch data size. The object decodes an image into its fields and re-encodes the image
    after every change, enforcing the rules for adding effects (one rhythm, one looper, a DSP budget, the
    pedal's chain positions).

    The chain is a list of units, each a copy of a catalogue effect. A unit read from an image carries its
    records as the image held them (PlimEffectInfo::getStoredData), so it takes them along when it is moved
    or copied; a unit whose effect the catalogue does not know is shown under its id and written back byte
    for byte.

    Edits are made in place: the patch keeps the image it was read from (or last wrote) and a rewrite
    changes only the bits of the fields whose values differ from that image. Whatever the program does not
    model - the TXJ1 text, bits of no known meaning, stored values past the parameters the catalogue names,
    the padding after the chunks - comes through unchanged, and a rewrite with unchanged fields gives the
    same bytes.

    No lock of its own: the device reaches it under its device lock. */
class ZxNPatchData
{
public:
    /** The chain of a patch. */
    using Units = std::vector<std::shared_ptr<PlimEffectInfo>>;

    /** A new patch of the device (not owned): name "Empty", volume 100, one empty unit, the device's format
        number, model mask and patch data size. No image exists until writeImage runs. */
    explicit ZxNPatchData (ZxNPatchHost* device);
    /** Releases the units. */
    virtual ~ZxNPatchData();

    //==============================================================================
    /** Holds the image and decodes it; an empty text at once when it is the image already held. Returns
        the parse error (empty on success). */
    juce::String setRawData (std::shared_ptr<PlimRawPresetData> data);
    /** Decodes the held image again: the selected unit becomes 0 (-1 when the patch held no unit), the data
        size the image's length. "Invalid MIDI data" when no image or an empty one is held. */
    juce::String reparse();
    /** Decodes an image into the fields; returns the error text, empty on success. */
    juce::String parseImage (const juce::uint8* bytes, int length);
    /** Re-encodes the image from the fields into the raw data (made when there is none). False, with the
        raw data left as it was, when the chunks do not fit into the patch data size (getWriteError). */
    bool writeImage();
    /** Why the last writeImage failed; empty after a successful one. */
    const juce::String& getWriteError() const noexcept { return writeError; }

    //==============================================================================
    /** Appends a copy of every unit with an effect (id not 0), or one copy of the empty effect when there is
        none; selected = the selected unit limited to the effects appended; the set's patch volume = the
        volume. The set's other patch-level numbers are left as they are. */
    void getEffects (PlimEffectInfoSet& set, int& selected) const;
    /** Takes the chain and volume of the set under the add-effect rules: one rhythm effect, one looper, a
        DSP sum below 100.0 and no more chain positions than the pedal has. A set that breaks a rule keeps
        the old chain (with check: a warning is shown) but still takes volume and selection. True when the
        image was rewritten; false when only the selection changed or the new image did not fit. */
    bool setEffects (const PlimEffectInfoSet& set, int selected, bool check);
    /** True when both patches give equal effect sets (patch-level numbers and effects, position by
        position). */
    bool hasSameEffects (const ZxNPatchData& other) const;

    /** Stores the name trimmed and with every character outside the device's name characters removed,
        then rewrites the image; on failure the old name stays. The image holds the first 10 bytes. */
    bool setName (const juce::String& newName);
    /** Stores the comment trimmed and rewrites the image; a comment that makes the image too large is
        refused (false) and the old one stays. */
    bool setComment (const juce::String& newComment);
    /** Selects a unit: negative gives 0, otherwise limited to the last unit. */
    void setSelectedUnit (int index);
    /** The unit at index, or an empty pointer outside the chain. */
    std::shared_ptr<PlimEffectInfo> getUnit (int index) const;
    /** Appends a copy of the catalogue's empty effect (id 0). */
    void appendEmptyUnit (Units& list) const;

    //==============================================================================
    /** The device the patch belongs to. */
    ZxNPatchHost* getDevice() const noexcept { return device; }
    /** The image; shared with the device's cell store. */
    const std::shared_ptr<PlimRawPresetData>& getRawData() const noexcept { return rawData; }
    /** The length images are padded to. */
    int getDataSize() const noexcept { return dataSize; }
    /** The selected unit. */
    int getSelectedUnit() const noexcept { return selectedUnit; }
    /** The patch name. */
    const juce::String& getName() const noexcept { return name; }
    /** Sets the name field only (the device's live name messages; they rewrite the image themselves). */
    void setNameField (const juce::String& newName) { name = newName; }
    /** The comment (the patch description). */
    const juce::String& getComment() const noexcept { return comment; }
    /** The chain; the device's live messages change the units' on states and values directly. */
    const Units& getUnits() const noexcept { return units; }
    /** The sum of the units' DSP figures; -1 when a unit (other than an empty one) has no figure. */
    double getDspLoad() const noexcept { return dspLoad; }
    /** The patch volume. */
    int getVolume() const noexcept { return volume; }
    /** Sets the volume field only; the image follows at the next rewrite. */
    void setVolume (int newVolume) noexcept { volume = newVolume; }
    /** Slot position of the rhythm unit (0 none). */
    int getRhythmPosition() const noexcept { return rhythmPosition; }
    /** Slot position of the looper unit (0 none). */
    int getLooperPosition() const noexcept { return looperPosition; }
    /** The unit flag mask (bit k for unit k). */
    int getUnitFlags() const noexcept { return unitFlags; }
    /** The image format number. */
    int getFormatNumber() const noexcept { return formatNumber; }
    /** The model mask of the model that wrote the image. */
    juce::int64 getModelMask() const noexcept { return modelMask; }

    //==============================================================================
    /** Warning for a second rhythm effect. */
    static const char* const rhythmWarning;
    /** Warning for a second looper effect. */
    static const char* const looperWarning;
    /** Warning when the DSP budget is reached; "_FX_" stands for the effect's name. */
    static const char* const dspWarning;
    /** Warning when the pedal has no chain position left; "_FX_" stands for the effect's name. */
    static const char* const slotsWarning;

private:
    struct Source;

    static const juce::uint8* storedRecords (const PlimEffectInfo& unit);
    static int unitWidth (const PlimEffectInfo& unit);
    std::shared_ptr<PlimEffectInfo> lookUpEffect (int id) const;
    bool editInPlace (const PlimEffectInfoSet& set);

    void writeHeaderChunk (juce::MemoryOutputStream& out) const;
    static void writeTextChunk (juce::MemoryOutputStream& out, const char* tag, const juce::String& text);
    void writeEditBufferChunk (juce::MemoryOutputStream& out) const;
    void writePatchParamsChunk (juce::MemoryOutputStream& out) const;
    void parsePatchParams (const juce::uint8* payload);
    int slotPositionOfFirst (bool (*test) (int)) const;
    void keepSource (const juce::uint8* bytes, int length);

    ZxNPatchHost* device;
    std::shared_ptr<PlimRawPresetData> rawData;
    int dataSize = 736;
    int selectedUnit = 0;
    juce::String name{ "Empty" };
    juce::String secondText;
    juce::String comment;
    Units units;
    double dspLoad = 0.0;
    int volume = 100;
    int rhythmPosition = 0;
    int looperPosition = 0;
    int unitFlags = 0;
    int formatNumber = 0;
    juce::int64 modelMask = 0;
    // The image the fields were read from or last written to; edits are made on it.
    std::unique_ptr<Source> source;
    juce::String writeError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNPatchData)
};
