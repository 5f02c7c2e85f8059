#pragma once

#include "cmn/ui/AppControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The value box of a numeric knob: an outlined, centred, single-click editable text, edited with the
    toolkit's text editor. Unlike a plain toolkit label it takes mouse clicks; the wheel over it does nothing. */
class SPPlimParamNumControlLabel : public cmn::AppLabel
{
public:
    SPPlimParamNumControlLabel();

    /** Draws the text fitted into the area; the tempo label draws notes instead. */
    virtual void drawLabelText (juce::Graphics& g, juce::Rectangle<int> area, int maxLines);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
};

/** The knob of a numeric effect parameter with an editable value box: absolute and velocity drags,
    the wheel and typed text set its value within a range and step; listeners hear of each change at
    once, or of a drag only when the mouse is released. Paints a flat vector knob or a frame of the
    shared knob strip. */
class PlimParamNumControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** Notification kinds of setValue. */
    enum Notification
    {
        noNotification = 0,
        asyncNotification = 1,
        syncNotification = 2
    };

    /** Drag modes passed to snapValue. */
    enum DragMode
    {
        notDragging = 0,
        wheelMode = 1,
        absoluteDrag = 2,
        velocityDrag = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void paramNumControlValueChanged (PlimParamNumControl*) = 0;
        virtual void paramNumControlDragStarted (PlimParamNumControl*) {}
        virtual void paramNumControlDragEnded (PlimParamNumControl*) {}
    };

    PlimParamNumControl();
    ~PlimParamNumControl() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void resized() override;
    void colourChanged() override;

    //==============================================================================
    virtual void startedDragging();
    virtual void stoppedDragging();
    virtual void valueChanged();
    virtual double getValueFromText (const juce::String& text);
    virtual juce::String getTextFromValue (double value);
    virtual double proportionOfLengthToValue (double proportion);
    virtual double valueToProportionOfLength (double value);
    /** Lets a subclass move a value the user is setting; returns it unchanged here. */
    virtual double snapValue (double attempted, int dragMode);
    /** Makes the value box; a new SPPlimParamNumControlLabel here. */
    virtual juce::Label* createValueLabel();

    //==============================================================================
    /** Numbered as juce::Slider::SliderStyle; the editors use 7 (rotary, horizontal and vertical drag). */
    void setSliderStyle (int style);
    int getSliderStyle() const noexcept;
    /** Position numbered as juce::Slider::TextEntryBoxPosition (0 none, 1 left, 2 right, 3 above, 4 below). */
    void setTextBoxStyle (int position, bool readOnly, int width, int height);
    void setRange (double minimum, double maximum, double interval);
    void setValue (double value, int notification);
    double getValue() const;
    void setChangeNotificationOnlyOnRelease (bool onlyOnRelease);
    void addListener (Listener*);
    void removeListener (Listener*);
    void updateText();

    double getMinimum() const noexcept;
    double getMaximum() const noexcept;
    double getInterval() const noexcept;
    double getSkewFactor() const noexcept;
    bool isSymmetricSkew() const noexcept;
    int getTextBoxPosition() const noexcept;
    int getTextBoxWidth() const noexcept;
    int getTextBoxHeight() const noexcept;
    int getNumDecimalPlacesToDisplay() const noexcept;
    juce::String getTextValueSuffix() const;
    juce::Label* getValueLabel() const noexcept;
    juce::Rectangle<int> getSliderRect() const noexcept;

    /** The knob position painted for the current value, 0 to 1; 0 for an empty range. */
    double getPaintedPosition();
    /** The frame of the knob strip painted for the current value, -1 when the strip is not loaded. */
    int getStripFrame();

    /** Integer texts show the value plus one; typed integers are taken minus one. */
    bool oneBasedDisplay = false;
    /** Paints the flat vector knob instead of the strip frame. */
    bool flatLook = false;

private:
    class Pimpl;
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamNumControl)
};
