#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class PlimGroupInfo;
class PlimParamInfo;

/** One effect: a catalogue entry read from the effect description, or the copy of one that stands at
    a position of a patch's chain with its on state and parameter values. Always held by std::shared_ptr.

    A copy points at its catalogue effect (the prototype); the installed and update-pending flags live
    on the catalogue effect, so every copy sees the same two flags. */
class PlimEffectInfo
{
public:
    /** An effect read in the given group (not owned), every field at its default. */
    explicit PlimEffectInfo (PlimGroupInfo* group);
    /** Releases the parameters. */
    virtual ~PlimEffectInfo();

    /** Reads an "effect" element's attributes and appends one parameter per "param" child. "slots" and
        "pset" are stored as read, without clamping. */
    void fromXml (const juce::XmlElement& element);

    /** The copy used at a chain position: it points at the catalogue effect, is always visible, has its
        rank, slots and parameter sets clamped and a copy of every parameter. */
    std::shared_ptr<PlimEffectInfo> clone() const;

    /** Same id, same on state, same number of parameters and, index by index, the same parameter type
        and value; names, texts, rank and flags are not compared. */
    bool equals (const std::shared_ptr<PlimEffectInfo>& other) const;

    /** Sets every parameter's value to its default. */
    void resetParamsToDefaults();
    /** The value of a parameter; 0 when the index is out of range. */
    int getParamValue (int index) const;
    /** Sets the value of a parameter; nothing when the index is out of range. */
    void setParamValue (int index, int value);

    /** Makes this effect the parameter's owner and appends it. */
    void addParam (std::shared_ptr<PlimParamInfo> param);
    /** The number of parameters. */
    int getNumParams() const noexcept { return (int)params.size(); }
    /** The parameters in patch order. */
    const std::vector<std::shared_ptr<PlimParamInfo>>& getParams() const noexcept { return params; }

    /** True when the effect's module is on the device (kept on the catalogue effect). */
    bool isInstalled() const noexcept;
    /** Sets the installed flag of the catalogue effect. */
    void setInstalled (bool isInstalled) noexcept;
    /** True when the device's module is missing or older (kept on the catalogue effect). */
    bool isUpdatePending() const noexcept;
    /** Sets the update-pending flag of the catalogue effect. */
    void setUpdatePending (bool isPending) noexcept;

    /** True for the empty effect (id 0). */
    bool isEmpty() const noexcept { return id == 0; }
    /** True when the effect has an on/off switch state of its own. */
    bool isNotAlwaysOn() const noexcept { return ! alwaysOn; }
    /** True when the effect can be switched: not always on and not the empty effect. */
    bool hasOnOffSwitch() const noexcept { return ! alwaysOn && id != 0; }

    /** The favourite rank 0..9. */
    int getRank() const noexcept { return rank; }
    /** Sets the favourite rank, clamped to 0..9. */
    void setRank (int newRank) noexcept { rank = juce::jlimit (0, 9, newRank); }

    /** The chain positions the effect takes, as stored. */
    int getSlots() const noexcept { return slots; }
    /** Sets the chain positions, clamped to 1..2. */
    void setSlots (int newSlots) noexcept { slots = juce::jlimit (1, 2, newSlots); }
    /** The width of the effect's block: the display slots when at least 1, else the slots. */
    int getDisplaySlots() const noexcept { return displaySlots >= 1 ? displaySlots : slots; }
    /** Draws the block one position wide. */
    void setSingleDisplaySlot() noexcept { displaySlots = 1; }
    /** The number of parameter sets, clamped to 1..2. */
    int getPset() const noexcept { return juce::jlimit (1, 2, pset); }
    /** Sets the number of parameter sets, clamped to 1..2. */
    void setPset (int newPset) noexcept { pset = juce::jlimit (1, 2, newPset); }

