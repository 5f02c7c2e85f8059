#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The supported pedal models, in the order of the model registry. */
enum class PlimModel
{
    B1on,
    B1Xon,
    G1onAK,
    G1on,
    G1Xon,
    G1XonK,
    Ms50g,
    Ms60b,
    Ms70cdr,
    B1Four,
    B1XFour,
    G1Four,
    G1XFour,
    B3n,
    G3n,
    G3Xn,
    G5n
};

/** Guitar or bass pedal. */
enum class Instrument
{
    guitar,
    bass
};

/** How a model names its cells. */
enum class CellLabels
{
    /** A0 to J9: a letter per ten cells and a digit. */
    letterAndDigit,
    /** 01 to 50. */
    twoDigits,
    /** 001 to 200. */
    threeDigits,
    /** Bank number from 1 and the position in the bank from 0: 10, 11, 12, 20 … */
    bankAndPosition
};

/** One row of the model registry: the program's fixed knowledge of a supported pedal, stated here
    once; the model classes, the family factories and the device manager read it. The rows are
    constants; nothing changes them while the program runs. */
class PlimModelRecord
{
public:
    /** Sub-type of the rows whose family tells its models apart by family id alone. */
    static constexpr int anySubType = -1;
    /** Family id of the ZxN family, whose models are told apart by sub-type. */
    static constexpr int zxnFamilyId = 0x6E;
    /** The ZxN family's native single-patch extension. */
    static const char* const zxnNativePatchExtension;

    /** Shown to the user and used as device name, such as "Zoom G3n". */
    const juce::String displayName;
    /** Short model name used as file extension, file code and settings key, such as "zg3n". */
    const juce::String modelId;
    /** Firmware texts that the port check accepts, compared ignoring letter case; the last one is
        the one named in the mismatch message. */
    const juce::StringArray firmwareVersions;
    /** Family id of the identity reply (byte 6). */
    const int familyId;
    /** Sub-type of the identity reply (byte 8), or anySubType. */
    const int subType;
    /** The number a model class returns from PlimDevice::getModelNumber. */
    const int modelNumber;
    /** Icon index of the file-type registration, or -1 for a row that registers no file types. */
    const int iconIndex;
    /** The model ids whose patch files the model accepts. */
    const juce::StringArray compatibleModels;
    /** Guitar or bass. */
    const Instrument instrument;
    /** Cells, cells per bank, effect slots and chain length: fixed for the classic families, the
        start values of a ZxN pedal until it reports its own. */
    const int numCells;
    const int cellsPerBank;
    const int effectSlots;
    const int chainLength;
    /** How cells are named on screen. */
    const CellLabels cellLabels;
    /** The model bit written into ZxN patches (0 for the classic families). */
    const juce::int64 modelMask;
    /** The ZxN patch format generation (0 for the classic families). */
    const int patchGeneration;
    /** The ZxN firmware from which tuner, rhythm and tap tempo are offered (empty: none needed). */
    const juce::String featureFirmware;
    /** The embedded effect catalogue of the model and the bits of its column: the catalogue mask
        selects the model's column, the level the effects its firmware has; from levelFirmware on
        (compared as text) the later level applies. */
    const int catalogueResource;
    const juce::uint32 catalogueMask;
    const juce::uint32 catalogueLevel;
    const juce::String levelFirmware;
    const juce::uint32 laterCatalogueLevel;

    /** The model of this row. */
    PlimModel getModel() const;
    /** The catalogue level for a firmware text. */
    juce::uint32 getCatalogueLevel (const juce::String& firmware) const;
    /** The label of a cell in the model's naming; the decimal index for a cell out of range. */
    juce::String formatCellLabel (int cell, int perBank) const;

    /** True when the firmware text equals one of the known versions, ignoring letter case. */
    bool acceptsFirmware (const juce::String& firmware) const;
    /** The last known firmware version (the one the mismatch message names). */
    juce::String getLatestFirmware() const { return firmwareVersions[firmwareVersions.size() - 1]; }

    /** The row of a model. */
    static const PlimModelRecord& get (PlimModel model);
    /** All seventeen rows in registry order. */
    static const std::vector<PlimModelRecord>& getAll();
    /** The row for an identity reply: the family id selects it, and for the ZxN family the
        sub-type too; none for an unknown family or ZxN sub-type. */
    static const PlimModelRecord* findByIdentity (int familyId, int subType);
    /** The row with the given model id (exact match), or none. */
    static const PlimModelRecord* findByModelId (const juce::String& modelId);
    /** The fifteen rows that register file types, in registration order. */
    static std::vector<const PlimModelRecord*> getRegistrationOrder();
};
