#pragma once

#include "cmn/ui/AppControls.h"
#include "cmn/ui/SlidingPanelComponent.h"

#include <functional>
#include <memory>

namespace cmn
{
/** A small paged help panel shown in a call-out: pages of a picture with a hint that advance by
    themselves every 5 seconds until the user picks a page with a dot, a "Close" button and a
    toggle "Don't show this window again". At most one wizard is shown at a time. The product
    derives its guides from it, adding the pages and storing the toggle. */
class QuickStartWizard : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    /** onClose is posted to the message thread when the wizard is destroyed (may be empty). */
    explicit QuickStartWizard (std::function<void()> onClose);
    ~QuickStartWizard() override;

    /** Shows the wizard in a modal call-out titled "Quick Start: " + title and hands it to the
        call-out; a wizard already shown closes without its callback. The wizard is deleted
        instead when the parent is smaller than it or it has no pages. */
    static void showWizard (const juce::String& title, QuickStartWizard* wizard, juce::Component* parent);
    /** Closes the shown wizard, if any, without running its callback. */
    static void closeWizard();
    /** The wizard on screen, or none. */
    static QuickStartWizard* getShownWizard();

    /** Adds the pages; called when the wizard is shown without pages. */
    virtual void addPages() = 0;
    /** The toggle was clicked; the argument is its new state. */
    virtual void setDontShowAgain (bool dontShow) = 0;

    SlidingPanelComponent& getPages() noexcept { return pages; }
    juce::TextButton& getCloseButton() noexcept { return *closeButton; }
    juce::ToggleButton& getDontShowToggle() noexcept { return *dontShowToggle; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

private:
    static int layoutUnit();

    std::unique_ptr<AppTextButton> closeButton;
    std::unique_ptr<juce::ToggleButton> dontShowToggle;
    SlidingPanelComponent pages;
    std::function<void()> onClose;
};
} // namespace cmn
