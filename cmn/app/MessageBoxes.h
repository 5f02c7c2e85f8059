#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
/** One message box as the application asks for it. */
struct MessageBoxRequest
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::String title;
    juce::String text;
    juce::StringArray buttons;
    /** Receives 1 for the first (OK) button and 0 for "Cancel" or Escape; may be empty. */
    std::function<void (int)> onResult;
    /** Shown even while a quit is under way, ahead of the boxes that wait: what the user must read before the
        program ends. */
    bool beforeQuit = false;
};

/** True while a box of any kind is modal: a message box, a question that waits for its answer or a progress
    window (all of them alert windows). */
bool isAnyMessageBoxUp();

/** Tells the user of an error as a quit goes on (the boxes that are only posted wait until after it, which never
    comes), and returns once the box has been closed: the program ends after it. A quit nobody attends (a log-out,
    a shut-down) cannot wait: the text goes to the log. Message thread. */
void showErrorBeforeQuit (const juce::String& text);

/** Shows message boxes. The application's boxes all go through the current presenter, so tests
    can replace it and capture what would be shown. Used on the message thread only. */
class MessageBoxPresenter
{
public:
    virtual ~MessageBoxPresenter() = default;
    virtual void present (const MessageBoxRequest& request) = 0;
    /** True while a box that must be read before a quit ends waits to be shown or is on screen. A presenter that
        shows nothing itself has none. */
    virtual bool hasBoxBeforeQuit() const { return false; }

    /** The presenter in use (unless replaced, the theme's alert windows, shown one at a time: a box asked
        for while another box is up follows it). */
    static MessageBoxPresenter& get();
    /** Replaces the presenter; null restores the alert windows. */
    static void set (std::shared_ptr<MessageBoxPresenter> presenter);
};
} // namespace cmn
