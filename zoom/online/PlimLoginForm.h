#pragma once

#include "zoom/online/PlimBaseForumForm.h"
#include "zoom/online/PlimForumLink.h"

#include "cmn/ui/AppControls.h"

/** The sign-in form: user name, password, "Remember me", and links to the forum's registration and
    password pages. A successful sign-in closes the form and hands the purpose back to the forum
    client. */
class PlimLoginForm : public PlimBaseForumForm
{
public:
    PlimLoginForm (PlimForumManager* manager, int purpose);
    ~PlimLoginForm() override;

    juce::String createForm() override;
    /** Places every control for the width and returns the height the form needs. */
    int layoutControls (int width);
    /** Signs in with the typed values; empty fields are named in a bubble and nothing is sent. */
    void submit();

    void resized() override { layoutControls (getWidth()); }
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    int getPurpose() const noexcept { return purpose; }
    juce::Rectangle<int> getAvatarArea() const noexcept { return avatarArea; }

    cmn::AppLabel userLabel{ {}, "Username:" };
    cmn::AppTextEditor userEditor;
    cmn::AppLabel passwordLabel{ {}, "Password:" };
    cmn::AppTextEditor passwordEditor{ {}, '*' };
    juce::ToggleButton rememberToggle{ "Remember me" };
    std::unique_ptr<PlimForumLink> registerLink, lostPasswordLink;
    cmn::AppTextButton cancelButton{ "Cancel", "Cancel" };
    cmn::AppTextButton loginButton{ "Login", "Login" };

private:
    int purpose;
    juce::Rectangle<int> headingArea, avatarArea, infoArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLoginForm)
};
