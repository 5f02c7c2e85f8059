/*
 * Turns the current patch of a device into a self-contained record that can be sent without the
 * device. readFromDevice drives the work: it fixes the cell index, exports the patch to a file and
 * reads the bytes back, then fills the other fields from the same cell. The static helpers that
 * name the file and make the texts and the picture work from their arguments alone, so they also
 * serve without a record. A read that fails returns one of the constant texts and may leave some
 * fields already changed.
 */
#include "zoom/online/PlimUploadPatchData.h"

#include "cmn/core/BinResManager.h"
#include "cmn/core/FileURL.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/online/PlimPrivateTempFolder.h"

const char* const PlimUploadPatchData::noDeviceText = "Unable to read the device data";
const char* const PlimUploadPatchData::noTempFileText = "Unable to create temp patch file";
const char* const PlimUploadPatchData::noPatchDataText = "Unable to read patch data";

namespace
{
// Works on the low byte only and does not pad: 0x6E gives "6e", 5 gives "5" and -1 gives "ff".
juce::String lowerHex (int value) { return juce::String::toHexString (value & 0xff).toLowerCase(); }
} // namespace

PlimUploadPatchData::PlimUploadPatchData() = default;
PlimUploadPatchData::~PlimUploadPatchData() = default;

// Starts from the default member values and leaves the copying to operator=, so the rules for deep
// copies stand in one place. A new field has to be added there too, or copies silently keep its
// default.
PlimUploadPatchData::PlimUploadPatchData (const PlimUploadPatchData& other) { *this = other; }

PlimUploadPatchData& PlimUploadPatchData::operator= (const PlimUploadPatchData& other)
{
    if (this == &other)
        return *this;

    patchIndex = other.patchIndex;
    deviceIdText = other.deviceIdText;
    deviceCodeText = other.deviceCodeText;
    shareId = other.shareId;
    firmware = other.firmware;
    title = other.title;
    comments = other.comments;
    optimized = other.optimized;
    patchFileName = other.patchFileName;
    slotName = other.slotName;
    cellName = other.cellName;
    defaultTitle = other.defaultTitle;
    description = other.description;
    effectCount = other.effectCount;
    settings = other.settings;
    volume = other.volume;
    dsp = other.dsp;
    // A picture of its own: juce::Image shares its pixels between copies.
    chainImage = other.chainImage.isValid() ? other.chainImage.createCopy() : juce::Image();
    // The raw data is cloned, not shared, so a change to one record's data does not reach the
    // other; null stays null.
    rawData = other.rawData != nullptr ? other.rawData->copy() : nullptr;
    patchFileBytes = other.patchFileBytes;
    return *this;
}

juce::String PlimUploadPatchData::makePatchFileName (const juce::String& patchName, const juce::String& modelId)
{
    auto name = PlimFileManager::sanitizeFileName (patchName);
    juce::String safe;

    // Drops control characters (below 0x20, and 0x7f); all others pass, accented letters included.
    for (auto c : name)
        if (c >= 0x20 && c != 0x7f)
            safe << c;

    // Trimmed after the filter, because a dropped control character can leave a space at the edge:
    // a tab, a space and "Lead" become " Lead" and then "Lead".
    safe = safe.trim();

    // Without this a blank name would give a file name made of the dot and the model id alone.
    if (safe.isEmpty())
        safe = "Patch";

    return safe + "." + modelId;
}

juce::String PlimUploadPatchData::dspText (PlimDevice& device, int cell)
{
    if (! device.hasDspLoad())
        return {};

    const auto load = device.getPresetDspLoad (cell);
    // A negative load counts as not known and gives an empty text, while a real zero gives "0";
    // 41.6 gives "42".
    return load >= 0.0 ? juce::String (juce::roundToInt (load)) : juce::String();
}

