#pragma once

#include "cmn/core/PictureArchive.h"
#include "zoom/device/PlimEffectFactory.h"

#include <functional>
#include <memory>

namespace zoom
{
class BaseZoomDevice;

/** The effect factory of the classic families (1on and MS).

    Its constructor builds the catalogue of the device's model from the family's embedded effect
    description, keeping only what the model and its firmware can run, with the effect pictures of the
    classic picture archive. It hands out effect blocks and the family's empty patch, tells which other
    models' patches the device takes, and validates a patch read from a file or received online before
    it reaches a cell, converting a patch of another 1on model when the caller allows it.

    Validation runs on whatever thread reads the patch; the catalogue is read-only after construction. */
class ZoomEffectFactory : public PlimEffectFactory
{
public:
    /** Makes the classic effect block of an effect with its picture; the block paints its background. */
    using EffectCompMaker =
        std::function<PlimEffectComp*(const std::shared_ptr<PlimEffectInfo>& effect, const juce::Image& picture)>;

    /** Resource of the classic effect pictures (a ZIP of "<effect name>.png"). */
    static constexpr int picturesResource = 40;
    /** Resource of the 1on family's effect descriptions. */
    static constexpr int oneOnCatalogueResource = 41;
    /** Resource of the MS family's effect descriptions. */
    static constexpr int msCatalogueResource = 43;

    /** The availability mask and highest accepted value of a model (0 and 0 for no classic model). */
    struct ModelFilter
    {
        int resource = 0;
        juce::uint32 mask = 0;
        juce::uint32 maximum = 0;
    };

    /** Builds the catalogue of the device's model (see catalogueFilter). */
    explicit ZoomEffectFactory (PlimDevice* device);
    ~ZoomEffectFactory() override;

    /** A new classic effect block for the effect (the caller owns it); none for an empty pointer or
        while no block maker is installed. */
    PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>& effect) override;
    /** A new copy of the family's empty patch, or none for an id that is not a classic model. */
    std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int familyId) override;
    /** True for the device's own family id and for another 1on model when the device is a 1on model. */
    bool acceptsDevice (int familyId) override;
    /** None: the classic families have no native single-patch file. */
    std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock& fileBytes) override;
    /** Empty when the record may be written to the device, else the reason. With conversion allowed a
        patch of another 1on model is first converted in place. */
    juce::String validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion) override;
    /** Writes the ranks file, except for a temporary device. */
    void saveRanks (PlimEffectInfo* changed) override;

    /** Converts a patch of another 1on model to this device's model in place; true when the record now
        holds this device's version. A failed conversion leaves the record unchanged. */
    bool convertPatch (const std::shared_ptr<PlimPresetInfo>& record);
    /** A temporary, never opened device of another 1on model made with this device's manager, or none
        when no conversion between the two models exists. */
    std::shared_ptr<BaseZoomDevice> createTempDevice (int familyId);
    /** Splits a firmware text at "." and reads the leading digits of the first two parts (0 when there
        are none); both are 0 when the text has fewer than two parts. */
    static void parseVersion (const juce::String& text, int& major, int& minor);

    /** The resource, mask and highest accepted value for a family id and firmware text. */
    static ModelFilter catalogueFilter (int familyId, const juce::String& firmware);
    /** True when a patch of family `from` can be converted for a device of family `to`. */
    static bool canConvert (int from, int to);
    /** The display name of a conversion's source model ("Zoom G1on-AK" …); empty when there is none. */
    static juce::String sourceModelName (int familyId);

    /** Installs how classic effect blocks are made (the editors library does this at start-up). */
    static void setEffectCompMaker (EffectCompMaker maker);

    /** The error texts of validatePreset. */
    static const char* const unknownSizeText;
    static const char* const malformedPatchText;

protected:
    /** Enters the pictures of an archive: for each catalogue effect the entry named exactly its name
        followed by ".png", when it is a PNG file. Nothing is decoded until a picture is drawn. */
    void addPictures (cmn::PictureArchive& archive);
    /** Builds the catalogue from a description document with the model's filter. */
    void buildCatalogue (const juce::String& descriptionText, const ModelFilter& filter);
    /** The property sheet of an effect: its name, group, favourite text, the models among modelNames
        (one per nibble of its availability mask, lowest first) that have it, and one row per cell whose
        patch uses it. None for an empty pointer. */
    std::shared_ptr<PlimEffectProperties> makeProperties (const std::shared_ptr<PlimEffectInfo>& effect,
                                                          const juce::StringArray& modelNames) const;

private:
    int familyId() const;
    juce::String firmware() const;
    juce::String checkFraming (const PlimPresetInfo& record) const;
};
} // namespace zoom
