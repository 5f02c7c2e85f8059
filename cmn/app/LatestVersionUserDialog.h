#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn/app/LatestVersionChecker.h"
#include "cmn/ui/AppControls.h"

namespace cmn
{
/** The offer of a newer version: the product picture, a question, the release notes and "OK" /
    "Cancel". "OK" closes the dialog and starts the checker's download. */
class LatestVersionUserDialog : public juce::Component, private juce::Button::Listener
{
public:
    LatestVersionUserDialog (LatestVersionChecker* checker, const juce::String& applicationName,
                             const juce::String& releaseNotes);
    ~LatestVersionUserDialog() override;

    /** Opens the dialog window (titled "A new version of "name" is available") and returns at
        once; the window owns the dialog. */
    static juce::DialogWindow* launch (LatestVersionChecker* checker, const juce::String& applicationName,
                                       const juce::String& releaseNotes);

    juce::Label& getContentLabel() noexcept { return contentLabel; }
    juce::Label& getChangeLogLabel() noexcept { return changeLogLabel; }
    juce::TextEditor& getChangeLog() noexcept { return changeLog; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void close (int result);

    juce::WeakReference<LatestVersionChecker> checker;
    AppLabel contentLabel, changeLogLabel;
    AppTextEditor changeLog;
    AppTextButton okButton, cancelButton;
    std::unique_ptr<juce::Drawable> picture;
};
} // namespace cmn
