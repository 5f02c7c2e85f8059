/*
 * Shows the sign-in form and hands the typed name and password to the forum client. createForm()
 * builds the controls, then layoutControls() places them and stores the heading, information and
 * picture areas that paint() draws into. The login button and the Return key both end in submit(),
 * which checks the fields, signs in and, on success, closes the form before the client is told
 * through a posted message. The manager can go away while the form lives, so the handlers test it
 * before use.
 */
#include "zoom/online/PlimLoginForm.h"

#include "cmn/core/AppServices.h"

PlimLoginForm::PlimLoginForm (PlimForumManager* m, int p)
    : PlimBaseForumForm (m),
      purpose (p)
{
}

PlimLoginForm::~PlimLoginForm() = default;

juce::String PlimLoginForm::createForm()
{
    auto* m = manager.get();
    const bool remember = m != nullptr && m->isRememberMe();
    const int h = getFontHeightUnit();
    const int b = juce::roundToInt (1.8 * h);

    for (auto* button : { &loginButton, &cancelButton })
    {
        button->setSize (3 * b, b);
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // Order 1 stays free here; further down it goes to the editor that still needs input,
    // replacing its 4 or 5.
    loginButton.setExplicitFocusOrder (2);
    cancelButton.setExplicitFocusOrder (3);

    addAndMakeVisible (userLabel);
    addAndMakeVisible (userEditor);

    if (remember && m != nullptr)
        userEditor.setText (m->getUserName(), true);

    userEditor.addListener (this);
    userEditor.setExplicitFocusOrder (4);

    // No password is ever kept, so the password editor always starts empty.
    addAndMakeVisible (passwordLabel);
    addAndMakeVisible (passwordEditor);
    passwordEditor.addListener (this);
    passwordEditor.setExplicitFocusOrder (5);

    // The height comes first because the fitted width depends on it; the width of 10 is replaced
    // by changeWidthToFitText().
    rememberToggle.setSize (10, juce::roundToInt (1.7 * h));
    rememberToggle.changeWidthToFitText();
    rememberToggle.setToggleState (remember, juce::dontSendNotification);
    rememberToggle.setExplicitFocusOrder (6);
    addAndMakeVisible (rememberToggle);

    registerLink = std::make_unique<PlimForumLink> ("Register account...", PlimForumManager::getRegisterUrl());
    registerLink->setTooltip ("Register account");
    registerLink->setExplicitFocusOrder (7);
    lostPasswordLink =
        std::make_unique<PlimForumLink> ("I forgot my password...", PlimForumManager::getLostPasswordUrl());
    lostPasswordLink->setTooltip ("I forgot my password");
    lostPasswordLink->setExplicitFocusOrder (8);

    for (auto* link : { registerLink.get(), lostPasswordLink.get() })
    {
        link->setFont (getBaseFont(), true, juce::Justification::centred);
        addAndMakeVisible (*link);
    }

    // With a remembered user name the password is what is still missing.
    if (remember && userEditor.getText().isNotEmpty())
        passwordEditor.setExplicitFocusOrder (1);
    else
        userEditor.setExplicitFocusOrder (1);

    // Both links must exist by now: layoutControls() skips null ones, and the height it returns
    // would then lack their rows.
    const int width = juce::roundToInt (42.6 * getLetterWidthUnit());
    setSize (width, layoutControls (width));
    return {};
}

int PlimLoginForm::layoutControls (int width)
{
    const auto grid = makeGrid (width, 6.6);
    const int h = grid.h, wd = grid.wd, r = grid.r, m = grid.m, x0 = grid.x0, cw = grid.cw, fw = grid.fieldWidth;

    headingArea = grid.heading;
    int y = grid.firstRowY;
    grid.placeRow (userLabel, userEditor, y);
    y += r + r / 2;
    grid.placeRow (passwordLabel, passwordEditor, y);

    auto* client = manager.get();

    if (client != nullptr && client->getAvatar().isValid())
    {
        // The picture is a square as tall as both rows together. With fw = 200, wd = 8 and s = 50
        // it starts 150 from the editors' left edge and they shrink to 142, leaving a gap of 8.
        const int s = passwordEditor.getBottom() - userEditor.getY();
        avatarArea = { userEditor.getX() + fw - s, userEditor.getY(), s, s };
        userEditor.setSize (juce::jmax (fw - wd - s, 0), r);
        passwordEditor.setSize (juce::jmax (fw - wd - s, 0), r);
    }
    else
        avatarArea = {};

    y = passwordEditor.getBottom() + r / 2;
    rememberToggle.setTopLeftPosition (x0 + juce::jmin (cw, juce::roundToInt (6.6 * wd)), y);
    rememberToggle.setSize (rememberToggle.getWidth(), r);
    y += r;

    infoArea = { x0 - 20, y, cw + 40, r };
    y += r + r / 2;

    const int linkHeight = juce::roundToInt (1.6 * h);

    for (auto* link : { registerLink.get(), lostPasswordLink.get() })
    {
        if (link == nullptr)
            continue;

        // Twice the text width: with cw = 300 and a text 100 wide, the link is 200 wide and starts
        // 50 in, centred in the column.
        const int w = 2 * (int)std::ceil (getBaseFont().getStringWidthFloat (link->getButtonText()));
        const int offset = juce::jmin (cw, (cw - w) / 2);
        link->setBounds (x0 + offset, y, juce::jmin (w, cw - offset), linkHeight);
        y += linkHeight;
    }

    y += 2 * m;
    layoutButtonRow (loginButton, cancelButton, x0, cw, y);
    return y + loginButton.getHeight() + 2 * m;
}

void PlimLoginForm::paint (juce::Graphics& g)
{
    const auto text = paintBackground (g);
    g.setColour (text);

    if (! headingArea.isEmpty())
    {
        g.setFont (getBaseFont().withHeight (getBaseFont().getHeight() * 2.0f));
        g.drawText ("Sign in to your Kestrum account", headingArea, juce::Justification::centred, false);
    }

    if (! infoArea.isEmpty())
    {
        g.setFont (getBaseFont().withHeight (getBaseFont().getHeight() * 1.4f));
        // At most two lines; the scale of 1.0 keeps the letters from being squeezed.
        g.drawFittedText ("If you do not have a Kestrum account, you need to create one to use Kestrum online "
                          "resources.",
                          infoArea, juce::Justification::centred, 2, 1.0f);
    }

    paintAvatar (g, avatarArea);
}

void PlimLoginForm::buttonClicked (juce::Button* button)
{
    if (manager == nullptr)
        return;

    if (button == &loginButton)
        submit();
    else if (button == &cancelButton)
        closeForm (0);
}

void PlimLoginForm::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (manager != nullptr)
        submit();
}

