#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** The program's small modal panel: a rounded bubble in its own temporary desktop window, with a
    title row, a content component, a "Dismiss" button in the title row and an arrow that points
    at a target area of the screen. With an empty target area it sits centred over the main
    window without an arrow.

    Show one with launchModal: the panel then lives inside a Callback that owns it and its
    content, and both are deleted once its modal state has ended. Posting the panel the command
    message dismissCommand (dismiss, the "Dismiss" button, cmn::dismissEnclosingDialog) ends the
    modal state.

    During its first 500 ms, and while another call-out is open above it, a click outside the
    panel or Escape only brings the modal windows to the front; afterwards a click inside the
    target area closes it through the posted dismiss command (the click itself is blocked by the
    modal state), and a click anywhere else closes it at once. The user can drag the panel by its
    frame; it stays wholly on its display and its arrow keeps pointing at the target. */
class CallOutDialog : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    static constexpr int dismissCommand = 1048817739;
    static constexpr float arrowSize = 16.0f;

    class Callback;

    /** Builds the panel on the desktop for the content (which it neither owns nor deletes) and
        places it against the target area (screen coordinates). Use launchModal instead. */
    CallOutDialog (const juce::String& title, juce::Component& content, juce::Rectangle<int> targetArea);
    ~CallOutDialog() override;

    /** Shows the content in a new modal call-out and returns at once; the call-out owns the
        content from now on. A null content shows nothing. */
    static void launchModal (const juce::String& title, std::unique_ptr<juce::Component> content,
                             juce::Rectangle<int> targetArea);

    /** Shows a plain (multi-line) text in a call-out pointing at the target component, or
        centred over the main window without a target. */
    static void showHelpCallout (const juce::String& title, const juce::String& helpText, juce::Component* target);

    /** Posts the dismiss command: the panel closes once the message arrives. */
    void dismiss();

    /** The width of the frame around the content: 20. */
    static int getBorderSize() noexcept;

    /** The height of the title row: 1.2 times the bold font's height, or 0 without a title. */
    static int titleHeightFor (const juce::String& title);

    /** Where a panel of the given size goes: its top-left corner and the point its arrow aims at,
        both in screen coordinates. An empty target (width and height both 0) centres the panel
        in the available area narrowed to the main window's bounds (when that leaves an area);
        otherwise the panel goes below, right of, left of or above the target, whichever brings its
        centre nearest to the target while keeping it inside the available area. */
    struct Placement
    {
        juce::Point<int> topLeft;
        juce::Point<float> targetPoint;
        bool hasTarget = false;
    };
    static Placement computePlacement (int width, int height, juce::Rectangle<int> targetArea,
                                       juce::Rectangle<int> availableArea, juce::Rectangle<int> mainWindowArea);

    /** Stores both areas and places the panel for its content's current size. */
    void updatePosition (juce::Rectangle<int> newTargetArea, juce::Rectangle<int> newAvailableArea);

    juce::Component& getContent() const noexcept { return content; }
    juce::Button& getDismissButton() const noexcept { return *dismissButton; }
    int getTitleHeight() const noexcept { return titleHeight; }
    juce::Point<float> getTargetPoint() const noexcept { return targetPoint; }
    juce::Rectangle<int> getTargetArea() const noexcept { return targetArea; }
    juce::Rectangle<int> getAvailableArea() const noexcept { return availableArea; }
    const juce::Path& getOutline() const noexcept { return outline; }
    /** The drop shadow as last rendered; invalid until painted, and again after every change of
        the outline. */
    const juce::Image& getCachedShadow() const noexcept { return background; }
    /** True while a click outside or Escape must not close the panel. */
    bool isOpeningGuardSet() const noexcept { return openingGuard; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component*) override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;

private:
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void refreshPath();

    juce::Component& content;
    juce::Path outline;
    juce::Point<float> targetPoint;
    juce::Rectangle<int> availableArea, targetArea;
    juce::Image background;
    int titleHeight = 0;
    std::unique_ptr<juce::Button> dismissButton;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    bool openingGuard = false;
    juce::Component::SafePointer<CallOutDialog> callOutBelow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutDialog)
};

/** The modal callback of a launched call-out: it owns the content and the panel, deletes both
    when the modal state has ended (the panel first), and every 200 ms posts the dismiss command
    to the panel while the main window is minimised. */
class CallOutDialog::Callback : public juce::ModalComponentManager::Callback, private juce::Timer
{
public:
    Callback (const juce::String& title, std::unique_ptr<juce::Component> content, juce::Rectangle<int> targetArea);
    ~Callback() override;

    void modalStateFinished (int result) override;
    CallOutDialog& getDialog() noexcept { return dialog; }

private:
    friend class CallOutDialog;
    void timerCallback() override;

    std::unique_ptr<juce::Component> content;
    CallOutDialog dialog;

    JUCE_DECLARE_NON_COPYABLE (Callback)
};
} // namespace cmn
