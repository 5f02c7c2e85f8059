/*
 * Converts a slider's linear gain to and from decibels for its text and snapping, and paints two
 * flat slider styles. The stored value stays a linear gain throughout; text, snapping and the
 * double-click target go through the same pair of conversions, so the decibel offset reaches them
 * alike. Value changes and drags come in through the juce::Slider hooks and are handed on to the
 * registered gain listeners. The wedge slider takes no part in this and only paints its position
 * within its range.
 */
#include "cmn/ui/GainSlider.h"

#include "cmn/ui/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
GainSlider::GainSlider (const juce::String& t, SliderStyle style)
    : juce::Slider (style, NoTextBox),
      text (t)
{
}

GainSlider::~GainSlider() = default;

// The list holds plain pointers and owns nothing, so a listener must be removed before it is
// deleted. Adding one twice still gives it one call per event.
void GainSlider::addGainListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }

void GainSlider::removeGainListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

double GainSlider::gainToDecibels (double gain) const
{
    // The logarithm has no finite value at 0, hence the separate branch. Without an offset, a gain
    // of 0.5 gives about -6.02.
    return gain > 0.0 ? 20.0 * std::log10 (gain) + decibelOffset : minimumDecibels;
}

// The offset comes off before the division by 20: with an offset of 6, 0 dB becomes 10 to the
// power -0.3, a gain of about 0.5.
double GainSlider::decibelsToGain (double decibels) const { return std::pow (10.0, (decibels - decibelOffset) * 0.05); }

juce::String GainSlider::getTextFromValue (double gain)
{
    const double db = gainToDecibels (gain);

    // Tested first, since values this small could otherwise read "+0.0 dB" or "-0.0 dB".
    if (std::abs (db) < 0.1)
        return "0 dB";

    if (db <= -100.0)
        return "-inf";

    return (db >= 0.0 ? "+" : "") + juce::String (db, 1) + " dB";
}

double GainSlider::snapValue (double attemptedGain, DragMode)
{
    // A gain of 0.5 is -6.02 dB, rounds to -60 tenths and goes back as -6.0 dB, a gain of about
    // 0.501.
    double db = juce::roundToInt (gainToDecibels (attemptedGain) * 10.0) / 10.0;

    // After the rounding this catches -0.1 and 0.1 as well, which makes 0 dB easy to hit.
    if (std::abs (db) <= 0.15)
        db = 0.0;

    return db > minimumDecibels ? decibelsToGain (db) : 0.0;
}

void GainSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The value is set by a later message, and the safe pointer covers a slider deleted before it
    // arrives.
    juce::Component::SafePointer<GainSlider> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->setValue (self->minimumDecibels < 0.0 ? self->getUnityGain() : 0.0, juce::sendNotificationAsync);
        });
}

void GainSlider::valueChanged()
{
    // Counting down lets a listener remove itself during its call without another one being
    // skipped.
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->gainSliderValueChanged (this, getValue());
}

void GainSlider::startedDragging()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->gainSliderDragStarted (this, getValue());
}

void GainSlider::stoppedDragging()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->gainSliderDragEnded (this);
}

void GainSlider::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    const int r = theme.getSliderThumbRadius (*this) - 2;
    const int w = getWidth(), h = getHeight();
    const auto accent = theme.accentColour;

    const bool dragging = isMouseButtonDown();
    const bool over = isMouseOverOrDragging();
    juce::Rectangle<float> thumb;

    if (isVertical())
    {
        // The 0 dB mark across the track.
        const float unity = (float)getPositionOfValue (getUnityGain());
        g.setColour (accent.withAlpha ((juce::uint8)0xBF));
        g.fillRect (juce::Rectangle<float> ((float)(r - 1), std::floor (unity), (float)(w - 2 * (r - 1)), 1.0f));

        const float y = (float)getPositionOfValue (getValue());
        // Half the thumb's thickness is taken off so that its centre sits on the value's position.
        thumb = { 0.0f, y - (float)r / 2.0f, (float)w, (float)r };
    }
    else
    {
        const float x = (float)getPositionOfValue (getValue());
        thumb = { x - (float)r / 2.0f, 0.0f, (float)r, (float)h };
    }

    auto fill = dragging ? theme.selectedColour : (over ? theme.highlightColour : theme.faceColour);

    if (! isEnabled())
        fill = fill.withMultipliedAlpha (0.5f);
    else if (! over && ! dragging)
        fill = fill.withAlpha ((juce::uint8)0x99);

    g.setColour (fill);
    g.fillRect (thumb);

    const auto outline = dragging ? accent.withAlpha ((juce::uint8)0x7F)
                                  : juce::Colour (0xFFABABAB).withAlpha (isEnabled() ? 0.8f : 0.2f);
    g.setColour (outline);
    g.drawRect (thumb, 1.0f);
}

//==============================================================================
LinearVolumeSlider::LinearVolumeSlider()
    : juce::Slider (LinearHorizontal, NoTextBox)
{
}

void LinearVolumeSlider::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    const float w = (float)getWidth() - 2.0f, h = (float)getHeight();
    const float top = h / 5.0f, bottom = 4.0f * h / 5.0f, band = bottom - top;

    juce::Path full;
    full.addTriangle (1.0f, bottom, w + 1.0f, top, w + 1.0f, bottom);
    g.setColour (theme.outlineColour.withAlpha ((juce::uint8)0x3F));
    g.fillPath (full);

    const double range = getMaximum() - getMinimum();
    // An empty range would divide by zero, so it draws as no fill.
    const float p = range > 0.0 ? (float)((getValue() - getMinimum()) / range) : 0.0f;

    juce::Path value;
    // The tip rises in step with the width: at half the range it stands at half the band's height.
    value.addTriangle (1.0f, bottom, p * w, bottom - p * band, p * w, bottom);
    g.setColour (theme.accentColour.withAlpha ((juce::uint8)0x59));
    g.fillPath (value);
}
} // namespace cmn
