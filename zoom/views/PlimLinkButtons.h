#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the program's link buttons: the theme's base font, text at the bottom left, a
    width that fits the text and a height of 1.7 base font heights. Addresses are opened through
    the desktop launcher, never through a shell. */
class PlimLinkButton : public juce::HyperlinkButton
{
public:
    /** A link with the text; an empty address makes a button that only acts when clicked. */
    PlimLinkButton (const juce::String& text, const juce::URL& address);

    /** Fits the width to the text and sets the height, in the theme's font. */
    void applyLook();

    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLinkButton)
};

/** "Check for updates": posts the manual update check. */
class PlimCheckForUpdatesButton : public PlimLinkButton
{
public:
    PlimCheckForUpdatesButton();
    void clicked() override;
};

/** The community forum link: posts the command that opens the forum. */
class PlimShowForumButton : public PlimLinkButton
{
public:
    PlimShowForumButton();
    void clicked() override;
};

/** A new mail message to the feedback mailbox; its address is never shown as a tooltip. */
class PlimFeedbackButton : public PlimLinkButton
{
public:
    PlimFeedbackButton();
};

/** The quick-start manual page on the maker's site; its address is the tooltip. */
class PlimShowQuickStartButton : public PlimLinkButton
{
public:
    PlimShowQuickStartButton();
};
