#pragma once

#include "zoom/device/PlimDescManager.h"

/** The description manager of the ZxN family. A ZxN patch carries its own comment, which the device reads
    and writes directly, so this manager keeps nothing: it reads and writes no file (not even when it goes),
    knows no built-in texts, answers an empty text and stops the periodic save at its first tick. */
class ZxNDescManager : public PlimDescManager
{
public:
    explicit ZxNDescManager (PlimDevice* device);

    /** Nothing: ZxN models have no built-in descriptions. */
    void importUidMap (const juce::String& xmlText) override;
    /** Nothing: the cell's comment came with its patch (and no key is computed for it). */
    void applyStoredDescription (int cell) override;
    /** True without reading a file. */
    bool load() override;
    /** True without writing a file. */
    bool save() override;
    /** Always empty: the description is the patch's comment. */
    juce::String getDescription (int cell) override;
    /** Nothing. */
    void setDescription (int cell, const juce::String& text) override;

protected:
    /** Stops the periodic save: there is never anything to write. */
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNDescManager)
};
