/*
 * Runs the dialog that shares the current patch. createForm reads the patch into shareData before
 * it sets up any control, so a device that cannot be read ends the form with an error text. The
 * Share button, or Return in the title, leads to submit, which checks the fields, copies them into
 * shareData and asks first when the chain is long. upload then sends the record and closes the
 * form with 1, while Cancel closes it with 0. The manager or the form itself may go while a
 * question or an upload is pending, so both are checked again afterwards.
 */
#include "zoom/online/PlimUploadPatchForm.h"

#include "cmn/core/AppServices.h"
#include "cmn/app/MessageBoxes.h"
#include "zoom/device/PlimDevice.h"

PlimUploadPatchForm::PlimUploadPatchForm (PlimForumManager* m)
    : PlimBaseForumForm (m)
{
}

PlimUploadPatchForm::~PlimUploadPatchForm() = default;

// The hint is put into the editor as ordinary text, and submit compares the field with it to tell
// that nothing was entered. Both have to use this one string.
const juce::String& PlimUploadPatchForm::getTitleHint()
{
    static const juce::String hint ("For example: My SuperB patch");
    return hint;
}

const juce::String& PlimUploadPatchForm::getCommentHint()
{
    static const juce::String hint ("Please input comments here (instrument, pickups, bridge/neck, etc.)");
    return hint;
}

juce::String PlimUploadPatchForm::createForm()
{
    auto* client = manager.get();
    auto* devices = client != nullptr ? client->getDeviceManager() : nullptr;
    auto device = devices != nullptr ? devices->getDevice() : nullptr;

    // A missing manager, device manager or device arrives here as null, which readFromDevice
    // answers with its own error text.
    if (const auto error = shareData.readFromDevice (device.get()); error.isNotEmpty())
        return error;

    const int h = getFontHeightUnit();
    // Sizes follow the font: a height unit of 20 gives b = 36 and buttons of 108 by 36.
    const int b = juce::roundToInt (1.8 * h);

    for (auto* button : { &shareButton, &cancelButton })
    {
        button->setSize (3 * b, b);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    shareButton.setExplicitFocusOrder (2);
    cancelButton.setExplicitFocusOrder (3);

    for (auto* label : { &titleLabel, &optimizedLabel, &commentsLabel })
        addAndMakeVisible (*label);

    titleEditor.setText (getTitleHint(), false);
    titleEditor.addListener (this);
    titleEditor.setExplicitFocusOrder (4);
    addAndMakeVisible (titleEditor);

    // submit sends the item's id as text, so renumbering the items changes what is uploaded. JUCE
    // keeps id 0 for "nothing selected".
    optimizedCombo.addItem ("Phones/Speaker", 1);
    optimizedCombo.addItem ("Guitar Amp", 2);
    optimizedCombo.setSelectedId (1, juce::dontSendNotification);
    optimizedCombo.setExplicitFocusOrder (5);
    addAndMakeVisible (optimizedCombo);

    bbCodeLink =
        std::make_unique<PlimForumLink> ("Smiles and BB-codes are supported", PlimForumManager::getBbCodesHelpUrl());
    bbCodeLink->setFont (getBaseFont(), true, juce::Justification::centredRight);
    bbCodeLink->setTooltip ("How to use BB-Codes");
    bbCodeLink->setWantsKeyboardFocus (false);
    bbCodeLink->setExplicitFocusOrder (6);
    addAndMakeVisible (*bbCodeLink);

    commentsEditor.setMultiLine (true, true);
    commentsEditor.setReturnKeyStartsNewLine (true);
    commentsEditor.setReadOnly (false);
    commentsEditor.setScrollbarsShown (true);
    commentsEditor.setCaretVisible (true);
    commentsEditor.setPopupMenuEnabled (true);
    // A description stored with the patch counts as a real comment and can be shared unchanged;
    // the hint is refused by submit.
    commentsEditor.setText (shareData.description.isNotEmpty() ? shareData.description : getCommentHint(), false);
    commentsEditor.addListener (this);
    commentsEditor.setExplicitFocusOrder (7);
    addAndMakeVisible (commentsEditor);

    const int width = juce::roundToInt (48.0 * getLetterWidthUnit());
    // The layout runs first to find the height this width needs; the resize then places the
    // controls again through resized. The height must therefore not depend on the form's current
    // height.
    setSize (width, layoutControls (width));
    // Replaces the 4 given above, so the title comes first, followed by Share, Cancel, the combo
    // box and the comments.
    titleEditor.setExplicitFocusOrder (1);
    return {};
}

// Places the controls from top to bottom, with y as the running position, and returns the height
// the form needs. The buttons must already have their size, as the share button's height is part
// of the result.
int PlimUploadPatchForm::layoutControls (int width)
{
    const auto grid = makeGrid (width, 10.6);
    const int wd = grid.wd, r = grid.r, m = grid.m, x0 = grid.x0, cw = grid.cw, inner = grid.inner;

    headingArea = grid.heading;
    int y = grid.firstRowY;
    grid.placeRow (titleLabel, titleEditor, y);
    y += r + r / 2;
    grid.placeRow (optimizedLabel, optimizedCombo, y);
    y += r + r / 2;

    commentsLabel.setBounds (x0 + 10, y, inner, r);

    // The link is null until createForm has made it, and a layout may be asked for before that.
    if (bbCodeLink != nullptr)
    {
        const auto linkFont = getBaseFont().withHeight (getBaseFont().getHeight() * 1.25f);
        const int w = (int)std::ceil (linkFont.getStringWidthFloat (bbCodeLink->getButtonText()));
        const int lh = juce::roundToInt (linkFont.getHeight());
        // Right-aligned with the inner width, with its lower edge on that of the label's row; the
        // text width was rounded up so that the last letter fits.
        bbCodeLink->setBounds (x0 + 10 + inner - w, y + r - lh, w, lh);
    }

    y += r;
    const int side = juce::roundToInt (0.66 * wd);
    commentsEditor.setBounds (x0 + side, y, juce::jmax (cw - 2 * side, 0), 3 * r);
    y = commentsEditor.getBottom();

    auto* client = manager.get();

    if (client != nullptr && client->getAvatar().isValid())
    {
        const int q = headingArea.getHeight() / 4;
        const int d = juce::jmin (headingArea.getWidth(), headingArea.getHeight());
        // A square at the right end of the heading, inset by a quarter of its height. A heading of
        // 400 by 100 gives q = 25 and d = 100, so the picture is 50 by 50 and starts 75 pixels
        // from the right edge.
        avatarArea = { headingArea.getRight() - d + q, headingArea.getY() + q - m, juce::jmax (d - 2 * q, 0),
                       juce::jmax (headingArea.getHeight() - 2 * q, 0) };
        const int pad = juce::roundToInt (1.3 * wd);
        userNameArea = { avatarArea.getX() - pad, avatarArea.getBottom(), avatarArea.getWidth() + 2 * pad, r };
    }
    else
    {
        // Emptied so that areas from an earlier layout are not painted once the avatar is gone.
        avatarArea = {};
        userNameArea = {};
    }

    y += 2 * m;
    layoutButtonRow (shareButton, cancelButton, x0, cw, y);
    return y + shareButton.getHeight() + 2 * m;
}

juce::String PlimUploadPatchForm::getHeadingText() const
{
    // Uses the name read from the device, not the title being typed: slot "A1" with "Lead" gives
    // "Patch [ A1 ] Lead".
    return "Patch [ " + shareData.slotName + " ] " + shareData.defaultTitle;
}

void PlimUploadPatchForm::paint (juce::Graphics& g)
{
    const auto text = paintBackground (g);
    g.setColour (text);

    if (! headingArea.isEmpty())
    {
        g.setFont (getBaseFont().withHeight (getBaseFont().getHeight() * 1.75f));
        g.drawText (getHeadingText(), headingArea, juce::Justification::centred, false);
    }

    paintAvatar (g, avatarArea);

    if (! userNameArea.isEmpty())
        if (auto* client = manager.get())
        {
            // Set again because paintAvatar has drawn with the same graphics context in between.
            g.setColour (text);
            g.setFont (getBaseFont());
            g.drawFittedText (client->getUserName(), userNameArea, juce::Justification::centred, 2);
        }
}

void PlimUploadPatchForm::buttonClicked (juce::Button* button)
{
    if (manager == nullptr)
        return;

    if (button == &shareButton)
        submit();
    else if (button == &cancelButton)
        closeForm (0);
}

void PlimUploadPatchForm::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // In the comments Return starts a new line.
    if (manager != nullptr && &editor == &titleEditor)
        submit();
}

