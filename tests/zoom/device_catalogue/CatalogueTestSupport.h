/*
 * Gives the catalogue tests a parsed fixture, a device that keeps its cells in a map, and a
 * factory that reads a catalogue while it is being constructed. A test parses the XML, then hands
 * the factory a plain pointer to a device together with a model's mask and maximum; the device is
 * kept alive longer than the factory. Overrides that would reach hardware or build components do
 * nothing or return an empty result, so the tests exercise the base classes.
 */
#pragma once

#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace catalogue_test
{
/** The small fixture catalogue of these tests. */
inline juce::File fixtureFile() { return juce::File (KZ_CATALOGUE_FIXTURES).getChildFile ("catalogue.xml"); }

inline std::unique_ptr<juce::XmlElement> parseFixture() { return juce::parseXML (fixtureFile()); }

/** A device with cells in memory and settable identity; nothing talks MIDI. */
class TestDevice : public PlimDevice
{
public:
    explicit TestDevice (const juce::String& name = "Zoom Test")
        : PlimDevice (nullptr, 0x6E, name)
    {
    }

    void identify (int family, int code, const juce::String& firmware)
    {
        setFamilyId (family);
        setDeviceCode (code);
        setFirmwareVersion (firmware);
    }

    juce::String open (int, int, bool) override { return {}; }
    void setEditMode (bool) override {}
    bool isEditMode() const override { return false; }
    int getCurrentCell() const override { return 0; }
    // The map keeps the caller's own object and not a copy of its bytes, so a test can compare
    // pointers to see whether a record copied them. Setting a cell again replaces its entry.
    void setCellData (int cell, std::shared_ptr<PlimRawPresetData> data) override { cells[cell] = std::move (data); }

    const std::shared_ptr<PlimRawPresetData>& getCellData (int cell) const override
    {
        // The method returns a reference, so a cell that was never set needs a null pointer that
        // outlasts the call. The lookup uses find because operator[] would insert an entry, which
        // a const method cannot do.
        static const std::shared_ptr<PlimRawPresetData> none;
        const auto found = cells.find (cell);
        return found != cells.end() ? found->second : none;
    }

    void sendIdentityRequest (bool) override {}
    void selectCell (int, bool) override {}
    void requestCurrentCellIndex (bool) override {}
    void loadPresetToEditBuffer (bool, std::shared_ptr<PlimRawPresetData>) override {}

private:
    std::map<int, std::shared_ptr<PlimRawPresetData>> cells;
};

/** A family factory that builds its catalogue from a description and a model's mask and maximum. */
class TestFactory : public PlimEffectFactory
{
public:
    TestFactory (PlimDevice* owner, const juce::XmlElement& root, juce::uint32 mask, juce::uint32 maximum)
        : PlimEffectFactory (owner)
    {
        readCatalogue (root, mask, maximum);
    }

    PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>&) override { return nullptr; }
    std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int) override { return {}; }
    bool acceptsDevice (int) override { return true; }
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>&) override
    {
        return {};
    }
    std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock&) override { return {}; }
    juce::String validatePreset (std::shared_ptr<PlimPresetInfo>&, bool) override { return {}; }
};

/** The names of a group's effects in catalogue order. */
inline juce::StringArray namesOf (const PlimGroupInfo& group)
{
    juce::StringArray names;

    for (const auto& effect : group.effects.effects)
        names.add (effect->getName());

    return names;
}
} // namespace catalogue_test
