#pragma once

#include "zoom/views/PlimHrdwWelcomePanelBase.h"
#include "zoom/views/PlimLinkButtons.h"

/** The strip at the foot of the welcome view: two other products of the maker, each with its
    logo, name and a link to its page. */
class PlimHrdwPromotionPanel : public PlimHrdwWelcomePanelBase
{
public:
    PlimHrdwPromotionPanel();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One promoted product. */
    struct Product
    {
        juce::String name, description, address;
    };
    /** The two products, left first. */
    static const Product& getProduct (int index);

    PlimLinkButton& getLink (int index) noexcept { return index == 0 ? firstLink : secondLink; }

private:
    /** The inner band of a half (h / 6 left out at top and bottom) and its logo column. */
    juce::Rectangle<int> getHalf (int index) const;

    juce::Image firstLogo;
    PlimLinkButton firstLink;
    juce::Image secondLogo;
    PlimLinkButton secondLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwPromotionPanel)
};
