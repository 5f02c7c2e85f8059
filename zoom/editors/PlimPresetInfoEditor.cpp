/*
 * Shows and edits the name and description of a patch, beside a badge that holds either the label
 * of the patch's cell or a button that saves a preset. Building happens in two stages: the
 * constructor connects the menu button and the settings, and createContent sets up the other
 * controls. Text typed into either field reaches labelTextChanged, which reports it through
 * notifyChanged. A change of the settings makes the editor ask the device for the current cell
 * again, and setCellLabel then switches the badge between its two forms. The pixel sizes in
 * resized and getPreferredHeight come from the same row height and panel margin, so they have to
 * change together.
 */
#include "zoom/editors/PlimPresetInfoEditor.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimDevice.h"

#include <cmath>

namespace
{
// Rounds up, since a width cut to whole pixels could be a fraction too narrow for the text.
int textWidth (const juce::String& text)
{
    return (int)std::ceil (cmn::getDefaultTheme().baseFont.getStringWidthFloat (text));
}

// The fallback covers four cases: no services, no command manager, an unregistered command and a
// command with an empty short name.
juce::String commandShortName (int command, const juce::String& fallback)
{
    auto* services = cmn::AppServices::get();
    auto* commands = services != nullptr ? services->getCommandManager() : nullptr;
    if (auto* info = commands != nullptr ? commands->getCommandForID (command) : nullptr)
        if (info->shortName.isNotEmpty())
            return info->shortName;
    return fallback;
}
} // namespace

//==============================================================================
PlimPresetInfoEditor::EditableLabel::EditableLabel() { setInterceptsMouseClicks (true, true); }

// The limits are only stored here and reach a text editor when editorShown runs, so a change made
// during an edit applies from the next one. A length of 0 or less sets no restriction at all, not
// even on the characters.
void PlimPresetInfoEditor::EditableLabel::setInputLimits (int maximumLength, const juce::String& allowedCharacters)
{
    maxLength = maximumLength;
    allowedChars = allowedCharacters;
}

juce::MouseCursor PlimPresetInfoEditor::EditableLabel::getMouseCursor() { return juce::MouseCursor::IBeamCursor; }

// Key of a component property. A component that sets it to true makes a click on itself, or on
// anything inside it, throw away the text being typed.
const juce::Identifier PlimPresetInfoEditor::EditableLabel::discardsTypedText ("discardsTypedText");

void PlimPresetInfoEditor::EditableLabel::inputAttemptWhenModal()
{
    // The click that ends the edit is delivered afterwards: what it does must find the text taken or thrown away.
    for (auto* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(); c != nullptr;
         c = c->getParentComponent())
    {
        // The flag may sit on a parent of the clicked component, so the walk goes up to the
        // top-level window before the base class handles the click in its usual way.
        if (c->getProperties().getWithDefault (discardsTypedText, false))
        {
            hideEditor (true);
            return;
        }
    }

    cmn::AppLabel::inputAttemptWhenModal();
}

void PlimPresetInfoEditor::EditableLabel::editorShown (juce::TextEditor* editor)
{
    // The font is applied to the whole text because a text editor's own font setting only affects
    // text entered later.
    editor->applyFontToAllText (getFont());

    if (maxLength > 0)
        editor->setInputRestrictions (maxLength, allowedChars);

    if (multiLine)
        editor->setMultiLine (true, true);
}

void PlimPresetInfoEditor::EditableLabel::editorAboutToBeHidden (juce::TextEditor*) { repaint(); }

//==============================================================================
PlimPresetInfoEditor::PlimPresetInfoEditor (PlimDeviceManager* manager, PlimDevice* device)
    : PlimBaseEditor (manager, device),
      header ({}, {}),
      effectFactory (device != nullptr ? device->getEffectFactory() : nullptr),
      presetButton (PlimResources::iconSavePreset, 0.15f, juce::DrawableButton::ImageFitted, 1.0f),
      nameCaption ({}, "Name:"),
      descriptionCaption ({}, juce::String ("Description:") + "  ")
{
    addAndMakeVisible (menuButton);
    menuButton.addListener (this);

    if (auto* services = cmn::AppServices::get())
        settings = services->getSettings();

    // The settings are held as a plain pointer and used again in the destructor, so they must
    // outlive the editor.
    if (settings != nullptr)
        settings->addChangeListener (this);
}

