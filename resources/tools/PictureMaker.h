#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the program's PNG pictures (knob strip, switches, marks, avatar, application picture, banner, step
    pictures, pedal drawings and guide pages) into a folder, one file per picture. */
class PictureMaker
{
public:
    /** Writes every picture into the folder; returns an error text, empty on success. */
    static juce::String writeAll (const juce::File& folder);
};
