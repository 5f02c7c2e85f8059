#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A slider whose value is a linear gain, shown and snapped in decibel steps of 0.1.

    Decibels are 20 * log10 (gain) plus the decibel offset; a gain at or below 0, and any value
    at or below the minimum decibels, stands for silence. A double click returns to 0 dB. */
class GainSlider : public juce::Slider
{
public:
    /** Told of the value and of drags, with the slider as source. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gainSliderValueChanged (GainSlider* slider, double gain) = 0;
        virtual void gainSliderDragStarted (GainSlider* slider, double gain) = 0;
        virtual void gainSliderDragEnded (GainSlider* slider) = 0;
    };

    explicit GainSlider (const juce::String& text = {}, SliderStyle style = LinearVertical);
    ~GainSlider() override;

    void addGainListener (Listener* listener);
    void removeGainListener (Listener* listener);

    const juce::String& getText() const noexcept { return text; }
    void setMinimumDecibels (double db) noexcept { minimumDecibels = db; }
    double getMinimumDecibels() const noexcept { return minimumDecibels; }
    void setDecibelOffset (double db) noexcept { decibelOffset = db; }
    double getDecibelOffset() const noexcept { return decibelOffset; }

    /** The gain in decibels (the minimum decibels for a gain at or below 0). */
    double gainToDecibels (double gain) const;
    /** The gain of a decibel value. */
    double decibelsToGain (double decibels) const;
    /** The gain of 0 dB: where a double click puts the slider. */
    double getUnityGain() const { return decibelsToGain (0.0); }

    /** "0 dB" near 0, "-inf" at or below -100 dB, else the decibels with one decimal, a plus
        sign from 0 up, and " dB". */
    juce::String getTextFromValue (double gain) override;
    /** Rounds to a tenth of a decibel, to 0 dB within 0.15 of it, and to silence at or below
        the minimum decibels. */
    double snapValue (double attemptedGain, DragMode) override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    void valueChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;

private:
    juce::String text;
    double minimumDecibels = -100.0;
    double decibelOffset = 0.0;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainSlider)
};

/** A volume slider drawn as a wedge that fills with the value. */
class LinearVolumeSlider : public juce::Slider
{
public:
    LinearVolumeSlider();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinearVolumeSlider)
};
} // namespace cmn
