#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
class ClientWndBase;

/** The main window around the client window. It restores its bounds and full-screen state from
    "wnd.pos" when built, stores them there when destroyed, keeps itself on screen and turns its
    close button into the application's quit request. */
class FrameWndBase : public juce::DocumentWindow, private juce::FocusChangeListener
{
public:
    FrameWndBase (const juce::String& title, const std::shared_ptr<ClientWndBase>& client);
    ~FrameWndBase() override;

    /** Whether the program may quit now (asks the client window). */
    virtual bool canQuit();

    /** Adds the client window's commands; false without a client. */
    bool getClientCommands (juce::Array<juce::CommandID>& commands);

    ClientWndBase* getClient() const noexcept { return client.get(); }

    /** The rectangle a stored window state asks for, after moving it on screen; empty when the
        text is not a valid state. displays: user areas and whole areas of every display. */
    struct StoredState
    {
        bool fullScreen = false;
        juce::Rectangle<int> bounds;
    };
    struct DisplayArea
    {
        juce::Rectangle<int> userArea, totalArea;
    };
    static StoredState parseStoredState (const juce::String& text, const juce::Array<DisplayArea>& displays);

    /** Gives a window on the desktop the bounds and full-screen state of a window-state text, with the
        framework's rules (the native frame, the screen, the resize limits), so that the window's own area
        ends up where the text says: the measure that getWindowStateAsString stores. */
    static void restoreWindowState (juce::ResizableWindow& window, const juce::String& text);

    void paint (juce::Graphics& g) override;
    void activeWindowStatusChanged() override { juce::DocumentWindow::activeWindowStatusChanged(); }
    void closeButtonPressed() override;
    /** Tab (Shift+Tab) while the window itself holds the keyboard focus moves it to the window's first
        (last) control that takes it; from there Tab walks the controls. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** When the window itself is given the keyboard focus other than by a click (a text field's editor
        that went away with it, the window activated again), the control that had it last takes it back, so
        that Tab and the shortcuts, which the window's own keys never reach, keep working. */
    void focusGained (FocusChangeType cause) override;

private:
    static juce::Array<DisplayArea> currentDisplays();
    void globalFocusChanged (juce::Component* focused) override;

    // The focused control and its ancestors that take the focus, innermost first: a text field's editor
    // is deleted with the focus, and the field it belongs to is what takes it back.
    std::vector<juce::Component::SafePointer<juce::Component>> lastFocusedChain;
    bool restoringFocus = false;

    std::shared_ptr<ClientWndBase> client;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FrameWndBase)
};
} // namespace cmn
