#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A plain text, one row per line, sized to fit: the content of a help call-out. */
class HelpCalloutComp : public juce::Component
{
public:
    /** Splits the text into lines (at line feeds, carriage returns and pairs of both) and sizes
        itself around them with a margin of 10 pixels. */
    explicit HelpCalloutComp (const juce::String& text);

    const juce::StringArray& getLines() const noexcept { return lines; }
    int getLineHeight() const noexcept { return lineHeight; }

    void paint (juce::Graphics&) override;

private:
    int margin = 10;
    int lineHeight = 0;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpCalloutComp)
};
} // namespace cmn
