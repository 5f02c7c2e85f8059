#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class PlimDevice;
class PlimDeviceManager;
class PlimEffectComp;
class PlimEffectInfo;
class PlimEffectProperties;
class PlimGroupInfo;
class PlimPresetInfo;
class PlimRawPresetData;

/** The effect catalogue of the connected model and the base of the family factories. It answers
    lookups, lists a group's effects in favourite order, builds the effect menu and keeps the user's
    favourite ranks in "<device name>.rank" in the user's data folder. The family factories fill the
    catalogue (readCatalogue) and implement effect blocks, empty patches, validation and conversion. */
class PlimEffectFactory
{
public:
    /** An empty catalogue for the device (not owned), with a 16 x 12 transparent default picture. */
    explicit PlimEffectFactory (PlimDevice* device);
    /** Frees the catalogue, the pictures and the two update lists. */
    virtual ~PlimEffectFactory();

    /** Builds the catalogue; empty here (the classic factories build theirs in their constructor). */
    virtual void loadEffectInfos();
    /** A new effect block for the effect (the caller owns it), or none for an empty pointer. */
    virtual PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>& effect) = 0;
    /** The bytes of an empty patch named "Empty" for the family. */
    virtual std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int familyId) = 0;
    /** True when patches of the family id can be used on this device, converted if need be. */
    virtual bool acceptsDevice (int familyId) = 0;
    /** The content of the effect's property sheet. */
    virtual std::shared_ptr<PlimEffectProperties>
    getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect) = 0;
    /** A patch record from the family's native single-patch file; none when the family has none. */
    virtual std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock& fileBytes) = 0;
    /** Empty when the record can be used on this device (it may be converted in place), else the reason. */
    virtual juce::String validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion) = 0;
    /** Writes the ranks file: every catalogue effect with a rank above 0, in ascending id order. The
        argument is not used; a failure to write is not reported. */
    virtual void saveRanks (PlimEffectInfo* changed);

    /** The catalogue effect with the id, or an empty pointer. */
    const std::shared_ptr<PlimEffectInfo>& getEffectInfo (int id) const;
    /** The effect a patch's id stands for: the catalogue effect, else the description another model of the
        family gives the id (see readFamilyDescriptions), else an empty pointer. */
    const std::shared_ptr<PlimEffectInfo>& findPatchEffect (int id) const;
    /** The descriptions of effects outside the catalogue that other models of the family carry, by id. */
    const std::map<int, std::shared_ptr<PlimEffectInfo>>& getFamilyEffects() const noexcept { return familyEffects; }
    /** The first group with the id, or an empty pointer. */
    const std::shared_ptr<PlimGroupInfo>& findGroup (int groupId) const;
    /** The group's name; empty for an unknown group. */
    juce::String getGroupName (int groupId) const;
    /** Appends the ids of all groups except group 0, in catalogue order. */
    void getGroupIds (juce::Array<int>& out) const;
    /** The effect's picture, or the default picture. */
    const juce::Image& getEffectImage (int id) const;
    /** Appends the ids of the group's visible effects in favourite order: the rhythm effect first, then
        by falling rank, then by name (case-sensitive); effects with equal keys keep their catalogue
        order. Nothing for an unknown group; out is not emptied first. */
    void getSortedEffectIds (int groupId, juce::Array<int>& out) const;
    /** A menu of all installed effects, one submenu per group (group 0 left out); the item of
        currentId is ticked unless it is -1. The result of a chosen item is the effect id. */
    juce::PopupMenu buildEffectMenu (int currentId) const;
    /** A menu of one group's installed effects, built like one submenu of buildEffectMenu;
        containsCurrent (when given) tells whether the current effect is in it. */
    juce::PopupMenu buildGroupMenu (int groupId, int currentId, bool* containsCurrent) const;
    /** An effect block for a copy of the catalogue effect; none for an unknown id. */
    PlimEffectComp* createEffectCompForId (int id);

    /** The effect's rank; 0 for an unknown id. */
    int getRank (int id) const;
    /** Stores the rank clamped to 0..9 and rewrites the ranks file; false (and nothing written) when
        the id is unknown or the rank is the stored one. */
    bool setRank (int id, int rank);
    /** Reads the ranks file; a missing, unreadable or foreign file changes nothing. */
    void loadRanks();
    /** The ranks file: "<device name>.rank" in the product's user data folder; none while there is no
        application object or device. */
    juce::File getRanksFile() const;

    /** The device that owns the factory. */
    PlimDevice* getDevice() const noexcept { return device; }
    /** The device's manager. */
    PlimDeviceManager* getDeviceManager() const;
    /** Effects whose module on the device is older than the program's copy. */
    const std::vector<std::shared_ptr<PlimEffectInfo>>& getUpdatedEffects() const noexcept { return updatedEffects; }
    /** Effects whose module is not on the device. */
    const std::vector<std::shared_ptr<PlimEffectInfo>>& getNewEffects() const noexcept { return newEffects; }
    /** The catalogue's groups in document order. */
    const std::vector<std::shared_ptr<PlimGroupInfo>>& getGroups() const noexcept { return groups; }
    /** Every catalogue effect by id, ascending. */
    const std::map<int, std::shared_ptr<PlimEffectInfo>>& getEffects() const noexcept { return effects; }

    /** The id of the rhythm effect, listed first in its group. */
    static constexpr int rhythmEffectId = 0x1e000010;

protected:
    /** Reads every "group" child of a description's root with the model's mask and maximum, keeps the
        groups that hold at least one effect and enters their effects by id (the empty effect only from
        group 0; a later id replaces an earlier one). Family factories call it and then add pictures,
        DSP figures and the like to the entered effects. */
    void readCatalogue (const juce::XmlElement& root, juce::uint32 mask, juce::uint32 maximum);
    /** Reads, from the same description, every effect the catalogue left out that some model of the family
        carries: an effect id means the same effect on every model of the family, so a patch of this model
        that holds such an id (written by another model, or a module the model's own list does not name) is
        shown and edited as that effect. These effects are in no group list, menu or palette. Call it after
        readCatalogue. */
    void readFamilyDescriptions (const juce::XmlElement& root);

    /** The device that owns the factory (not owned). */
    PlimDevice* const device;
    /** The catalogue's groups in document order, each with at least one effect. */
    std::vector<std::shared_ptr<PlimGroupInfo>> groups;
    /** Every catalogue effect by id. */
    std::map<int, std::shared_ptr<PlimEffectInfo>> effects;
    /** Effects of other models of the family that the catalogue lacks, by id, and the groups they were read
        in (kept for the effects' group links). */
    std::map<int, std::shared_ptr<PlimEffectInfo>> familyEffects;
    std::vector<std::shared_ptr<PlimGroupInfo>> familyGroups;
    /** Effect pictures by effect id. */
    std::map<int, juce::Image> images;
    /** The picture of an effect without one: 16 x 12, ARGB, transparent. */
    juce::Image defaultImage;
    /** Effects whose module on the device is older than the program's copy. */
    std::vector<std::shared_ptr<PlimEffectInfo>> updatedEffects;
    /** Effects whose module is not on the device. */
    std::vector<std::shared_ptr<PlimEffectInfo>> newEffects;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectFactory)
};
