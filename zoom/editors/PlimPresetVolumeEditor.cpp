/*
 * Puts a caption above a vertical slider and reports the slider's moves as change messages. A
 * value comes in silently through setVolume and is read back with getVolume after a message, so
 * loading a value does not echo as an edit. createContent has to run first, as it gives the slider
 * its range and its listener.
 */
#include "zoom/editors/PlimPresetVolumeEditor.h"

PlimPresetVolumeEditor::PlimPresetVolumeEditor (PlimDeviceManager* manager, PlimDevice* device)
    : PlimBaseEditor (manager, device)
{
}

PlimPresetVolumeEditor::~PlimPresetVolumeEditor() { slider.removeListener (this); }

juce::String PlimPresetVolumeEditor::getTitle() { return "Patch volume"; }

void PlimPresetVolumeEditor::createContent()
{
    caption.setOpaque (false);
    caption.setText (getTitle() + ":", juce::dontSendNotification);
    addAndMakeVisible (caption);

    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, PlimLayout::rowHeight());
    slider.setRange (0.0, (double)maxVolume, 1.0);
    slider.setTooltip (getTitle());
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void PlimPresetVolumeEditor::updateContent() {}

int PlimPresetVolumeEditor::getVolume() const { return juce::roundToInt (slider.getValue()); }

// The slider holds the value to its range, so 130 ends up as 120.
void PlimPresetVolumeEditor::setVolume (int volume) { slider.setValue ((double)volume, juce::dontSendNotification); }

void PlimPresetVolumeEditor::sliderValueChanged (juce::Slider* s)
{
    // The volume reaches the editor view as a change message only; "changed" stays as it is.
    if (s == &slider)
        sendChangeMessage();
}

void PlimPresetVolumeEditor::paint (juce::Graphics& g) { paintPanelBackground (g, *this, true); }

void PlimPresetVolumeEditor::resized()
{
    // With a margin of 5, rows of 20 and a 200 x 300 panel, the caption gets (10, 5, 180, 20) and
    // the slider (70, 25, 60, 265): the middle third, ending 10 above the bottom edge.
    const auto m = getPanelMargin();
    const auto r = PlimLayout::rowHeight();
    const auto iw = juce::jmax (0, getWidth() - 4 * m);
    const auto top = juce::jmin (juce::jmax (0, getHeight()), m);
    auto rest = juce::jmax (0, getHeight()) - top;
    rest -= juce::jmin (rest, 2 * m);
    const auto lh = juce::jmin (rest, r);

    caption.setBounds (2 * m, top, iw, lh);
    slider.setBounds (2 * m + iw / 3, top + lh, juce::jmax (0, iw - 2 * (iw / 3)), juce::jmax (0, rest - lh));
}
