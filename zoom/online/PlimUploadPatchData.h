#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

class PlimDevice;
class PlimEffectFactory;
class PlimEffectInfoSet;
class PlimRawPresetData;

/** Everything one shared patch sends to the forum: read from the current patch of the connected
    pedal, completed by the share form's title, comments and "Optimized for:" choice, and copied
    into the upload transaction. */
class PlimUploadPatchData
{
public:
    PlimUploadPatchData();
    PlimUploadPatchData (const PlimUploadPatchData& other);
    /** Copies every field; the raw data becomes a copy of its own. */
    PlimUploadPatchData& operator= (const PlimUploadPatchData& other);
    virtual ~PlimUploadPatchData();

    /** Fills the record from the device's current patch (message thread). The patch file is written
        into a private temporary folder, read back and removed with its folder. Returns an error
        text, empty on success. */
    juce::String readFromDevice (PlimDevice* device);

    /** The chain picture of a cell: the guitar, each effect of the chain with its name (dimmed when
        off) and the loudspeaker; null without effects, device or effect factory. */
    static juce::Image renderChainImage (PlimDevice* device, int cell);

    /** The forum text (BB codes) describing each effect of the set and its parameter values. */
    static juce::String describeEffects (const PlimEffectInfoSet& effects, PlimEffectFactory* factory);

    /** The "dsp" field of a shared patch: the cell's DSP load rounded to a whole percent; empty when the
        device keeps no DSP account or the load is not known. */
    static juce::String dspText (PlimDevice& device, int cell);

    /** The name the patch file goes by, on disk and on the forum: the patch name made safe for
        file systems, a dot and the model id. */
    static juce::String makePatchFileName (const juce::String& patchName, const juce::String& modelId);

    int patchIndex = 0;
    juce::String deviceIdText, deviceCodeText, shareId, firmware;
    juce::String title, comments, optimized;
    juce::String patchFileName;
    juce::String slotName, cellName, defaultTitle, description;
    int effectCount = 0;
    juce::String settings, volume, dsp;
    juce::Image chainImage;
    std::shared_ptr<PlimRawPresetData> rawData;
    juce::MemoryBlock patchFileBytes;

    static const char* const noDeviceText;
    static const char* const noTempFileText;
    static const char* const noPatchDataText;

private:
    JUCE_LEAK_DETECTOR (PlimUploadPatchData)
};
