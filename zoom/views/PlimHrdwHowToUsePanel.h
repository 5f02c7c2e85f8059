#pragma once

#include "zoom/views/PlimHrdwWelcomePanelBase.h"

/** "How to start using": six numbered steps with pictures in a scrolling list under a title row. */
class PlimHrdwHowToUsePanel : public PlimHrdwWelcomePanelBase
{
public:
    PlimHrdwHowToUsePanel();
    ~PlimHrdwHowToUsePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The texts of the six steps, in order. */
    static juce::StringArray getStepTexts();

    /** Runs the step layout for a content width: draws the steps into g and answers the height
        they take. */
    int layoutSteps (juce::Graphics& g, int width) const;

    /** The steps drawn by the panel's layout. */
    class Content : public juce::Component
    {
    public:
        explicit Content (const PlimHrdwHowToUsePanel& owner);
        void paint (juce::Graphics&) override;

    private:
        const PlimHrdwHowToUsePanel& panel;
    };

    juce::Viewport& getViewport() noexcept { return viewport; }
    Content& getContent() noexcept { return content; }

private:
    juce::Viewport viewport;
    Content content{ *this };
    juce::Image pictures[6];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwHowToUsePanel)
};