// Builds one indented block per effect, with a nested line for each parameter. Even a set without
// effects gives a text that is not empty, since the closing blank line is added in any case.
juce::String PlimUploadPatchData::describeEffects (const PlimEffectInfoSet& effects, PlimEffectFactory* factory)
{
    const juce::String crlf ("\r\n");
    juce::String text;

    for (auto& effect : effects.effects)
    {
        // Null entries and entries with id 0 hold no effect and get no block.
        if (effect == nullptr || effect->getId() == 0)
            continue;

        juce::String groupName;

        // The effect's own group wins; the factory's entry for the same id is asked only when the
        // effect has none. If neither knows a group, the brackets in the text stay empty.
        if (effect->getGroup() != nullptr)
            groupName = effect->getGroup()->name;
        else if (factory != nullptr)
            if (auto& known = factory->getEffectInfo (effect->getId());
                known != nullptr && known->getGroup() != nullptr)
                groupName = known->getGroup()->name;

        text << "[INDENT]" << crlf;
        text << "Effect: \"[B]" << effect->getName() << "[/B]\"";
        text << " ([i]" << groupName << "[/i])";
        text << ", active - [B]" << (effect->getOn() == 1 ? "\"yes\"" : "\"no\"") << "[/B]" << crlf;

        for (auto& param : effect->getParams())
            if (param != nullptr)
                text << "[INDENT]\"" << param->getName() << "\"\t= [B]" << param->getValueText() << "[/B][/INDENT]"
                     << crlf;

        text << "[/INDENT] " << crlf;
    }

    text << " " << crlf;
    // Breaks up ":D", which forums commonly turn into a smiley. It runs over the whole text, names
    // and values included, so "Mode:Dry" becomes "Mode: Dry".
    return text.replace (":D", ": D");
}