PlimPresetInfoEditor::~PlimPresetInfoEditor()
{
    if (settings != nullptr)
        settings->removeChangeListener (this);

    // Only menuButton is connected in the constructor; the other three are connected in
    // createContent. Removing a listener that was not added does nothing, so an editor whose
    // content was not created can be destroyed too.
    menuButton.removeListener (this);
    presetButton.removeListener (this);
    nameField.removeListener (this);
    descriptionField.removeListener (this);
}

juce::String PlimPresetInfoEditor::getTitle() { return "Patch"; }

void PlimPresetInfoEditor::createContent()
{
    header.setOpaque (false);
    header.setText (getTitle() + ":", juce::dontSendNotification);
    addAndMakeVisible (header);

    presetButton.setTooltip (commandShortName (savePresetCommand, "Save a current effects set as a preset"));
    presetButton.addListener (this);
    // Added without being shown: the setCellLabel call at the end decides between this button and
    // the header.
    addChildComponent (presetButton);

    nameCaption.setOpaque (false);
    nameCaption.setEnabled (false);
    nameCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameCaption);

    descriptionCaption.setOpaque (false);
    descriptionCaption.setJustificationType (juce::Justification::topLeft);
    descriptionCaption.setEnabled (false);
    addAndMakeVisible (descriptionCaption);

    nameField.setOpaque (false);
    nameField.setFont (cmn::getDefaultTheme().boldFont);
    if (auto* device = getDevice())
        nameField.setInputLimits (device->getMaxPresetNameLength(), device->getPresetNameCharacters());
    nameField.setJustificationType (juce::Justification::centredLeft);

    descriptionField.setOpaque (false);
    descriptionField.setInputLimits (maxDescriptionLength, {});
    descriptionField.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 keeps long text from being squeezed horizontally to fit.
    descriptionField.setMinimumHorizontalScale (1.0f);
    descriptionField.setMultiLine (true);

    for (auto* field : { &nameField, &descriptionField })
    {
        // A single click opens the field, and losing the focus keeps the typed text instead of
        // discarding it.
        field->setEditable (true, false, false);
        addAndMakeVisible (field);
        field->addListener (this);
    }

    // Applies the label already held, which may have been set before the content existed; the
    // header was made visible above regardless of it.
    setCellLabel (cellLabel);
}

void PlimPresetInfoEditor::updateContent() {}

// An empty label means the patch has no cell to name. The header and the save button exclude each
// other, and paint draws the label itself where the button would be, hence the repaint.
void PlimPresetInfoEditor::setCellLabel (const juce::String& label)
{
    cellLabel = label;
    header.setVisible (label.isNotEmpty());
    presetButton.setVisible (label.isEmpty());
    repaint();
}

// With a sending notification type, a changed name comes back through labelTextChanged and counts
// as an edit; pass dontSendNotification when only showing a name.
void PlimPresetInfoEditor::setPatchName (const juce::String& name, juce::NotificationType notification)
{
    nameField.setText (name, notification);
}

juce::String PlimPresetInfoEditor::getPatchName() const { return nameField.getText().trim(); }

// With discard false, changed text is taken over and reported through labelTextChanged, just as if
// the user had ended the edit.
void PlimPresetInfoEditor::closeTypedEdit (bool discard)
{
    for (auto* field : { &nameField, &descriptionField })
        if (field->isBeingEdited())
            field->hideEditor (discard);
}

// Sent without notification, so showing a description is not reported as an edit. The tooltip
// gives the full text when the field is too small for it.
void PlimPresetInfoEditor::setDescription (const juce::String& text)
{
    descriptionField.setText (text, juce::dontSendNotification);
    descriptionField.setTooltip (text);
}

juce::String PlimPresetInfoEditor::getDescription() const { return descriptionField.getText().trim(); }

// One row for the name, 1.6 rows for the description and a margin above and below. With a row of
// 20 and a margin of 4 that is 20 + 32 + 8 = 60.
int PlimPresetInfoEditor::getPreferredHeight()
{
    const auto r = PlimLayout::rowHeight();
    return r + PlimLayout::rnd (1.6f * (float)r) + 2 * getPanelMargin();
}

//==============================================================================
void PlimPresetInfoEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showPatchMenu();
}

void PlimPresetInfoEditor::showPatchMenu()
{
    // The hook supplies the menu; without a device or a hook the request is ignored.
    if (auto* device = getDevice(); device != nullptr && patchMenuHook)
        patchMenuHook (device->hasExpressionPedal(), device->isEditBufferOnly());
}

