#pragma once

#include "zoom/editors/ZxnBasePopup.h"

#include <juce_audio_basics/juce_audio_basics.h>

class PlimEffectInfo;
class PlimParamEditorBase;

/** The rhythm popup: the patch's rhythm pattern and volume, the tempo and a "Tap" button. Opening it
    puts the pedal's rhythm unit into play, closing it takes it out again (unless the pedal itself
    stopped the rhythm); every change goes to the pedal at once. */
class ZxNRhythmPopup : public ZxnTempoPopupBase
{
public:
    /** A popup for the patch's rhythm effect, which sits after effects of unitPosition slots in the chain.
        With sendFirstMessage (the user opened it) both rhythm mode messages are sent, else only the
        second. */
    ZxNRhythmPopup (PlimDevice* device, std::shared_ptr<PlimEffectInfo> rhythmEffect, int unitPosition,
                    bool sendFirstMessage);
    ~ZxNRhythmPopup() override;

    Kind getKind() const override { return Kind::rhythm; }
    void clearSendOnClose() override { sendMode = false; }
    bool sendsOnClose() const override { return sendMode; }
    void setPattern (int value) override;
    void setVolume (int value) override;
    int getPattern() const override;
    int getVolume() const override;

    /** The rhythm mode messages for a chain position: the first (only when asked) and the second; none for
        a position outside 0..8. */
    static std::vector<juce::MidiMessage> makeModeMessages (int familyId, int unitPosition, bool withFirst);

    PlimParamEditorBase* getPatternControl() const noexcept { return patternControl.get(); }
    PlimParamEditorBase* getVolumeControl() const noexcept { return volumeControl.get(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void sendModeMessages (bool withFirst);
    std::shared_ptr<PlimParamEditorBase> makeControl (int parameterIndex);

    std::shared_ptr<PlimEffectInfo> rhythmEffect;
    int unitPosition;
    bool sendMode;
    std::shared_ptr<PlimParamEditorBase> patternControl, volumeControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNRhythmPopup)
};
