/*
 * Builds the window that offers a new version and passes the user's answer on. launch creates the
 * component and gives it to an asynchronous dialog window, so the answer arrives later through
 * buttonClicked. That closes the window through close and, for "OK", starts the download on the
 * checker. The checker is held by a weak reference because it may be deleted while the dialog is
 * open.
 */
#include "cmn/app/LatestVersionUserDialog.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    constexpr int pictureId = 16;

    // Used for both the window and the component, so that the two backgrounds match. Another look
    // and feel falls back to its alert window colour.
    juce::Colour dialogBackground (const juce::Component& c)
    {
        if (auto* theme = dynamic_cast<const BaseLookAndFeel*> (&c.getLookAndFeel()))
            return theme->windowBackgroundColour;

        return c.getLookAndFeel().findColour (juce::AlertWindow::backgroundColourId);
    }
} // namespace

LatestVersionUserDialog::LatestVersionUserDialog (LatestVersionChecker* c, const juce::String& applicationName,
                                                  const juce::String& releaseNotes)
    : checker (c),
      contentLabel ("Content Label"),
      changeLogLabel ("Change Log Label"),
      changeLog ("Change Log"),
      okButton ("OK Button", "OK"),
      cancelButton ("Cancel Button", "Cancel")
{
    // "123" is only a placeholder that the application's name replaces.
    contentLabel.setText (juce::String ("A new version of \"123\" is available - would you like to download it?")
                              .replace ("123", applicationName),
                          juce::dontSendNotification);
    contentLabel.setFont (juce::Font (15.0f));
    contentLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (contentLabel);

    changeLogLabel.setText ("Release Notes:", juce::dontSendNotification);
    changeLogLabel.setFont (juce::Font (15.0f));
    changeLogLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (changeLogLabel);

    changeLog.setMultiLine (true, true);
    changeLog.setReadOnly (true);
    changeLog.setScrollbarsShown (true);
    changeLog.setCaretVisible (false);
    changeLog.setPopupMenuEnabled (false);
    changeLog.setText (releaseNotes, false);
    addAndMakeVisible (changeLog);

    okButton.setButtonText ("OK");
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    cancelButton.setButtonText ("Cancel");
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    picture = BinResManager::getDrawable (pictureId, 1.0f);
    // Comes last because it triggers resized, which places the children set up above.
    setSize (518, 269);
}

LatestVersionUserDialog::~LatestVersionUserDialog() = default;

juce::DialogWindow* LatestVersionUserDialog::launch (LatestVersionChecker* checker, const juce::String& applicationName,
                                                     const juce::String& releaseNotes)
{
    auto* dialog = new LatestVersionUserDialog (checker, applicationName, releaseNotes);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::String ("A new version of \"123\" is available").replace ("123", applicationName);
    options.dialogBackgroundColour = dialogBackground (*dialog);
    options.content.setOwned (dialog);
    // Escape closes the window without passing through buttonClicked, so no download starts.
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    return options.launchAsync();
}

void LatestVersionUserDialog::paint (juce::Graphics& g)
{
    g.fillAll (dialogBackground (*this));

    // The picture is stretched to the 64 by 64 square whatever its proportions; without one the
    // area stays plain.
    if (picture != nullptr)
        picture->drawWithin (g, { 20.0f, 17.0f, 64.0f, 64.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void LatestVersionUserDialog::resized()
{
    contentLabel.setBounds (88, 40, 397, 51);
    changeLogLabel.setBounds (22, 92, 341, 24);
    changeLog.setBounds (24, 112, 476, 102);
    // The buttons are placed from the right and bottom edges: at 518 by 269, "OK" starts at x 340
    // and "Cancel" at 424, both at y 232.
    okButton.setBounds (getWidth() - 178, getHeight() - 37, 70, 28);
    cancelButton.setBounds (getWidth() - 94, getHeight() - 37, 70, 28);
}

// Does nothing when the component is not inside a dialog window.
void LatestVersionUserDialog::close (int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void LatestVersionUserDialog::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
    {
        // The dialog may be deleted once its window closes: take what is needed first.
        auto target = checker;
        close (1);

        // Null when the checker was deleted in the meantime; the dialog then just closes.
        if (auto* c = target.get())
            c->startDownload();
    }
    else if (button == &cancelButton)
    {
        close (0);
    }
}
} // namespace cmn
