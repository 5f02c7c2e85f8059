#pragma once

#include "cmn/ui/AppControls.h"
#include "cmn/ui/LobbyViewBase.h"
#include "zoom/views/PlimLinkButtons.h"

class PlimLobbyView;

/** The lobby page "Help": the product's picture, name and version, a short description, the
    links to the update check, the forum, feedback and the quick-start manual, the maker's other
    products, and the trademark notices at its foot. */
class PlimLobbyPageHelp : public cmn::LobbyPageBase, public juce::Button::Listener
{
public:
    static constexpr int helpPageId = 5;

    explicit PlimLobbyPageHelp (PlimLobbyView* lobby);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button*) override {}

    /** The description under the title, with the product's name in it. */
    static juce::String getDescription();
    /** How many lines the general notice takes at the notice area's width: two, or three once its
        text is wider than 1.8 times the area (its own line break is then dropped). */
    int getGeneralNoticeLineCount() const;

    juce::Rectangle<int> getPictureArea() const noexcept { return pictureArea; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<int> getDescriptionArea() const noexcept { return descriptionArea; }
    juce::Rectangle<int> getNoticeArea() const noexcept { return noticeArea; }
    cmn::AppLabel& getVersionLabel() noexcept { return versionLabel; }
    PlimCheckForUpdatesButton& getUpdatesLink() noexcept { return updatesLink; }
    PlimShowForumButton& getForumLink() noexcept { return forumLink; }
    PlimFeedbackButton& getFeedbackLink() noexcept { return feedbackLink; }
    PlimShowQuickStartButton& getQuickStartLink() noexcept { return quickStartLink; }
    PlimLinkButton& getProductLink (int index) noexcept { return index == 0 ? firstProductLink : secondProductLink; }

private:
    /** The notices' font: the theme font at 0.8 of its height. */
    static juce::Font getNoticeFont();

    juce::Rectangle<int> pictureArea, titleArea, descriptionArea, noticeArea;
    juce::Image picture;
    cmn::AppLabel versionLabel;
    PlimCheckForUpdatesButton updatesLink;
    PlimShowForumButton forumLink;
    PlimFeedbackButton feedbackLink;
    PlimShowQuickStartButton quickStartLink;
    PlimLinkButton firstProductLink, secondProductLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLobbyPageHelp)
};
