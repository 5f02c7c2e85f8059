#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PlimDevice;

/** Base of the small popups a device opens next to a toolbar button. Holds its device weakly, paints
    the window background, and closes the call-out or dialog hosting it, always through a posted
    message so that it is never deleted inside one of its own callbacks. */
class PlimBasePopup : public juce::Component
{
public:
    explicit PlimBasePopup (PlimDevice* device);
    ~PlimBasePopup() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Closes the window hosting c: the nearest enclosing call-out gets its dismiss command; without
        one the nearest enclosing dialog window leaves its modal state with 0; otherwise nothing. */
    static void dismissEnclosingWindow (juce::Component* c);

protected:
    /** Posts a close request that dismisses the hosting window if the popup still exists then. */
    void closePopupAsync();

    juce::Array<juce::KeyPress> closingKeys;
    juce::WeakReference<PlimDevice> device;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimBasePopup)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimBasePopup)
};
