#pragma once

#include "zoom/online/PlimBaseForumForm.h"
#include "zoom/online/PlimForumLink.h"
#include "zoom/online/PlimUploadPatchData.h"

#include "cmn/ui/AppControls.h"

/** The share form: the title, what the patch is optimized for and the comments of the current patch
    shared on the forum. The form reads the patch when it is prepared and sends it on submit. */
class PlimUploadPatchForm : public PlimBaseForumForm
{
public:
    explicit PlimUploadPatchForm (PlimForumManager* manager);
    ~PlimUploadPatchForm() override;

    juce::String createForm() override;
    int layoutControls (int width);
    /** Checks the fields, asks about chains of more than 7 effects, then shares the patch. */
    void submit();

    void resized() override { layoutControls (getWidth()); }
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

    static const juce::String& getTitleHint();
    static const juce::String& getCommentHint();

    PlimUploadPatchData& getShareData() noexcept { return shareData; }
    juce::String getHeadingText() const;

    cmn::AppLabel titleLabel{ {}, "Share with name:" };
    cmn::AppTextEditor titleEditor;
    cmn::AppLabel optimizedLabel{ {}, "Optimized for:" };
    cmn::AppComboBox optimizedCombo;
    cmn::AppLabel commentsLabel{ {}, "Patch comments:" };
    std::unique_ptr<PlimForumLink> bbCodeLink;
    cmn::AppTextEditor commentsEditor;
    cmn::AppTextButton cancelButton{ "Cancel", "Cancel" };
    cmn::AppTextButton shareButton{ "Share", "Share" };

private:
    void upload();

    PlimUploadPatchData shareData;
    juce::Rectangle<int> headingArea, avatarArea, userNameArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimUploadPatchForm)
};
