#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace cmn
{
/** An icon button showing one of the embedded SVG pictures, recoloured from the current theme:
    the text colour while off, the accent colour while on (white on a button background). The
    pictures are rebuilt on every look-and-feel change, so a theme switch recolours every icon,
    hidden ones included. */
class SvgDrawableButton : public juce::DrawableButton
{
public:
    SvgDrawableButton (int svgResourceId, float marginRatio, juce::DrawableButton::ButtonStyle style,
                       float iconOpacity);

    /** Rebuilds both pictures from the resource and the current theme. An id without an SVG
        document leaves the button without a picture. */
    virtual void setSvgImage (int svgResourceId);

    /** Sets the icon's opacity, clamped to 0..1; rebuilds the pictures only when it changes. */
    void setIconOpacity (float opacity);
    /** Draws the icon on the theme's framed button face. */
    void setFramedBackgroundStyle();

    int getSvgResourceId() const noexcept { return svgId; }
    float getIconOpacity() const noexcept { return iconOpacity; }
    float getMarginRatio() const noexcept { return marginRatio; }
    bool isFramed() const noexcept { return framed; }

    void lookAndFeelChanged() override;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    juce::Rectangle<float> getImageBounds() const override;

private:
    int svgId = 0;
    float iconOpacity = 1.0f;
    float marginRatio = 0.0f;
    bool framed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgDrawableButton)
};

/** The menu icon button that opens a context menu; its owner opens the menu from the click. */
class ContextMenuButton : public SvgDrawableButton
{
public:
    ContextMenuButton();

    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContextMenuButton)
};

/** Makes the button drop its highlighted look, as if the mouse had left it; call it before a
    menu or modal window opens from the button. Does nothing for null. */
void resetButtonHoverState (juce::Button* button);

/** A text button with a drop-down chevron at its right end (centred when it has no text). */
class PopupMenuButton : public juce::TextButton
{
public:
    explicit PopupMenuButton (const juce::String& buttonText);

    void enablementChanged() override;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** Draws the caption centred in the area left of the chevron; nothing for an empty text. */
    virtual void drawButtonTextArea (juce::Graphics&, juce::Rectangle<int> area, bool highlighted, bool down);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuButton)
};

/** A toggle drawn as a slide switch by the theme, with its caption on the left. */
class SwitchButton : public juce::ToggleButton
{
public:
    explicit SwitchButton (const juce::String& name = {});

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void colourChanged() override;

protected:
    bool captionOnLeft = true;
    bool warningColour = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};

/** A row of text buttons sharing the group's width, reporting the id of the clicked one after
    the click has been handled. */
class TextButtonsGroup : public juce::Component, private juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void textButtonsGroupChanged (int id) = 0;
    };

    TextButtonsGroup();
    ~TextButtonsGroup() override;

    /** Adds a button at the right end of the row; its clicks report the id. */
    juce::TextButton& addButton (const juce::String& text, int id);
    int getNumButtons() const noexcept { return (int)buttons.size(); }
    juce::TextButton* getButton (int index) const;

    void addListener (Listener*);
    void removeListener (Listener*);

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::map<juce::Button*, int> ids;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonsGroup)
};
} // namespace cmn
