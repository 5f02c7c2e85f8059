#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes a picture as a palette PNG (at most 256 colours, with transparency), which keeps flat drawings several
    times smaller than the framework's true-colour PNG. A picture with more colours than asked for is reduced to
    its most used ones, every other colour (mostly the soft edges) taking the nearest of those. */
class CompactPng
{
public:
    static juce::MemoryBlock encode (const juce::Image& image, size_t maxColours = 256);
};
