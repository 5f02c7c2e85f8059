#pragma once

#include "zoom/device/PlimEffectFactory.h"

class ZxNDevice;
class ZxNZdl;

/** The effect catalogue of a ZxN model, read from the family's embedded effect description with the
    availability digit and level of the connected model (chosen by its sub-type and firmware).

    For now it holds the catalogue and empty patches only: effect blocks, property sheets, native patch
    import, patch validation and effect-module installation come with the rest of the family's factory. */
class ZxNEffectFactory : public PlimEffectFactory
{
public:
    /** An empty catalogue for the device (not owned). */
    explicit ZxNEffectFactory (ZxNDevice* device);

    /** Reads the embedded ZxN effect description for the device's model. */
    void loadEffectInfos() override;
    /** None yet. */
    PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>& effect) override;
    /** The model's empty patch image ("Empty", one empty unit). */
    std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int familyId) override;
    /** True for the ZxN family. */
    bool acceptsDevice (int familyId) override;
    /** None yet. */
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect) override;
    /** None yet. */
    std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock& fileBytes) override;
    /** Empty: no check yet. */
    juce::String validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion) override;

    /** The availability mask and level of a model: its digit of the catalogue's "ver" mask and the highest
        value of that digit its firmware offers; 0 and 0 for an unknown sub-type. */
    static void getModelMaskAndLevel (int subType, const juce::String& firmware, juce::uint32& mask,
                                      juce::uint32& level);

    /** The pedal's effect list as last read or written; none before it has been read. Any thread: the list is
        replaced whole, never changed in place, so a reader keeps a whole list for as long as it holds it. */
    std::shared_ptr<ZxNZdl> getEffectList() const;
    /** Replaces the effect list (after the new one has been written to the pedal). Any thread. */
    void setEffectList (std::shared_ptr<ZxNZdl> list);

private:
    ZxNDevice* const zxnDevice;
    mutable juce::CriticalSection effectListLock;
    std::shared_ptr<ZxNZdl> effectList;
};
