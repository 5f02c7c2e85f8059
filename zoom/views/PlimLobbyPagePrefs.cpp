/*
 * Connects a set of switches and a file name template field straight to the shared preferences,
 * with no apply step. Each switch reads and writes through its own pair of small functions, which
 * look the preferences up on every call and cope with there being none. The template field writes
 * on each text change and remembers the earlier value until it loses focus, so Escape can bring it
 * back. The layout is a single column cut off at the bottom margin.
 */
#include "zoom/views/PlimLobbyPagePrefs.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/views/PlimPreferences.h"

namespace
{
int rounded (double v) { return juce::roundToInt (v); }
int unitH() { return cmn::getDefaultTheme().fontHeightUnit; }
int unitW() { return cmn::getDefaultTheme().letterWidthUnit; }

PlimPreferences* prefs() { return PlimPreferences::get(); }
} // namespace

//==============================================================================
PlimBackupNameTemplate::PlimBackupNameTemplate()
    : caption ({}, title),
      helpButton (PlimResources::iconTemplateHelp, 0.15f, juce::DrawableButton::ImageOnButtonBackground, 0.75f)
{
    setOpaque (false);
    caption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (caption);

    editor.applyThemeFont();
    // False suppresses the change message, so filling in the field is not taken for typing.
    editor.setText (prefs() != nullptr ? prefs()->getBackupNameTemplate() : juce::String(), false);
    editor.addListener (this);
    addAndMakeVisible (editor);

    helpButton.setTooltip ("Template help");
    // Return and Escape in the editor hand the focus to this button, so it has to accept it.
    helpButton.setWantsKeyboardFocus (true);
    helpButton.addListener (this);
    addAndMakeVisible (helpButton);
}

PlimBackupNameTemplate::~PlimBackupNameTemplate()
{
    helpButton.removeListener (this);
    editor.removeListener (this);
}

void PlimBackupNameTemplate::resized()
{
    const int w = getWidth(), h = getHeight();
    const int captionWidth = w / 2;
    // The button is a square, cut to the space beside the caption. At 400 by 30 the caption gets
    // 200, the button 30 at x 370 and the editor 163, as a quarter of the height, 7, stays free
    // before the button.
    const int side = juce::jmin (w - captionWidth, h);
    caption.setBounds (0, 0, captionWidth, h);
    helpButton.setBounds (w - side, 0, side, h);
    const int space = juce::jmax (0, w - captionWidth - side);
    editor.setBounds (captionWidth, 0, space - juce::jmin (space, h / 4), h);
}

void PlimBackupNameTemplate::textEditorTextChanged (juce::TextEditor& e)
{
    auto* p = prefs();
    if (&e != &editor || p == nullptr)
        return;

    // Taken once per editing session and before the write below, which would otherwise replace the
    // value to return to. Typing "AB" and then "ABC" over a stored "A" keeps "A".
    if (remembered == nothingRemembered)
        remembered = p->getBackupNameTemplate();

    p->setBackupNameTemplate (editor.getText());
}

// Accepts the text, which is already stored: moving the focus away makes the editor forget the old
// value.
void PlimBackupNameTemplate::textEditorReturnKeyPressed (juce::TextEditor&) { helpButton.grabKeyboardFocus(); }

void PlimBackupNameTemplate::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (auto* p = prefs(); p != nullptr && remembered != nothingRemembered)
    {
        // The restore must come before the focus moves, since losing focus discards the remembered
        // value. The field is set silently, so the restore does not count as a new edit.
        p->setBackupNameTemplate (remembered);
        editor.setText (p->getBackupNameTemplate(), false);
    }

    helpButton.grabKeyboardFocus();
}

// Ends the session; the next change remembers the value stored by then.
void PlimBackupNameTemplate::textEditorFocusLost (juce::TextEditor&) { remembered = nothingRemembered; }

juce::String PlimBackupNameTemplate::getHelpText()
{
    // The placeholder takes the field's own title, so help and caption cannot differ.
    juce::StringArray lines{
        juce::String ("The '_FNT_' may consist of one or more formatting codes.").replace ("_FNT_", title),
        "The formatting codes are preceded by a percent sign (%).",
        "Characters that do not begin with % are copied unchanged to the file name.",
        " ",
        "- %dev is replaced by the device name.",
        "- %a   is replaced by the abbreviated weekday name.",
        "- %A   is replaced by the full weekday name.",
        "- %b   is replaced by the abbreviated month name.",
        "- %B   is replaced by the full month name.",
        "- %c   is replaced by the date and time representation.",
        "- %x   is replaced by the date representation.",
        "- %X   is replaced by the time representation.",
        "- %d   is replaced by the day of the month as a decimal number.",
        "- %H   is replaced by the hour (24-hour clock) as a decimal number.",
        "- %I   is replaced by the hour (12-hour clock) as a decimal number.",
        "- %m   is replaced by the month as a decimal number [01,12].",
        "- %M   is replaced by the minute as a decimal number.",
        "- %p   is replaced by the either AM or PM",
        "- %S   is replaced by the second as a decimal number.",
        "- %y   is replaced by the year without century as a decimal number [00,99].",
        "- %Y   is replaced by the year with century as a decimal number.",
    };
    return lines.joinIntoString ("\n");
}

void PlimBackupNameTemplate::buttonClicked (juce::Button* button)
{
    if (button == &helpButton)
        cmn::CallOutDialog::showHelpCallout (title, getHelpText(), &helpButton);
}