    /** The effect id. */
    int getId() const noexcept { return id; }
    /** The group the effect was read in (not owned). */
    PlimGroupInfo* getGroup() const noexcept { return group; }
    /** The catalogue effect a copy was made from; none on a catalogue effect. */
    PlimEffectInfo* getPrototype() const noexcept { return prototype; }
    /** The availability mask: one hexadecimal digit per model. */
    juce::uint32 getVersionMask() const noexcept { return versionMask; }
    /** True when the effect is listed in palettes and menus. */
    bool isVisible() const noexcept { return visible; }
    /** True when the effect has no on/off switch and always counts as on. */
    bool isAlwaysOn() const noexcept { return alwaysOn; }

    /** The effect name. */
    const juce::String& getName() const noexcept { return name; }
    /** Sets the effect name. */
    void setName (const juce::String& newName) { name = newName; }
    /** The description text. */
    const juce::String& getDescription() const noexcept { return description; }
    /** Sets the description text. */
    void setDescription (const juce::String& text) { description = text; }
    /** The on state at a chain position (0 off). */
    int getOn() const noexcept { return on; }
    /** Sets the on state. */
    void setOn (int newOn) noexcept { on = newOn; }
    /** The per-position flag bit of classic patches. */
    bool getSlotFlag() const noexcept { return slotFlag; }
    /** Sets the per-position flag bit. */
    void setSlotFlag (bool flag) noexcept { slotFlag = flag; }
    /** The DSP load (-1 for no figure). */
    double getDsp() const noexcept { return dsp; }
    /** Sets the DSP load. */
    void setDsp (double newDsp) noexcept { dsp = newDsp; }
    /** True when the on state is the device's live state (deviceOn). */
    bool isDeviceSwitched() const noexcept { return deviceSwitched; }
    /** Makes the on state the device's live state. */
    void setDeviceSwitched (bool isSwitched) noexcept { deviceSwitched = isSwitched; }
    /** The device's live on state. */
    bool isDeviceOn() const noexcept { return deviceOn; }
    /** Sets the device's live on state. */
    void setDeviceOn (bool isOn) noexcept { deviceOn = isOn; }
    /** The effect's flags (kept and copied). */
    juce::uint32 getFlags() const noexcept { return flags; }
    /** Sets the effect's flags. */
    void setFlags (juce::uint32 newFlags) noexcept { flags = newFlags; }
    /** The version text of the effect's module file. */
    const juce::String& getFileVersion() const noexcept { return fileVersion; }
    /** Sets the version text of the module file. */
    void setFileVersion (const juce::String& version) { fileVersion = version; }
    /** The name of the effect's module file. */
    const juce::String& getFileName() const noexcept { return fileName; }
    /** Sets the name of the module file. */
    void setFileName (const juce::String& newName) { fileName = newName; }

    /** What a patch codec read for this effect at its chain position beyond the values the catalogue
        names (unnamed parameter values, bits of no known meaning), in the codec's own form. Copies carry it,
        so an effect written back, moved or copied takes it along; empty on an effect taken from the
        catalogue. Not part of equals. */
    const juce::MemoryBlock& getStoredData() const noexcept { return storedData; }
    /** Sets the codec's stored data. */
    void setStoredData (const juce::MemoryBlock& data) { storedData = data; }

private:
    const PlimEffectInfo& catalogueEffect() const noexcept;
    PlimEffectInfo& catalogueEffect() noexcept;

    PlimGroupInfo* group = nullptr;
    PlimEffectInfo* prototype = nullptr;
    int id = 0;
    bool visible = true;
    bool alwaysOn = false;
    juce::uint32 versionMask = 0;
    juce::String name;
    juce::String description;
    int rank = 0;
    bool installed = true;
    bool updatePending = false;
    int on = 0;
    bool slotFlag = false;
    double dsp = 0.0;
    bool deviceSwitched = false;
    bool deviceOn = false;
    int slots = 1;
    int displaySlots = -1;
    int pset = 1;
    juce::uint32 flags = 0;
    juce::String fileVersion;
    juce::String fileName;
    juce::MemoryBlock storedData;
    std::vector<std::shared_ptr<PlimParamInfo>> params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectInfo)
};
