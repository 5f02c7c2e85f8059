#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** Draws one picture per effect of the shipped catalogues: a small piece of gear of the effect's kind (stompbox,
    amp head, cabinet, rack unit, treadle), in its category's colour, with a knob for each parameter of its first
    page and a small sign of what it does. No text: the program writes the name under the picture.

    Classic effects (1on and MS catalogues) are named by the effect's name plus ".png"; ZxN effects by their id in
    lower-case hexadecimal without leading zeros plus ".png". One slot is 128 x 96 pixels, a two-slot effect twice
    as wide. */
class EffectPictures
{
public:
    static constexpr int slotWidth = 128;
    static constexpr int height = 96;

    /** Pictures of the classic catalogues by entry name ("Comp.png"). */
    static std::map<juce::String, juce::Image> classic (const juce::File& catalogueFolder, juce::String& error);
    /** Pictures of the ZxN catalogue by entry name ("1000010.png"). */
    static std::map<juce::String, juce::Image> zxn (const juce::File& catalogueFolder, juce::String& error);

    /** Draws both sets into two subfolders of the output folder ("effects-classic", "effects-zxn") as compact
        PNG files, removing files of effects no catalogue holds any more; returns an error text, empty on
        success. */
    static juce::String writeAll (const juce::File& catalogueFolder, const juce::File& outputFolder);
};
