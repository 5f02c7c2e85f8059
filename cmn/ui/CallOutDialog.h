#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A modal call-out panel with a title and one content component. Posting it the command message
    dismissCommand ends its modal state; it is then deleted. */
class CallOutDialog : public juce::Component
{
public:
    static constexpr int dismissCommand = 1048817739;

    CallOutDialog (const juce::String& title, std::unique_ptr<juce::Component> content);
    ~CallOutDialog() override;

    /** Shows the panel at the area (screen coordinates; empty: centred on the main window),
        takes ownership of the content, enters the modal state and returns at once. */
    static CallOutDialog* launchModal (const juce::String& title, std::unique_ptr<juce::Component> content,
                                       juce::Rectangle<int> targetArea);

    juce::Component* getContent() const noexcept { return content.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::String title;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutDialog)
};
} // namespace cmn
