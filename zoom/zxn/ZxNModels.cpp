#include "zoom/zxn/ZxNModels.h"

namespace
{
constexpr juce::int64 guitar = 1;
constexpr juce::int64 bass = (juce::int64)1 << 32;
} // namespace

ZoomG5n::ZoomG5n (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse)
{
    setStartValues (9, 200, 4);
    setDeviceCode (subType);
}

juce::String ZoomG5n::getModelId() const { return "zg5n"; }
juce::StringArray ZoomG5n::getCompatibleModels() const { return { "zptc", "zg5n", "zg3xn", "zg3n" }; }
int ZoomG5n::getModelNumber() const { return 11; }
juce::int64 ZoomG5n::getModelMask() const { return 1; }
int ZoomG5n::getPatchGeneration() const { return 1; }
juce::String ZoomG5n::getFeatureFirmware() const { return "3.00"; }
juce::int64 ZoomG5n::getInstrumentFlags() const { return guitar; }

ZoomG3n::ZoomG3n (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse)
{
    setDeviceCode (subType);
}

juce::String ZoomG3n::getModelId() const { return "zg3n"; }
juce::StringArray ZoomG3n::getCompatibleModels() const { return { "zptc", "zg5n", "zg3xn", "zg3n" }; }
int ZoomG3n::getModelNumber() const { return 9; }
juce::int64 ZoomG3n::getModelMask() const { return 2; }
int ZoomG3n::getPatchGeneration() const { return 1; }
juce::String ZoomG3n::getFeatureFirmware() const { return "2.00"; }
juce::int64 ZoomG3n::getInstrumentFlags() const { return guitar; }

ZoomG3Xn::ZoomG3Xn (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse)
{
    setDeviceCode (subType);
}

juce::String ZoomG3Xn::getModelId() const { return "zg3xn"; }
juce::StringArray ZoomG3Xn::getCompatibleModels() const { return { "zptc", "zg5n", "zg3xn", "zg3n" }; }
int ZoomG3Xn::getModelNumber() const { return 10; }
juce::int64 ZoomG3Xn::getModelMask() const { return 4; }
int ZoomG3Xn::getPatchGeneration() const { return 1; }
juce::String ZoomG3Xn::getFeatureFirmware() const { return "2.00"; }
juce::int64 ZoomG3Xn::getInstrumentFlags() const { return guitar; }

ZoomB3n::ZoomB3n (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse)
{
    setDeviceCode (subType);
}

juce::String ZoomB3n::getModelId() const { return "zb3n"; }
juce::StringArray ZoomB3n::getCompatibleModels() const { return { "zptc", "zb3n" }; }
int ZoomB3n::getModelNumber() const { return 8; }
juce::int64 ZoomB3n::getModelMask() const { return 8; }
int ZoomB3n::getPatchGeneration() const { return 1; }
juce::String ZoomB3n::getFeatureFirmware() const { return "2.00"; }
juce::int64 ZoomB3n::getInstrumentFlags() const { return bass; }

//==============================================================================
ZoomFourBase::ZoomFourBase (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse)
{
    setDeviceCode (baseSubType);
}

int ZoomFourBase::getChainLength() const { return 5; }
int ZoomFourBase::getModelNumber() const { return 9; }
juce::String ZoomFourBase::getCellLabel (int cell) const
{
    const auto perBank = juce::jmax (1, getPatchesPerBank());
    return juce::String (cell / perBank + 1) + juce::String (cell % perBank);
}
int ZoomFourBase::getPatchGeneration() const { return 2; }
juce::String ZoomFourBase::getFeatureFirmware() const { return "1.00"; }

juce::String ZoomG1Four::getModelId() const { return "zg1f"; }
juce::StringArray ZoomG1Four::getCompatibleModels() const { return { "zptc", "zg1f", "zg1xf" }; }
int ZoomG1Four::getModelNumber() const { return 14; }
juce::int64 ZoomG1Four::getModelMask() const { return 16; }
juce::int64 ZoomG1Four::getInstrumentFlags() const { return guitar; }

juce::String ZoomG1XFour::getModelId() const { return "zg1xf"; }
juce::StringArray ZoomG1XFour::getCompatibleModels() const { return { "zptc", "zg1xf", "zg1f" }; }
int ZoomG1XFour::getModelNumber() const { return 13; }
juce::int64 ZoomG1XFour::getModelMask() const { return 32; }
juce::int64 ZoomG1XFour::getInstrumentFlags() const { return guitar; }

juce::String ZoomB1Four::getModelId() const { return "zb1f"; }
juce::StringArray ZoomB1Four::getCompatibleModels() const { return { "zptc", "zb1f", "zb1xf" }; }
int ZoomB1Four::getModelNumber() const { return 16; }
juce::int64 ZoomB1Four::getModelMask() const { return 64; }
juce::int64 ZoomB1Four::getInstrumentFlags() const { return bass; }

juce::String ZoomB1XFour::getModelId() const { return "zb1xf"; }
juce::StringArray ZoomB1XFour::getCompatibleModels() const { return { "zptc", "zb1xf", "zb1f" }; }
int ZoomB1XFour::getModelNumber() const { return 15; }
juce::int64 ZoomB1XFour::getModelMask() const { return 128; }
juce::int64 ZoomB1XFour::getInstrumentFlags() const { return bass; }

//==============================================================================
std::shared_ptr<ZxNDevice> createZxNModel (PlimDeviceManager* manager, int subType, const juce::String& name)
{
    switch (subType)
    {
    case ZoomG5n::subType:
        return std::make_shared<ZoomG5n> (manager, name);
    case ZoomG3n::subType:
        return std::make_shared<ZoomG3n> (manager, name);
    case ZoomG3Xn::subType:
        return std::make_shared<ZoomG3Xn> (manager, name);
    case ZoomB3n::subType:
        return std::make_shared<ZoomB3n> (manager, name);
    case ZoomG1Four::subType:
        return std::make_shared<ZoomG1Four> (manager, name);
    case ZoomG1XFour::subType:
        return std::make_shared<ZoomG1XFour> (manager, name);
    case ZoomB1Four::subType:
        return std::make_shared<ZoomB1Four> (manager, name);
    case ZoomB1XFour::subType:
        return std::make_shared<ZoomB1XFour> (manager, name);
    default:
        return nullptr;
    }
}