juce::Image PlimUploadPatchData::renderChainImage (PlimDevice* device, int cell)
{
    if (device == nullptr || ! juce::isPositiveAndBelow (cell, device->getNumCells()))
        return {};

    PlimEffectInfoSet effects;
    device->getPresetEffects (cell, effects, nullptr);
    std::vector<std::shared_ptr<PlimEffectInfo>> shown;

    // Filtered before anything is measured, so that gaps in the chain take no room in the picture.
    for (auto& effect : effects.effects)
        if (effect != nullptr && effect->getId() != 0)
            shown.push_back (effect);

    const auto& factory = device->getEffectFactory();

    if (shown.empty() || factory == nullptr)
        return {};

    const int n = (int)shown.size();
    // Each effect takes a column of 149 pixels, and the remaining 194 hold the two end icons and
    // the margins. Three effects give a width of 641, with the end icon from x 576 to 629. The
    // image starts out cleared, so the corners outside the rounded panel stay transparent.
    juce::Image image (juce::Image::ARGB, 194 + 149 * n, 128, true);
    juce::Graphics g (image);
    const auto whole = juce::Rectangle<float> (0.0f, 0.0f, (float)image.getWidth(), 128.0f);

    g.setColour (juce::Colour (0xfffcfcfc));
    g.fillRoundedRectangle (whole, 8.0f);
    g.setColour (juce::Colour (0xffd4d4d4));
    g.drawRoundedRectangle (whole, 8.0f, 1.0f);

    const juce::Colour iconColour (0xffa4a4a4);
    const auto guitar = cmn::BinResManager::getColouredDrawable (PlimResources::iconChainStart, iconColour);
    PlimDrawUtils::drawDrawableFitted (g, guitar.get(), { 8, 8, 80, 87 }, 1.0f);

    juce::Font font (21.0f);

    if (auto* base = dynamic_cast<cmn::BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        font = base->baseFont.withHeight (21.0f);

    for (int k = 0; k < n; ++k)
    {
        const auto& effect = shown[(size_t)k];
        const float opacity = effect->getOn() != 0 ? 1.0f : 0.15f;

        {
            // Limits the opacity to the effect's picture; the name below gets its own through the
            // colour.
            juce::Graphics::ScopedSaveState state (g);
            g.setOpacity (opacity);
            PlimDrawUtils::drawImageFitted (g, factory->getEffectImage (effect->getId()),
                                            { 119 + 149 * k, 2, 124, 99 });
        }

        g.setColour (juce::Colours::black.withAlpha (opacity));
        g.setFont (font);
        g.drawFittedText (effect->getName(), { 117 + 149 * k, 103, 128, 25 }, juce::Justification::centred, 1);
    }

    const auto speaker = cmn::BinResManager::getColouredDrawable (PlimResources::iconChainEnd, iconColour);
    PlimDrawUtils::drawDrawableFitted (g, speaker.get(), { 129 + 149 * n, 12, 53, 79 }, 1.0f);
    return image;
}

juce::String PlimUploadPatchData::readFromDevice (PlimDevice* device)
{
    if (device == nullptr)
        return noDeviceText;

    // Read once and used for every later access, so that all the fields describe the same cell.
    patchIndex = device->getCurrentCell();
    const auto patchName = device->getPresetName (patchIndex).trim();

    {
        // The patch file goes into a private folder of its own, never into the shared temporary
        // folder under a name that others can guess; folder and file go when this block ends.
        PlimPrivateTempFolder folder ("kestrum-share");

        if (folder.get() == juce::File())
            return noTempFileText;

        const auto file = folder.get().getChildFile (makePatchFileName (patchName, device->getModelId()));
        const auto& cellData = device->getCellData (patchIndex);
        auto& fileManager = device->getFileManager();

        if (cellData == nullptr || cellData->getSize() == 0 || fileManager == nullptr)
            return noTempFileText;

        auto record = std::make_shared<PlimPresetInfo>();
        record->fromDeviceCell (*device, patchIndex);

        // The writer reports an error as a text; the check on the disk also catches a write that
        // reports none but leaves no file.
        if (fileManager->writePatchFile (cmn::FileURL (file), { record }).isNotEmpty() || ! file.existsAsFile())
            return noTempFileText;

        // loadFileAsData appends to the block, so without the reset a second read into the same
        // record would keep the old bytes in front. If loading fails, the block stays empty and
        // the check after this scope reports it.
        patchFileBytes.reset();
        file.loadFileAsData (patchFileBytes);
        // Only the file's own name goes to the forum, never the folder it was written in.
        patchFileName = file.getFileName();
    }

    if (patchFileBytes.isEmpty())
        return noPatchDataText;

    deviceIdText = lowerHex (device->getDeviceId());
    deviceCodeText = lowerHex (device->getDeviceCode());
    shareId = juce::String (device->getModelNumber());
    firmware = device->getFirmwareVersion();

    PlimEffectInfoSet effects;
    device->getPresetEffects (patchIndex, effects, nullptr);
    effectCount = (int)effects.effects.size();
    settings = describeEffects (effects, device->getEffectFactory().get());
    volume = device->hasPresetVolume() ? juce::String (effects.patchVolume) : juce::String();
    dsp = dspText (*device, patchIndex);
    chainImage = renderChainImage (device, patchIndex);

    {
        // The device's lock is held over both the lookup and the copy, and the record keeps a copy
        // of its own.
        const juce::ScopedLock sl (device->getLock());
        const auto& data = device->getCellData (patchIndex);
        rawData = data != nullptr ? data->copy() : nullptr;
    }

    slotName = device->getCellLabel (patchIndex).trim();
    cellName = patchName;
    // A blank name, or "empty" in any case, says nothing about the patch, so the title is built
    // from the device: for a device named "ABC" it is "The ABC patch".
    defaultTitle =
        cellName.isEmpty() || cellName.equalsIgnoreCase ("empty") ? "The " + device->getName() + " patch" : cellName;
    description = device->getPresetDescription (patchIndex).trim();
    return {};
}
