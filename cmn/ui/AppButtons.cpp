/*
 * Provides buttons that are drawn through getDefaultTheme(), and a group that joins text buttons
 * into one bar. The icon buttons bake the theme's colours into their pictures, so a change of
 * opacity, style or look and feel leads back to setSvgImage(). A click handler may open a menu or
 * delete the button: the icon buttons therefore reset their state before listeners run, while the
 * menu button and the group post their later work to the message thread behind a SafePointer.
 */
#include "cmn/ui/AppButtons.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"

#include <algorithm>

namespace cmn
{
//==============================================================================
SvgDrawableButton::SvgDrawableButton (int svgResourceId, float margin, juce::DrawableButton::ButtonStyle style,
                                      float opacity)
    : juce::DrawableButton ({}, style),
      iconOpacity (opacity),
      marginRatio (margin)
{
    setSvgImage (svgResourceId);
}

void SvgDrawableButton::setSvgImage (int svgResourceId)
{
    svgId = svgResourceId;

    auto& theme = getDefaultTheme();
    const auto onColour = getStyle() == ImageOnButtonBackground ? juce::Colours::white : theme.accentColour;

    // setImages() makes copies of its own, so both pictures may be destroyed at the end of this
    // method.
    std::unique_ptr<juce::Drawable> off, on;

    if (const auto svg = BinResManager::getSvg (svgId))
    {
        off = BinResManager::createRecolouredDrawable (svg.get(), colours::alphaOf (theme.textColour, iconOpacity));
        on = BinResManager::createRecolouredDrawable (svg.get(), colours::alphaOf (onColour, iconOpacity));
    }

    // The same picture in every mouse state; the on picture while toggled on.
    setImages (off.get(), nullptr, nullptr, nullptr, on.get());
}

void SvgDrawableButton::setIconOpacity (float opacity)
{
    // Limited before the comparison, so asking for 1.5 at an opacity of 1.0 rebuilds nothing.
    opacity = juce::jlimit (0.0f, 1.0f, opacity);

    if (opacity != iconOpacity)
    {
        iconOpacity = opacity;
        setSvgImage (svgId);
    }
}

void SvgDrawableButton::setFramedBackgroundStyle()
{
    // Read before the style and the flag are overwritten below, which would hide the change. A new
    // style also needs new pictures, since the toggled colour depends on it.
    const bool changed = getStyle() != ImageOnButtonBackground || ! framed;

    setButtonStyle (ImageOnButtonBackground);
    framed = true;

    if (changed)
    {
        setSvgImage (svgId);
        repaint();
    }
}

void SvgDrawableButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    setSvgImage (svgId);
}

void SvgDrawableButton::clicked()
{
    // Listeners run after this: a menu or window they open finds the button drawn unpressed.
    setState (buttonNormal);
    repaint();
}

void SvgDrawableButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& theme = getDefaultTheme();

    if (getStyle() == ImageOnButtonBackground)
        theme.drawButtonFace (g, *this, framed, highlighted, down, juce::Colour());
    else
        theme.drawDrawableButton (g, *this, highlighted, down);
}

juce::Rectangle<float> SvgDrawableButton::getImageBounds() const
{
    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> r (0, 0, w, h);

    if (getStyle() == ImageStretched)
        return r.toFloat();

    // The margin is a share of the height on both axes, capped at 30% of each side. For 100 x 40
    // and a ratio of 0.22 the indent is 9, below the caps of 30 and 12, which leaves 82 x 22 at
    // (9, 9).
    const int indent = juce::roundToInt ((float)h * marginRatio);
    int indentX = juce::jmin (juce::roundToInt (0.3f * (float)w), indent);
    int indentY = juce::jmin (juce::roundToInt (0.3f * (float)h), indent);

    if (getStyle() == ImageOnButtonBackground)
    {
        // On a background the picture gets at most about half of each side: the same 100 x 40
        // button has indents of 25 and 10, leaving 50 x 20.
        indentX = juce::jmax (w / 4, indentX);
        indentY = juce::jmax (h / 4, indentY);
    }
    else if (getStyle() == ImageAboveTextLabel)
    {
        // Keeps a strip free at the bottom, a tenth of the height but no more than 16 pixels: 10
        // at a height of 100, 16 at 200.
        r.setHeight (juce::jmax (0, h - juce::jmin (16, juce::roundToInt (0.1f * (float)h))));
    }

    return juce::Rectangle<int> (r.getX() + indentX, r.getY() + indentY, juce::jmax (0, r.getWidth() - 2 * indentX),
                                 juce::jmax (0, r.getHeight() - 2 * indentY))
        .toFloat();
}

//==============================================================================
ContextMenuButton::ContextMenuButton()
    : SvgDrawableButton (21, 0.22f, ImageFitted, 0.75f)
{
    setWantsKeyboardFocus (false);
}

void ContextMenuButton::clicked()
{
    resetButtonHoverState (this);
    SvgDrawableButton::clicked();
}