void PlimLoginForm::submit()
{
    auto* client = manager.get();

    // Signing in needs a connected device; without one the form closes with 0, the same result as
    // Cancel.
    if (client == nullptr || client->getDeviceManager() == nullptr || ! client->getDeviceManager()->isDeviceConnected())
    {
        closeForm (0);
        return;
    }

    // Trimmed first, so input of spaces only counts as missing below.
    const auto user = userEditor.getText().trim();
    const auto password = passwordEditor.getText().trim();

    if (user.isEmpty())
    {
        showFieldRequired (userLabel.getText(), userEditor);
        return;
    }

    if (password.isEmpty())
    {
        showFieldRequired (passwordLabel.getText(), passwordEditor);
        return;
    }

    // After the call this has to be tested ahead of manager: manager belongs to the form, and
    // reading it through a deleted form would touch freed memory.
    juce::Component::SafePointer<PlimLoginForm> safeThis (this);
    const auto result = client->userAuthentication (user, password, {});

    // The form or the client may have gone while the request ran.
    if (safeThis == nullptr || manager == nullptr)
        return;

    // The form stays open after a refusal, so the user can correct the fields and try again.
    if (result.failed())
    {
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (result.getErrorMessage());
        return;
    }

    // Copied while the form is certain to exist: nothing after closeForm() reads a member.
    const int why = purpose;
    const bool save = rememberToggle.getToggleState();
    juce::WeakReference<PlimForumManager> weak (manager.get());
    closeForm (1);

    // Runs from the message queue once this call has returned; a client deleted by then is
    // skipped.
    juce::MessageManager::callAsync (
        [weak, why, save]
        {
            if (auto* m = weak.get())
                m->handleLoginSuccess (why, save);
        });
}
