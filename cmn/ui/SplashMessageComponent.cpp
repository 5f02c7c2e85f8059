/*
 * Sizes a message panel to its text, then polls on a timer for a reason to hide it. showMessage
 * stores the hide time and the number of desktop windows; timerCallback compares both with the
 * present and calls hideMessage, which stops the timer. A new showMessage replaces the stored
 * values and starts over.
 */
#include "cmn/ui/SplashMessageComponent.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    /** How far the panel is from showing on screen counts as hidden: its stored count then lies
        far above any real number of desktop windows, so no window can cover it. */
    constexpr int notShowingOffset = 0xFFFFF;
} // namespace

SplashMessageComponent::SplashMessageComponent()
{
    setInterceptsMouseClicks (false, false);
    shadow.setShadowProperties (juce::DropShadow (getDefaultTheme().shadowColour, shadowRadius, {}));
    setComponentEffect (&shadow);
}

SplashMessageComponent::~SplashMessageComponent()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
    // The effect is a member and is destroyed before the component base class, which must not keep
    // pointing at it.
    setComponentEffect (nullptr);
}

void SplashMessageComponent::showMessage (const juce::AttributedString& text, int displayTimeMs)
{
    message = text;
    auto& theme = getDefaultTheme();

    float maxHeight = theme.baseFont.getHeight();

    for (int i = 0; i < message.getNumAttributes(); ++i)
        maxHeight = juce::jmax (maxHeight, message.getAttribute (i).font.getHeight());

    // The margins grow with the tallest font: 20 and 14 at a height of 18. A text of 100 by 18
    // then gives a text area of 120 by 32 and, with the shadow, a component of 136 by 48.
    horizontalMargin = maxHeight * 20.0f / 18.0f;
    verticalMargin = maxHeight * 14.0f / 18.0f;

    layout.createLayout (message, 256.0f);
    textArea = { shadowRadius, shadowRadius, (int)(layout.getWidth() + horizontalMargin),
                 (int)(layout.getHeight() + verticalMargin) };

    const int w = textArea.getWidth() + 2 * shadowRadius;
    const int h = textArea.getHeight() + 2 * shadowRadius;

    if (auto* services = AppServices::get(); services != nullptr && services->getMainWindow() != nullptr)
    {
        // In the window's parent's coordinates: the screen for the top-level window.
        const auto window = services->getMainWindow()->getBounds();
        setBounds (window.getX() + (window.getWidth() - w) / 2, window.getY() + (window.getHeight() - h) / 2, w, h);
    }

    // An earlier fade may have left the alpha at 0.
    setAlpha (1.0f);
    setVisible (true);

    hideAtTime = displayTimeMs >= 1;
    hideTime = hideAtTime ? getNow() + (juce::uint32)displayTimeMs : 0;

    desktopCountAtShow = juce::Desktop::getInstance().getNumComponents();

    if (! isShowing())
        desktopCountAtShow += notShowingOffset;

    startTimer (checkIntervalMs);
    repaint();
}

void SplashMessageComponent::hideMessage (bool fade)
{
    stopTimer();

    if (fade)
        juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeOutTime);
    else
        setVisible (false);
}

// With a hide time that has wrapped to 0x10 and a counter still at 0xFFFFFFF8, the signed
// difference is -24, so the panel stays.
void SplashMessageComponent::timerCallback()
{
    if (juce::Desktop::getInstance().getNumComponents() > desktopCountAtShow)
    {
        hideMessage (false);
        return;
    }

    // The difference, read as signed, stays right when the counter wraps round between the
    // show and now.
    if (hideAtTime && (juce::int32) (getNow() - hideTime) >= 0)
        hideMessage (true);
}

void SplashMessageComponent::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    const auto area = textArea.toFloat();

    juce::Path panel;
    panel.addRoundedRectangle (area, area.getHeight() / 6.0f);
    g.setColour (theme.windowBackgroundColour);
    g.fillPath (panel);
    g.setColour (theme.outlineColour);
    g.strokePath (panel, juce::PathStrokeType (1.5f));

    // The clip is set first, in component coordinates; once the origin moves, the text is placed
    // from the text area's corner, half of each margin in.
    g.reduceClipRegion (textArea);
    g.setOrigin (textArea.getPosition());
    g.setColour (theme.textColour);
    layout.draw (g, { horizontalMargin / 2.0f, verticalMargin / 2.0f, (float)textArea.getWidth() - horizontalMargin,
                      (float)textArea.getHeight() - verticalMargin });
}
} // namespace cmn
