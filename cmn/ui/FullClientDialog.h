#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A modal dialog that covers the main window's client area, with a title and a "Dismiss"
    button. Posting it the command message dismissCommand ends its modal state. */
class FullClientDialog : public juce::Component
{
public:
    static constexpr int dismissCommand = 1049886283;

    FullClientDialog (juce::Component& owner, const juce::String& title, juce::Component* content, int option);
    ~FullClientDialog() override;

    juce::Component* getContent() const noexcept { return content; }
    const juce::String& getTitle() const noexcept { return title; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

private:
    juce::String title;
    juce::Component* content;
    int option;
    juce::TextButton dismissButton{ "Dismiss" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullClientDialog)
};
} // namespace cmn
