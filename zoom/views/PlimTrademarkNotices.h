#pragma once

#include <juce_core/juce_core.h>

/** The trademark notices the welcome view and the help page show at their foot. */
struct PlimTrademarkNotices
{
    /** "Trademark Legal Notice". */
    static const juce::String& getTitle();
    /** The pedal maker's trademark, in one line. */
    static const juce::String& getPedalNotice();
    /** The general notice, with one line break in it. */
    static const juce::String& getGeneralNotice();
};
