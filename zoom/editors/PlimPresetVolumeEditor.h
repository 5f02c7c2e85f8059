#pragma once

#include "cmn/ui/AppControls.h"
#include "zoom/editors/PlimBaseEditor.h"

/** The "Patch volume" panel: a caption over a vertical slider from 0 to 120 in steps of 1 with an
    editable value box below it. The effects editor shows it to the right of the chain; the editor view
    sets the volume from the device without notification and reads it back after each change message,
    which only the user's moves of the slider send. */
class PlimPresetVolumeEditor : public PlimBaseEditor, public juce::Slider::Listener
{
public:
    PlimPresetVolumeEditor (PlimDeviceManager* manager, PlimDevice* device);
    ~PlimPresetVolumeEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Patch volume". */
    juce::String getTitle() override;
    /** Builds the caption and the slider. */
    void createContent() override;
    void updateContent() override;

    /** The slider's value taken to the nearest integer. */
    int getVolume() const;
    /** Sets the slider without notification. */
    void setVolume (int volume);

    void sliderValueChanged (juce::Slider* slider) override;

    juce::Slider& getSlider() noexcept { return slider; }
    cmn::AppLabel& getCaption() noexcept { return caption; }

    /** The highest patch volume. */
    static constexpr int maxVolume = 120;

private:
    cmn::AppLabel caption;
    juce::Slider slider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimPresetVolumeEditor)
};
