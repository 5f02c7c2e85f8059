#pragma once

#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ZxNDevice;
class ZxNZdl;
struct ZxNModuleOutcome;

/** The effect catalogue of a ZxN model, read from the family's embedded effect description with the
    availability digit and level of the connected model (chosen by its sub-type and firmware), with the effect
    pictures, DSP shares and the marks of which effect modules the pedal holds (read from the pedal's effect
    list). It hands out effect blocks and empty patches, fills the property sheet, imports native patch files,
    checks and converts patches of other ZxN models, and installs, updates and removes effect modules.

    Module state: after the pedal's effect list has been read, each module effect is marked installed or not,
    and effects missing from the pedal (new) or older there than the program's copy (updated) are listed for
    the update panel. While the list could not be read the state is unknown: nothing is listed, the property
    sheet says so and installing, updating and removing are refused.

    Module operations run on a worker behind a progress window; their results (the new list, installed and
    pending flags) are taken over on the message thread when the worker has ended, so that readers on the
    message thread never see a half-done change. */
class ZxNEffectFactory : public PlimEffectFactory
{
public:
    /** Makes the family's effect block of an effect with its picture; the block paints its background. */
    using EffectCompMaker =
        std::function<PlimEffectComp*(const std::shared_ptr<PlimEffectInfo>& effect, const juce::Image& picture)>;

    /** The modules the program can write to a pedal: a ZIP archive whose entries are named like the
        catalogue's module file names. None when there is no archive. */
    using ModuleArchiveSource = std::function<std::unique_ptr<juce::ZipFile>()>;

    /** Where the model's availability digits sit in the catalogue's "ver" mask, lowest first, with the names
        the property sheet gives the models. */
    static const juce::StringArray modelColumnNames;

    /** The text shown for the installed state while the pedal's effect list could not be read. */
    static const char* const unknownStateText;
    /** The text shown for the DSP need of an effect without a DSP figure. */
    static const char* const unknownDspText;

    /** An empty catalogue for the device (not owned). */
    explicit ZxNEffectFactory (ZxNDevice* device);
    ~ZxNEffectFactory() override;