void PlimUploadPatchForm::submit()
{
    if (manager == nullptr)
    {
        closeForm (0);
        return;
    }

    const auto title = titleEditor.getText().trim();

    // The last test also refuses a hint that was only partly edited, such as "For example: My
    // lead".
    if (title.isEmpty() || title.equalsIgnoreCase (getTitleHint()) || title.containsIgnoreCase ("For example:"))
    {
        titleEditor.setText ({}, false);
        showFieldRequired (titleLabel.getText(), titleEditor);
        return;
    }

    const auto comments = commentsEditor.getText().trim();

    if (comments.isEmpty() || comments.equalsIgnoreCase (getCommentHint()))
    {
        commentsEditor.setText ({}, false);
        showFieldRequired (commentsLabel.getText(), commentsEditor);
        return;
    }

    // Reached only when both fields passed, so a refused attempt leaves the record as it was.
    shareData.title = title;
    shareData.comments = comments;
    shareData.optimized = juce::String (optimizedCombo.getSelectedId());

    // A count of 7 uploads at once; 8 or more asks first.
    if (shareData.effectCount <= 7)
    {
        upload();
        return;
    }

    cmn::MessageBoxRequest question;
    question.icon = juce::MessageBoxIconType::WarningIcon;
    question.title = "Upload patch";
    question.text = juce::String ("The patch \"_PATCH_NAME_\" contain more than 7 FX in the chain. G3n/G3Xn users "
                                  "cannot use it.\nWant to upload?")
                        .replace ("_PATCH_NAME_", shareData.cellName);
    question.buttons = { "OK", "Cancel" };
    juce::Component::SafePointer<PlimUploadPatchForm> safeThis (this);
    question.onResult = [safeThis] (int answer)
    {
        // The form pointer has to be tested before the manager is read through it. Any answer
        // other than 1 does nothing, and the form stays open with its fields as they are.
        if (answer == 1 && safeThis != nullptr && safeThis->manager != nullptr)
            safeThis->upload();
    };
    cmn::MessageBoxPresenter::get().present (question);
}

void PlimUploadPatchForm::upload()
{
    auto* client = manager.get();

    if (client == nullptr)
        return;

    // Taken before the call, because afterwards this object may no longer exist; no member may be
    // used until the pointer has been checked.
    juce::Component::SafePointer<PlimUploadPatchForm> safeThis (this);
    const auto result = client->uploadPatch (shareData);

    // The form may have been closed (the pedal went) while the upload ran.
    if (safeThis == nullptr)
        return;

    if (result.failed())
    {
        // After a failure the form stays open with its contents, so the user can try again.
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (result.getErrorMessage());
        return;
    }

    closeForm (1);
}
