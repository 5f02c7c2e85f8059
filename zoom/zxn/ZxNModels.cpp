/*
 * Builds the device object for a pedal from its identity sub-type. createZxNModel finds the
 * registry row for the sub-type and picks a class by the row's model, and that class's constructor
 * hands its own model constant down to ZxNDevice, in the Four models by way of ZoomFourBase. A
 * further model needs a registry row, a class with its constant and a case in the switch.
 */
#include "zoom/zxn/ZxNModels.h"

ZoomG5n::ZoomG5n (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse, model)
{
}

ZoomG3n::ZoomG3n (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse, model)
{
}

ZoomG3Xn::ZoomG3Xn (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse, model)
{
}

ZoomB3n::ZoomB3n (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZxNDevice (managerToUse, nameToUse, model)
{
}

// Here model is the constructor's parameter, not a class constant as in the concrete classes: the
// derived class passes its own, which is static and so usable before the base is built.
ZoomFourBase::ZoomFourBase (PlimDeviceManager* managerToUse, const juce::String& nameToUse, PlimModel model)
    : ZxNDevice (managerToUse, nameToUse, model)
{
}

ZoomG1Four::ZoomG1Four (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZoomFourBase (managerToUse, nameToUse, model)
{
}

ZoomG1XFour::ZoomG1XFour (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZoomFourBase (managerToUse, nameToUse, model)
{
}

ZoomB1Four::ZoomB1Four (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZoomFourBase (managerToUse, nameToUse, model)
{
}

ZoomB1XFour::ZoomB1XFour (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : ZoomFourBase (managerToUse, nameToUse, model)
{
}

//==============================================================================
std::shared_ptr<ZxNDevice> createZxNModel (PlimDeviceManager* manager, int subType, const juce::String& name)
{
    const auto* row = PlimModelRecord::findByIdentity (PlimModelRecord::zxnFamilyId, subType);

    // The caller has to test the result before using it.
    if (row == nullptr)
        return nullptr;

    switch (row->getModel())
    {
    case PlimModel::G5n:
        return std::make_shared<ZoomG5n> (manager, name);
    case PlimModel::G3n:
        return std::make_shared<ZoomG3n> (manager, name);
    case PlimModel::G3Xn:
        return std::make_shared<ZoomG3Xn> (manager, name);
    case PlimModel::B3n:
        return std::make_shared<ZoomB3n> (manager, name);
    case PlimModel::G1Four:
        return std::make_shared<ZoomG1Four> (manager, name);
    case PlimModel::G1XFour:
        return std::make_shared<ZoomG1XFour> (manager, name);
    case PlimModel::B1Four:
        return std::make_shared<ZoomB1Four> (manager, name);
    case PlimModel::B1XFour:
        return std::make_shared<ZoomB1XFour> (manager, name);
    // A registry row whose model has no class here ends like an unknown sub-type, with null.
    default:
        return nullptr;
    }
}