//==============================================================================
void resetButtonHoverState (juce::Button* button)
{
    if (button == nullptr)
        return;

    // A made-up mouse exit with no buttons pressed makes the button drop its hover state as if the
    // pointer had left, even while it still rests there.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent exit (source, {}, {}, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, button,
                                 button, now, {}, now, 0, false);
    static_cast<juce::Component*> (button)->mouseExit (exit); // public through Component
}

//==============================================================================
PopupMenuButton::PopupMenuButton (const juce::String& buttonText)
    : juce::TextButton (buttonText, {})
{
}

void PopupMenuButton::enablementChanged()
{
    // The framework recomputes the state from the mouse (over the button or a child, pressed)
    // and repaints.
    juce::TextButton::enablementChanged();
}

void PopupMenuButton::clicked()
{
    // The owner's click handling may run a menu; the look is brought up to date after it.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<PopupMenuButton> (this)]
        {
            if (safe != nullptr)
                safe->enablementChanged();
        });
}

void PopupMenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& theme = getDefaultTheme();
    const int h = getHeight(), w = getWidth();
    const bool hasText = getButtonText().isNotEmpty();

    // With a caption the arrow sits in the last h pixels, without one it is centred: 100 x 24 puts
    // it at 76 with text, 40 x 24 at 8 without.
    const int chevronX = hasText ? w - h : (w - h) / 2;
    const int chevronW = hasText ? h - 3 : h;

    theme.drawButtonBackground (g, *this, juce::Colour (0x00000000), highlighted, down);

    if (hasText || h == w)
        drawButtonTextArea (g, { 0, 0, chevronX, h }, highlighted, down);

    if (isEnabled())
        theme.drawDropDownArrow (g, getToggleState() ? juce::Colours::white : theme.textColour, true, chevronX, 0,
                                 chevronW, h);
}

void PopupMenuButton::drawButtonTextArea (juce::Graphics& g, juce::Rectangle<int> area, bool, bool)
{
    if (getButtonText().isEmpty())
        return;

    getDefaultTheme().drawButtonCaption (g, *this, area.getWidth(), juce::Justification::centred);
}

//==============================================================================
SwitchButton::SwitchButton (const juce::String& name)
    : juce::ToggleButton (name)
{
    setClickingTogglesState (true);
}

void SwitchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getDefaultTheme().drawSwitch (g, *this, highlighted, down, captionOnLeft, warningColour);
}

// The framework calls this when setColour() changes a colour, but does not repaint by itself.
void SwitchButton::colourChanged() { repaint(); }

//==============================================================================
TextButtonsGroup::TextButtonsGroup() = default;

TextButtonsGroup::~TextButtonsGroup()
{
    for (auto& b : buttons)
        b->removeListener (this);
}

juce::TextButton& TextButtonsGroup::addButton (const juce::String& text, int id)
{
    buttons.push_back (std::make_unique<juce::TextButton> (text));
    auto& button = *buttons.back();
    // The key is the button's address, which stays valid as the vector grows because each button
    // is its own heap object; the returned reference relies on this too.
    ids[&button] = id;
    button.addListener (this);
    addAndMakeVisible (button);

    // The buttons join into one bar.
    const int n = (int)buttons.size();
    // All edges are set anew because the former last button now has a neighbour: of three, the
    // first joins on its right, the middle one on both sides and the last on its left.
    for (int i = 0; i < n; ++i)
        buttons[(size_t)i]->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                                               (i < n - 1 ? juce::Button::ConnectedOnRight : 0));

    resized();
    return button;
}

juce::TextButton* TextButtonsGroup::getButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int)buttons.size()) ? buttons[(size_t)index].get() : nullptr;
}

void TextButtonsGroup::addListener (Listener* l)
{
    if (l != nullptr && std::find (listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back (l);
}

void TextButtonsGroup::removeListener (Listener* l)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), l), listeners.end());
}

// The id is copied into the task, which then needs neither the button nor the map. A second click
// on the same button is reported again.
void TextButtonsGroup::buttonClicked (juce::Button* button)
{
    const auto it = ids.find (button);

    if (it == ids.end())
        return;

    // The group may be gone by the time the task runs (its owner closed on the click).
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<TextButtonsGroup> (this), id = it->second]
        {
            if (safe == nullptr)
                return;

            const auto toCall = safe->listeners; // a listener may remove itself
            // Runs from the last added listener to the first. A callback may delete the group or
            // remove another listener, so both are checked before each call: a removed listener
            // may no longer exist. One added meanwhile is not called this time.
            for (auto i = toCall.rbegin(); i != toCall.rend(); ++i)
            {
                if (safe == nullptr)
                    return;

                if (std::find (safe->listeners.begin(), safe->listeners.end(), *i) != safe->listeners.end())
                    (*i)->textButtonsGroupChanged (id);
            }
        });
}

void TextButtonsGroup::resized()
{
    if (buttons.empty())
        return;

    // Whole pixels only: a width of 100 and three buttons gives 33 each, at 0, 33 and 66, and the
    // last pixel column stays free.
    const int each = getWidth() / (int)buttons.size();
    int x = 0;

    for (auto& b : buttons)
    {
        const int w = juce::jmin (getWidth() - x, each);
        b->setBounds (x, 0, w, getHeight());
        x += w;
    }
}
} // namespace cmn
