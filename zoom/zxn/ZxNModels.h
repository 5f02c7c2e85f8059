#pragma once

#include "zoom/zxn/ZxNDevice.h"

/** The model classes of the ZxN family. Each fixes the numbers by which the program tells the models apart:
    the identity sub-type, the model id (files and settings), the patch files it accepts, the model number,
    the model mask and patch generation written into patches, guitar or bass, the start values of the
    pedal's numbers and the firmware from which tuner, rhythm and tap tempo are offered. */

/** Zoom G5n: sub-type 0, 200 patches of 4 per bank, 9 effect slots; features from firmware "3.00". */
class ZoomG5n : public ZxNDevice
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 0;
    /** A closed G5n with its start values. */
    ZoomG5n (PlimDeviceManager* manager, const juce::String& name);
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    int getPatchGeneration() const override;
    juce::int64 getInstrumentFlags() const override;

protected:
    juce::String getFeatureFirmware() const override;
};

/** Zoom G3n: sub-type 2; features from firmware "2.00". */
class ZoomG3n : public ZxNDevice
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 2;
    /** A closed G3n with its start values. */
    ZoomG3n (PlimDeviceManager* manager, const juce::String& name);
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    int getPatchGeneration() const override;
    juce::int64 getInstrumentFlags() const override;

protected:
    juce::String getFeatureFirmware() const override;
};

/** Zoom G3Xn: sub-type 3; features from firmware "2.00". */
class ZoomG3Xn : public ZxNDevice
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 3;
    /** A closed G3Xn with its start values. */
    ZoomG3Xn (PlimDeviceManager* manager, const juce::String& name);
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    int getPatchGeneration() const override;
    juce::int64 getInstrumentFlags() const override;

protected:
    juce::String getFeatureFirmware() const override;
};

/** Zoom B3n: sub-type 4, a bass model; features from firmware "2.00". */
class ZoomB3n : public ZxNDevice
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 4;
    /** A closed B3n with its start values. */
    ZoomB3n (PlimDeviceManager* manager, const juce::String& name);
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    int getPatchGeneration() const override;
    juce::int64 getInstrumentFlags() const override;

protected:
    juce::String getFeatureFirmware() const override;
};

/** The base of the four "Four" models: a five-position effects chain, patch generation 2, features from
    firmware "1.00". */
class ZoomFourBase : public ZxNDevice
{
public:
    /** The sub-type every Four model starts with (the identity reply then reports its own). */
    static constexpr int baseSubType = 12;
    /** A closed Four model with the family's start values. */
    ZoomFourBase (PlimDeviceManager* manager, const juce::String& name);
    /** Five chain positions, whatever the effect slot count. */
    int getChainLength() const override;
    int getModelNumber() const override;
    int getPatchGeneration() const override;
    /** The bank number from 1 followed by the index in the bank from 0 ("10", "11", ...). */
    juce::String getCellLabel (int cell) const override;

protected:
    juce::String getFeatureFirmware() const override;
};

/** Zoom G1 Four: sub-type 12. */
class ZoomG1Four : public ZoomFourBase
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 12;
    /** A closed G1 Four. */
    using ZoomFourBase::ZoomFourBase;
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    juce::int64 getInstrumentFlags() const override;
};

/** Zoom G1X Four: sub-type 13. */
class ZoomG1XFour : public ZoomFourBase
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 13;
    /** A closed G1X Four. */
    using ZoomFourBase::ZoomFourBase;
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    juce::int64 getInstrumentFlags() const override;
};

/** Zoom B1 Four: sub-type 14, a bass model. */
class ZoomB1Four : public ZoomFourBase
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 14;
    /** A closed B1 Four. */
    using ZoomFourBase::ZoomFourBase;
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    juce::int64 getInstrumentFlags() const override;
};

/** Zoom B1X Four: sub-type 15, a bass model. */
class ZoomB1XFour : public ZoomFourBase
{
public:
    /** Identity sub-type. */
    static constexpr int subType = 15;
    /** A closed B1X Four. */
    using ZoomFourBase::ZoomFourBase;
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    juce::int64 getModelMask() const override;
    juce::int64 getInstrumentFlags() const override;
};

/** The model class for a ZxN identity sub-type; none for an unknown sub-type. */
std::shared_ptr<ZxNDevice> createZxNModel (PlimDeviceManager* manager, int subType, const juce::String& name);
