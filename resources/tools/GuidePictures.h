#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** The pictures of the quick-start guides (620 x 360): a drawn editor or online-browser screen with
    the step of each page marked on it. The top band is left empty, in the page colour, because
    the guide writes its hint there. */
struct GuidePictures
{
    /** Every guide picture with its file name (without extension). */
    static std::vector<std::pair<juce::String, juce::Image>> makeAll();
};
