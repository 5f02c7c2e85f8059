#pragma once

#include "zoom/device/PlimModelRecord.h"
#include "zoom/zxn/ZxNDevice.h"

/** The model classes of the ZxN family. Each is one row of the model registry, which states the numbers
    by which the program tells the models apart: the identity sub-type, the model id (files and settings),
    the patch files it accepts, the model number, the model mask and patch generation written into
    patches, guitar or bass, the start values of the pedal's numbers and the firmware from which tuner,
    rhythm and tap tempo are offered. */

/** Zoom G5n. */
class ZoomG5n : public ZxNDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G5n;
    /** A closed G5n. */
    ZoomG5n (PlimDeviceManager* manager, const juce::String& name);
};

/** Zoom G3n. */
class ZoomG3n : public ZxNDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G3n;
    /** A closed G3n. */
    ZoomG3n (PlimDeviceManager* manager, const juce::String& name);
};

/** Zoom G3Xn. */
class ZoomG3Xn : public ZxNDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G3Xn;
    /** A closed G3Xn. */
    ZoomG3Xn (PlimDeviceManager* manager, const juce::String& name);
};

/** Zoom B3n. */
class ZoomB3n : public ZxNDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::B3n;
    /** A closed B3n. */
    ZoomB3n (PlimDeviceManager* manager, const juce::String& name);
};

/** The base of the four "Four" models: a five-position effects chain, patch generation 2, features from
    firmware "1.00", cells named by bank and position. */
class ZoomFourBase : public ZxNDevice
{
public:
    ZoomFourBase (PlimDeviceManager* manager, const juce::String& name, PlimModel model);
};

/** Zoom G1 Four. */
class ZoomG1Four : public ZoomFourBase
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G1Four;
    /** A closed G1 Four. */
    ZoomG1Four (PlimDeviceManager* manager, const juce::String& name);
};

/** Zoom G1X Four. */
class ZoomG1XFour : public ZoomFourBase
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G1XFour;
    /** A closed G1X Four. */
    ZoomG1XFour (PlimDeviceManager* manager, const juce::String& name);
};

/** Zoom B1 Four. */
class ZoomB1Four : public ZoomFourBase
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::B1Four;
    /** A closed B1 Four. */
    ZoomB1Four (PlimDeviceManager* manager, const juce::String& name);
};

/** Zoom B1X Four. */
class ZoomB1XFour : public ZoomFourBase
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::B1XFour;
    /** A closed B1X Four. */
    ZoomB1XFour (PlimDeviceManager* manager, const juce::String& name);
};

/** The model class for a ZxN identity sub-type, found through the model registry; none for an unknown
    sub-type. */
std::shared_ptr<ZxNDevice> createZxNModel (PlimDeviceManager* manager, int subType, const juce::String& name);
