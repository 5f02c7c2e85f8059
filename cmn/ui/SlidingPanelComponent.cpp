/*
 * Holds the pages side by side on one wide strip and shows a page by moving the strip left by that
 * many panel widths. The current page index is the shared state: showPage sets it and animates the
 * strip, resized places the strip from it, and the dots read it to choose their look. A click on a
 * dot goes through showPage as well.
 */
#include "cmn/ui/SlidingPanelComponent.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    // Null when the component uses some other look and feel; the callers then fall back to values
    // of their own.
    const BaseLookAndFeel* themeOf (const juce::Component& c)
    {
        return dynamic_cast<const BaseLookAndFeel*> (&c.getLookAndFeel());
    }
} // namespace

SlidingPanelComponent::DotButton::DotButton (SlidingPanelComponent& o, int i)
    : juce::Button ({}),
      owner (o),
      index (i)
{
}

void SlidingPanelComponent::DotButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto* theme = themeOf (*this);
    g.setColour (theme != nullptr ? theme->accentColour : juce::Colour (0xFF0078D7));

    // A quarter of the width stays free on each side: a button of 16 by 16 draws a circle of 8.
    const int inset = getWidth() / 4;
    const juce::Rectangle<float> dot ((float)inset, (float)inset, (float)juce::jmax (0, getWidth() - 2 * inset),
                                      (float)juce::jmax (0, getHeight() - 2 * inset));

    if (owner.getCurrentPage() == index)
        g.fillEllipse (dot);
    else
        g.drawEllipse (dot, 1.0f);
}

void SlidingPanelComponent::DotButton::clicked()
{
    owner.pageChosenByUser = true;
    owner.showPage (index);
}

//==============================================================================
SlidingPanelComponent::SlidingPanelComponent()
    : dotSize (unit())
{
    addAndMakeVisible (strip);
}

SlidingPanelComponent::~SlidingPanelComponent()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.removeChangeListener (this);
    animator.cancelAnimation (&strip, false);

    // Pages are held by safe pointers, so one already deleted elsewhere reads as null here and is
    // not deleted twice.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if ((*it)->ownsPage)
            delete (*it)->page.getComponent();

    pages.clear();
}

int SlidingPanelComponent::unit() const
{
    if (auto* theme = themeOf (*this))
        return theme->fontHeightUnit;

    return juce::roundToInt (juce::Font().getHeight());
}

void SlidingPanelComponent::addPage (const juce::String& name, juce::Component* page)
{
    auto record = std::make_unique<PageRecord>();
    record->page = page;
    // The count before the record is appended is the new page's index.
    record->dot = std::make_unique<DotButton> (*this, (int)pages.size());
    record->name = name;
    record->ownsPage = true;
    addAndMakeVisible (*record->dot);

    if (page != nullptr)
        strip.addAndMakeVisible (page);

    pages.push_back (std::move (record));
    resized();
}

juce::Component* SlidingPanelComponent::getPage (int index) const
{
    return juce::isPositiveAndBelow (index, getNumPages()) ? pages[(size_t)index]->page.getComponent() : nullptr;
}

const juce::String& SlidingPanelComponent::getPageName (int index) const
{
    static const juce::String none;
    return juce::isPositiveAndBelow (index, getNumPages()) ? pages[(size_t)index]->name : none;
}

SlidingPanelComponent::DotButton* SlidingPanelComponent::getDot (int index) const
{
    return juce::isPositiveAndBelow (index, getNumPages()) ? pages[(size_t)index]->dot.get() : nullptr;
}

void SlidingPanelComponent::showPage (int index)
{
    if (index == currentPage)
        return;

    // Set before the slide, so the repaint below already fills the new page's dot.
    currentPage = index;
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // Stops a running slide without a jump to its end; the new one starts where the strip stands.
    if (animator.isAnimating (&strip))
        animator.cancelAnimation (&strip, false);

    animator.addChangeListener (this);
    animator.animateComponent (&strip, strip.getBounds().withX (-(index * getWidth())), 1.0f, 600, false, 0.0, 0.0);
    repaint();
}

void SlidingPanelComponent::paint (juce::Graphics& g)
{
    auto* theme = themeOf (*this);
    g.fillAll (theme != nullptr ? theme->panelColour : juce::Colour (0xFFE6E6E6));
}

void SlidingPanelComponent::resized()
{
    const int w = getWidth(), h = getHeight(), n = getNumPages();
    strip.setBounds (-(currentPage * w), strip.getY(), w * n, h);

    int pagesHeight = h;

    if (dotsShown)
    {
        const int u = unit();
        const int half = juce::roundToInt (u * 0.5);
        // For a panel 400 by 300 with a unit and dot size of 16 and three pages, the row is 32
        // high, the pages get 268, and the dots are 16 high at y 276, starting at x (400 - 48) / 2
        // = 176.
        const int rowHeight = juce::jmin (h, u + dotSize);
        pagesHeight = h - rowHeight;
        int x = (w - n * dotSize) / 2;
        int remaining = juce::jmax (0, w - 2 * x);
        const int dotHeight = juce::jmax (0, rowHeight - 2 * half);

        for (auto& record : pages)
        {
            const int dotWidth = juce::jmin (remaining, dotSize);
            record->dot->setBounds (x, pagesHeight + half, dotWidth, dotHeight);
            x += dotWidth;
            remaining -= dotWidth;
        }
    }

    for (int i = n; --i >= 0;)
        if (auto* page = pages[(size_t)i]->page.getComponent())
            page->setBounds (i * w, 0, w, pagesHeight);
}

void SlidingPanelComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // The desktop's animator is shared and reports other components' animations too, so the
    // listener stays until the strip itself has stopped.
    if (source == &animator && ! animator.isAnimating (&strip))
        animator.removeChangeListener (this);
}
} // namespace cmn