    /** Reads the embedded ZxN effect description for the device's model, with pictures, DSP shares (none for
        an effect without a figure), the one-position display of wide effects on the Four models and the
        rhythm's own switch, and the descriptions other models give the ids the model's own table lacks (for
        patches that hold them); then, when the device is connected, the pedal's effect list. */
    void loadEffectInfos() override;
    /** True when the family's descriptions give DSP figures at all; without them no patch has a known DSP
        load, not even an empty one. */
    bool hasDspFigures() const noexcept { return dspFiguresKnown; }
    /** A new effect block for the effect with its picture; none for an empty pointer or while no block maker
        is installed. */
    PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>& effect) override;
    /** The model's empty patch image ("Empty", one empty unit). */
    std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int familyId) override;
    /** True for the ZxN family. */
    bool acceptsDevice (int familyId) override;
    /** The effect's property sheet: group, DSP share ("unknown" without a figure), module version, installed
        state (none for an effect outside the model's own table), favourite, the models that have it and the
        patches that use it. None for an empty pointer. */
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect) override;
    /** A patch record from a native single-patch file of a ZxN "n" model, standing for the model that wrote
        it; none for a file that is too long, cannot be decoded or was written by a Four model. */
    std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock& fileBytes) override;
    /** Empty when the record can be used on this device, converting it in place from another ZxN model when
        allowed; else "Invalid device type: ..." or "Unable to convert the patch data". */
    juce::String validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion) override;

    /** Rebuilds a patch of another ZxN model for this device: the effects this catalogue knows, as many as
        fit, with the name kept and the source named in the comment. False (record unchanged) for a patch of
        another family, a guitar patch offered to the B3n, or when no source device can be made. */
    bool convertPatch (std::shared_ptr<PlimPresetInfo>& record);
    /** A never-opened device of an "n" model (format 1, model mask 1, 2, 4 or 8) that lends its model data and
        catalogue to a patch; none for every other combination. */
    std::shared_ptr<ZxNDevice> createTempDevice (int format, juce::int64 modelMask);

    /** Reads the pedal's effect list and marks the catalogue: which module effects are installed, which are
        new (missing on the pedal) or updated (older there), and their favourite ranks. A model without a table
        of its own first takes the effects the list names into its catalogue. A list that is missing
        or cut short after an interrupted write of ours is first written back from the copy kept for it. On
        an error the module state becomes unknown and the error is returned. Message thread (or the thread
        that builds the catalogue). */
    juce::String loadDeviceEffectList();
    /** True once the pedal's effect list has been read. */
    bool isModuleStateKnown() const noexcept { return moduleStateKnown.load(); }

    //==============================================================================
    // Effect modules

    /** False for the empty effect, the rhythm and the loopers, which need no module, for effects outside the
        model's own catalogue, and for every effect while the pedal's effect list is unknown. */
    bool isEffectInstallable (int id) const;
    /** Starts writing the effect's module and listing it on the pedal, behind a progress window; false when
        the effect is not installable, unknown, or another module operation runs. The handler (may be none)
        is told the end on the message thread; without one an error is shown. */
    bool installEffect (int id, PlimDevice::IDeviceMemoryHandler* handler);
    /** Starts removing the effect from the pedal's list and deleting its module, as installEffect. */
    bool uninstallEffect (int id, PlimDevice::IDeviceMemoryHandler* handler);
    /** Starts writing the modules of the effects (new or updated ones) and then the list, once, behind a
        progress window titled "Update effects"; nothing for an empty list, while the list is unknown or while
        another module operation runs. A given parent leaves its modal state with 1 at the end. */
    void loadEffectsToDeviceMemory (const std::vector<std::shared_ptr<PlimEffectInfo>>& effectsToLoad,
                                    juce::Component* parent);
    /** True while a module operation runs. */
    bool isModuleOperationRunning() const noexcept { return operationRunning.load(); }

    /** Reads an effect's module from the module archive. Errors: "Unable to find the effect file: ",
        "Unable to load the effect file: ", "Invalid the effect file: ", each followed by the file name. */
    static juce::String readEffectModuleFile (const std::shared_ptr<PlimEffectInfo>& effect, juce::MemoryBlock& data,
                                              juce::String& fileName);
    /** Reads the pedal's memory figures and announces them. Any thread. */
    void refreshMemoryUsage();

    //==============================================================================
    /** The availability mask and level of a model: its digit of the catalogue's "ver" mask and the highest
        value of that digit its firmware offers; 0 and 0 for an unknown sub-type. */
    static void getModelMaskAndLevel (int subType, const juce::String& firmware, juce::uint32& mask,
                                      juce::uint32& level);

    /** The pedal's effect list as last read or written; none before it has been read. Any thread: the list is
        replaced whole, never changed in place, so a reader keeps a whole list for as long as it holds it. */
    std::shared_ptr<ZxNZdl> getEffectList() const;
    /** Replaces the effect list (after the new one has been written to the pedal). Any thread. */
    void setEffectList (std::shared_ptr<ZxNZdl> list);

    /** Installs how effect blocks are made (the editors library does this at start-up). */
    static void setEffectCompMaker (EffectCompMaker maker);
    /** Replaces where modules are read from (tests use archives of their own); none brings back the
        embedded archive. */
    static void setModuleArchiveSource (ModuleArchiveSource source);

    /** Takes over what a finished module operation did: the list now on the pedal, installed flags, and the
        updates that are done (their pending flags cleared, their entries taken off the new and updated
        lists). Message thread. */
    void commitModuleOutcome (const ZxNModuleOutcome& outcome);

private:
    /** What making the catalogue needs to know of the device, taken before it is made on another thread. */
    struct CatalogueSettings
    {
        juce::uint32 mask = 0, level = 0;
        double dspCapacity = 0.0;
        bool fourModel = false;
        bool rhythmOwnSwitch = false;
    };

    /** Reads the model's catalogue and the family's descriptions and prepares their effects (pictures, DSP
        shares, display slots). Touches the factory's own tables only, so it may run on another thread. */
    void readOwnCatalogue (const CatalogueSettings& settings);
    /** Takes a list read from the pedal (or the error of reading it) into the catalogue, as
        loadDeviceEffectList does once it has read the list. */
    juce::String takeDeviceEffectList (std::shared_ptr<ZxNZdl> list, juce::String error);
    bool launchSingle (int id, bool install, PlimDevice::IDeviceMemoryHandler* handler);
    void markFromList (const ZxNZdl& list);
    void adoptListedEffects (const ZxNZdl& list);
    void forgetModuleState();
    juce::String restoreInterruptedList (ZxNZdl& list, bool listReadable, bool& restored);

    ZxNDevice* const zxnDevice;
    mutable juce::CriticalSection effectListLock;
    std::shared_ptr<ZxNZdl> effectList;
    std::atomic<bool> moduleStateKnown{ false };
    std::atomic<bool> operationRunning{ false };
    juce::uint32 ownDigitMask = 0;
    bool ownTableMissing = false;
    bool dspFiguresKnown = false;
};
