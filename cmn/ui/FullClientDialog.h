#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A modal dialog that lives inside a window instead of in a window of its own: a child that
    covers its owner (the main window's client) completely, dims it, and shows a titled panel with
    the content and a "Dismiss" button. The user can drag the panel inside the covered area; it
    never goes above or left of 20 pixels, and a change of the dialog's size centres it again.

    Show one with launchModal: the dialog then lives inside a Callback that owns it, and it is
    deleted with its content once its modal state has ended. Posting it the command message
    dismissCommand (dismiss, the "Dismiss" button, cmn::dismissEnclosingDialog) ends the modal
    state. */
class FullClientDialog : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr int dismissCommand = 1049886283;

    struct Options
    {
        /** Above 0 the covered area is dimmed (by a quarter, whatever the amount). */
        float dimAmount = 0.25f;
        /** The "Dismiss" button is shown. */
        bool showDismissButton = true;
        /** With the button shown: a click outside the panel or Escape closes the dialog, and the
            main frame window keeps its mouse events. Otherwise only the dismiss command closes it. */
        bool closeFromOutside = true;
    };

    class Callback;

    /** Adds the dialog to the owner, covering it, with the content (owned) centred in it. Use
        launchModal instead. */
    FullClientDialog (juce::Component& owner, const juce::String& title, std::unique_ptr<juce::Component> content,
                      Options options);
    ~FullClientDialog() override;

    /** Shows the content in a new modal dialog over the owner and returns a pointer that becomes
        null once the dialog is gone; a null content shows nothing and returns null. */
    static juce::Component::SafePointer<FullClientDialog> launchModal (juce::Component& owner,
                                                                       const juce::String& title,
                                                                       std::unique_ptr<juce::Component> content,
                                                                       float dimAmount);

    /** Posts the dismiss command: the dialog closes once the message arrives. */
    void dismiss();

    /** The panel's frame: the content with the title row above it and 20 pixels all round. */
    juce::Rectangle<int> getFrameArea();

    juce::Component& getContent() const noexcept { return *content; }
    juce::Button& getDismissButton() const noexcept { return *dismissButton; }
    const Options& getOptions() const noexcept { return options; }
    int getTitleHeight() const noexcept { return titleHeight; }
    const juce::Path& getOutline() const noexcept { return outline; }
    /** The drop shadow as last rendered; dropped whenever the frame's size changes. */
    const juce::Image& getCachedShadow() const noexcept { return shadow; }

    //==============================================================================
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;

private:
    void buttonClicked (juce::Button*) override;
    bool closesFromOutside() const noexcept { return options.showDismissButton && options.closeFromOutside; }
    void updateFrame();
    void refreshPath();
    void keepContentInside();

    std::unique_ptr<juce::Component> content;
    juce::Rectangle<int> frameArea, lastBounds;
    std::unique_ptr<juce::Button> dismissButton;
    Options options;
    int titleHeight = 0;
    juce::Path outline;
    juce::Image shadow;
    bool dragging = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullClientDialog)
};

/** The modal callback of a launched full-client dialog: it owns the dialog, which the modal
    manager deletes with it once the modal state has ended. */
class FullClientDialog::Callback : public juce::ModalComponentManager::Callback
{
public:
    Callback (juce::Component& owner, const juce::String& title, std::unique_ptr<juce::Component> content,
              Options options);

    void modalStateFinished (int) override {}
    FullClientDialog& getDialog() noexcept { return dialog; }

private:
    FullClientDialog dialog;

    JUCE_DECLARE_NON_COPYABLE (Callback)
};

/** Closes the dialog that encloses the component: a dialog window ends its modal state with the
    result, else the nearest call-out or full-client dialog is posted its dismiss command. */
void dismissEnclosingDialog (juce::Component* component, int result);
} // namespace cmn