void PlimPresetInfoEditor::paint (juce::Graphics& g)
{
    paintPanelBackground (g, *this, true);

    if (cellLabel.isEmpty())
        return;

    const auto& theme = cmn::getDefaultTheme();
    g.setColour (theme.textColour.withAlpha ((juce::uint8)0xCC));
    g.setFont (theme.boldFont.withHeight (0.75f * (float)badgeArea.getHeight()));
    // Insets the text by 2 pixels at the sides and 1 at the top and bottom, never below zero size
    // while the badge has no area yet.
    const juce::Rectangle<int> area (badgeArea.getX() + 2, badgeArea.getY() + 1,
                                     juce::jmax (0, badgeArea.getWidth() - 4),
                                     juce::jmax (0, badgeArea.getHeight() - 2));
    g.drawFittedText (cellLabel, area, juce::Justification::bottomLeft, 1);
}

// Lays out, from left to right, the badge, the captions and the fields, with the menu button at
// the end of the name row. For a width of 400, a row of 20 and a margin of 4, the badge is 68 by
// 52 at x = 8 and the captions start at 76. With captions 70 wide, the name field runs from 150 to
// 368 and the menu button from 372 to 392.
void PlimPresetInfoEditor::resized()
{
    const auto m = getPanelMargin();
    const auto r = PlimLayout::rowHeight();
    const auto s = PlimLayout::rnd (1.6f * (float)r);
    const auto iw = juce::jmax (0, getWidth() - 4 * m);
    const auto ih = juce::jmax (0, getHeight() - 2 * m);

    header.setBounds (2 * m, m, iw, juce::jmin (ih, r));

    badgeArea = { 2 * m, m, 3 * r + 2 * m, r + s };
    // An eighth of the badge width is left free on every side of the button: 68 / 8 = 8 gives a
    // button of 52 by 36.
    const auto t = badgeArea.getWidth() / 8;
    presetButton.setBounds (badgeArea.getX() + t, badgeArea.getY() + t, juce::jmax (0, badgeArea.getWidth() - 2 * t),
                            juce::jmax (0, badgeArea.getHeight() - 2 * t));

    // From here each width is capped by what the previous ones left, so none of the remainders
    // turns negative in a narrow editor. The name field gets its space last and is the first to
    // vanish.
    const auto b = juce::jmin (iw, 3 * r + 2 * m);
    const auto x1 = 2 * m + b;
    const auto w1 = iw - b;

    // Both captions share the width of the longer one, so that the two fields start at the same x.
    const auto cw =
        juce::jmin (w1, juce::jmax (textWidth (nameCaption.getText()), textWidth (descriptionCaption.getText())));
    const auto xr = x1 + cw;
    const auto wr = w1 - cw;

    const auto nh = juce::jmin (ih, r);
    nameCaption.setBounds (x1, m, cw, nh);
    const auto g = juce::jmin (wr, m);
    const auto mb = juce::jmax (0, juce::jmin (wr - g, nh));
    menuButton.setBounds (xr + wr - mb, m, mb, nh);
    const auto f = wr - g - mb;
    nameField.setBounds (xr + g, m, juce::jmax (0, f - juce::jmin (f, m)), nh);

    descriptionCaption.setBounds (x1, m + nh, cw, juce::jmax (0, juce::jmin (ih - nh, r)));
    descriptionField.setBounds (xr + g, m + nh, juce::jmax (0, wr - g), juce::jmax (0, s));
}

//==============================================================================
void PlimPresetInfoEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (settings == nullptr || source != settings)
        return;

    // The label is refreshed from a later message, by which time the editor may have been deleted;
    // the safe pointer is then null and nothing happens.
    juce::Component::SafePointer<PlimPresetInfoEditor> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->refreshCellLabel();
        });
}

void PlimPresetInfoEditor::refreshCellLabel()
{
    auto* device = getDevice();
    // While the device is restoring, the label shown so far stays.
    if (device == nullptr || device->isRestoring())
        return;

    const auto cell = device->getCurrentCell();
    // An extra cell gives an empty label, which brings up the save button instead of the badge
    // text.
    setCellLabel (device->isExtraCell (cell) ? juce::String() : device->getCellLabel (cell));
}

void PlimPresetInfoEditor::labelTextChanged (juce::Label* label)
{
    if (label == &nameField || label == &descriptionField)
        notifyChanged();
}

void PlimPresetInfoEditor::buttonClicked (juce::Button* button)
{
    if (button == &presetButton)
    {
        cmn::resetButtonHoverState (&presetButton);
        if (auto* services = cmn::AppServices::get())
            services->postCommand (savePresetCommand);
    }
    else if (button == &menuButton)
    {
        showPatchMenu();
    }
}