//==============================================================================
PlimLobbyPagePrefs::PlimLobbyPagePrefs (cmn::LobbyViewBase* lobby)
    : cmn::LobbyPageBase (pageId, lobby, "Preferences")
{
    setOpaque (true);

    // Adding the label to the page does not pass on ownership; the returned pointer has to be
    // stored in a member to keep the label on screen.
    auto makeCaption = [this] (const juce::String& text)
    {
        auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
        label->setFont (cmn::getDefaultTheme().boldFont);
        addAndMakeVisible (*label);
        return label;
    };

    generalCaption = makeCaption ("General:");
    // With no preferences the switch reads as off and a click stores nothing. The functions
    // capture nothing, so they do not depend on the page's lifetime.
    checkUpdates = makeRow (
        "Check for updates on every startup", [] { return prefs() != nullptr && prefs()->getCheckUpdatesOnStartup(); },
        [] (bool on)
        {
            if (prefs() != nullptr)
                prefs()->setCheckUpdatesOnStartup (on);
        });
    preventScreensaver = makeRow (
        "Prevent Screensaver while running", [] { return prefs() != nullptr && prefs()->getPreventScreensaver(); },
        [] (bool on)
        {
            if (prefs() != nullptr)
                prefs()->setPreventScreensaver (on);
        });
    // Unlike the other switches, this one reads as on when there are no preferences.
    warmIndicators = makeRow (
        "Warm indicators color", [] { return prefs() == nullptr || prefs()->getWarmIndicatorsColour(); },
        [] (bool on)
        {
            if (prefs() != nullptr)
                prefs()->setWarmIndicatorsColour (on);
        });
    autoSave = makeRow (
        "Auto save changes", [] { return prefs() != nullptr && prefs()->getAutoSaveChanges(); },
        [] (bool on)
        {
            if (prefs() != nullptr)
                prefs()->setAutoSaveChanges (on);
        });

    templateEditor = std::make_unique<PlimBackupNameTemplate>();
    addAndMakeVisible (*templateEditor);

    effectsCaption = makeCaption ("Effects:");
    flatControls = makeRow (
        "Flat controls", [] { return prefs() != nullptr && prefs()->getFlatEffectControls(); },
        [] (bool on)
        {
            if (prefs() != nullptr)
                prefs()->setFlatEffectControls (on);
        });
    changeOnRelease = makeRow (
        "Change param on release", [] { return prefs() != nullptr && prefs()->getChangeParamOnRelease(); },
        [] (bool on)
        {
            if (prefs() != nullptr)
                prefs()->setChangeParamOnRelease (on);
        });
}

PlimLobbyPagePrefs::~PlimLobbyPagePrefs() = default;

std::unique_ptr<cmn::LobbySwitchButton> PlimLobbyPagePrefs::makeRow (const juce::String& caption,
                                                                     std::function<bool()> getter,
                                                                     std::function<void (bool)> setter)
{
    auto row = std::make_unique<cmn::LobbySwitchButton> (caption, getter, std::move (setter), 0.5f);
    addAndMakeVisible (*row);
    return row;
}

cmn::LobbySwitchButton* PlimLobbyPagePrefs::findRow (const juce::String& caption) const
{
    // The comparison is exact, including case, and covers the six switches but not the template
    // field.
    for (auto* row : { checkUpdates.get(), preventScreensaver.get(), warmIndicators.get(), autoSave.get(),
                       flatControls.get(), changeOnRelease.get() })
        if (row != nullptr && row->getCaption().getText() == caption)
            return row;

    return nullptr;
}

void PlimLobbyPagePrefs::resized()
{
    const int h = unitH();
    const int r = rounded (1.7 * h), gap = rounded (0.4 * h), top = rounded (0.6 * h);
    // With units of 20 and 8, r is 34 and the caption takes the larger of 181 and 272, so a row is
    // 476 wide.
    const int captionWidth = juce::jmax (rounded (22.6 * unitW()), 8 * r);
    const int rowWidth = rounded (1.75 * captionWidth);
    const int bottom = juce::jmax (top, getHeight() - top);
    int y = top;

    // Each component takes its height, cut to what is left above the bottom margin.
    auto place = [&] (juce::Component& c, int width, int height)
    {
        // The cursor y never passes bottom, so the height left is never negative. In the same
        // example the full column ends at 394; on a page 300 high the bottom is 288, the effects
        // caption at 276 gets 12 pixels and the two switches below it get none.
        const int hh = juce::jlimit (0, height, bottom - y);
        c.setBounds (r, y, width, hh);
        y += hh;
    };
    // Gaps are cut at the bottom too, which keeps the limit above valid.
    auto skip = [&] (int amount) { y = juce::jmin (bottom, y + amount); };

    place (*generalCaption, captionWidth, r);
    skip (gap);
    place (*checkUpdates, rowWidth, r);
    place (*preventScreensaver, rowWidth, r);
    place (*autoSave, rowWidth, r);
    skip (gap + rounded (0.1 * h));
    place (*templateEditor, rowWidth, r);
    skip (gap);
    place (*warmIndicators, rowWidth, r);
    skip (r);
    place (*effectsCaption, captionWidth, r);
    skip (gap);
    place (*flatControls, rowWidth, r);
    skip (gap);
    place (*changeOnRelease, rowWidth, r);
}
