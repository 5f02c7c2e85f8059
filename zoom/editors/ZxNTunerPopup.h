#pragma once

#include "zoom/editors/ZxnBasePopup.h"

#include <array>
#include <atomic>

/** The tuner popup: the note the pedal hears and a 15-segment pitch meter, both as the pedal reports
    them. Closing it switches the pedal's tuner off, unless the pedal switched it off itself. */
class ZxNTunerPopup : public ZxnBasePopup
{
public:
    /** Segments of the meter; the middle one (7) means in tune. */
    static constexpr int numSegments = 15;
    /** The note value that shows no note. */
    static constexpr int noNote = 12;

    explicit ZxNTunerPopup (PlimDevice* device);
    ~ZxNTunerPopup() override;

    Kind getKind() const override { return Kind::tuner; }
    void clearSendOnClose() override { tunerOnDevice = false; }
    bool sendsOnClose() const override { return tunerOnDevice; }
    /** The note 0..12 ("A" .. "G#", 12 none); other values are kept to that range. */
    void setNote (int note) override;
    /** The lit segment; positions past the meter light its last segment. */
    void setMeterPosition (int position) override;

    int getNote() const noexcept { return note.load(); }
    int getMeterPosition() const noexcept { return meterPosition.load(); }
    bool isLit (int segment) const noexcept;
    /** The name of a note value; empty for 12 and outside the table. */
    static juce::String getNoteName (int note);

    /** Repaints the popup on the message thread, if it still exists then. */
    void repaintAsync();

    void paint (juce::Graphics& g) override;

private:
    std::atomic<int> note{ noNote }, meterPosition{ 0 };
    std::array<std::atomic<bool>, numSegments> lit;
    bool tunerOnDevice = true;
    const juce::Colour drawColour{ 0xFF343B3D };
    std::unique_ptr<juce::Drawable> picture;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZxNTunerPopup)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNTunerPopup)
};
