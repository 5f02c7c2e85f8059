#pragma once

#include "zoom/zxn/ZxNPopup.h"

#include <atomic>
#include <functional>

/** The one popup (tuner, rhythm or tap tempo) a ZxN device shows at a time: which is open, the state of
    each, the tuner's last readings, and the rules between them (one popup at a time, the tuner not
    reopening within 500 ms of its closing, closing the tuner switching the pedal's tuner off unless the
    pedal did so itself, the rhythm's settings kept when its popup goes).

    What it needs of its device comes through its Host. The open popup is reached on the message thread
    only; the states, the open kind and the tuner readings may be read on any thread. */
class ZxNPopupController
{
public:
    /** How soon after the tuner popup closed it may open again. */
    static constexpr int tunerReopenMs = 500;

    /** Makes a popup with a launcher; none when it could not be shown. */
    using Maker = std::function<ZxNPopup*(ZxNPopupLauncher&)>;

    /** What the controller needs of its device. */
    class Host
    {
    public:
        virtual ~Host() = default;
        /** The maker of a popup of the kind for the current patch; an empty one when that popup cannot be
            shown now (no patch chosen, no rhythm effect in it). */
        virtual Maker getPopupMaker (ZxNPopup::Kind kind, juce::Component* anchor, bool openedByUser) = 0;
        /** Switches the pedal's tuner on or off and waits for its answer. */
        virtual void switchPedalTuner (bool on) = 0;
        /** Keeps the rhythm settings of a closing rhythm popup. */
        virtual void keepRhythmSettings (int pattern, int volume) = 0;
        /** The state of a popup changed: tell the device's listeners. */
        virtual void popupStateChanged (ZxNPopup::Kind kind) = 0;
        /** The device clock's time. */
        virtual juce::uint32 now() const = 0;
        /** Runs a call on the message thread later, unless the device has gone by then. */
        virtual void postToMessageThread (std::function<void (ZxNPopupController&)> call) = 0;
    };

    explicit ZxNPopupController (Host& host);

    /** Shows the tuner popup (refused within 500 ms of its last closing; send: switch the pedal's tuner
        on) or hides it (send: switch it off). Message thread. */
    void showTuner (bool show, bool sendToPedal, juce::Component* anchor);
    /** Shows the rhythm popup for the current patch, or hides it keeping its settings. Message thread. */
    void showRhythm (bool show, juce::Component* anchor, bool openedByUser);
    /** Shows or hides the tap-tempo popup. Message thread. */
    void showTapTempo (bool show, juce::Component* anchor);
    /** A popup went away (message thread): forgets it, clears its state, tells the host; the tuner popup's
        closing switches the pedal's tuner off unless the pedal did so itself. */
    void popupClosed (ZxNPopup* popup);
    /** Closes the open popup, if any. Message thread. */
    void dismissOpen();

    /** The pedal switched its tuner off: the tuner popup closes without switching it off again. */
    void tunerSwitchedOffOnPedal();
    /** The player pressed the rhythm switch on the pedal: the rhythm popup opens, or closes. */
    void toggleRhythmFromPedal();
    /** A tuner reading from the pedal (any thread): kept, and brought to the tuner popup by one posted
        update at a time however fast the pedal sends them. */
    void tunerReading (bool note, int value);
    /** The pedal's tempo changed: the open tap-tempo or rhythm popup shows it. Message thread. */
    void tempoChanged (int bpm);
    /** A rhythm parameter changed on the pedal (2: pattern, 5: volume): the open rhythm popup shows it.
        Message thread. */
    void rhythmParameterChanged (int parameter, int value);

    /** The open popup (message thread); none when no popup is shown. */
    ZxNPopup* getOpenPopup() const noexcept { return openPopup; }
    /** The kind of the open popup; any thread. */
    ZxNPopup::Kind getOpenKind() const noexcept { return openKind.load(); }
    bool isTunerShown() const noexcept { return tunerShown.load(); }
    bool isRhythmShown() const noexcept { return rhythmShown.load(); }
    bool isTapTempoShown() const noexcept { return tapTempoShown.load(); }
    /** The last tuner note and meter position the pedal reported; any thread. */
    int getTunerNote() const noexcept { return tunerNote.load(); }
    int getTunerMeter() const noexcept { return tunerMeter.load(); }

private:
    void setOpen (ZxNPopup* popup);
    /** Closes the open popup and opens the one the maker makes; false when none was made. */
    bool launch (const Maker& maker);
    /** The open popup when it is of the kind, else none. */
    ZxNPopup* getOpenOf (ZxNPopup::Kind kind) const;

    Host& host;
    ZxNPopup* openPopup = nullptr;
    std::atomic<ZxNPopup::Kind> openKind{ ZxNPopup::Kind::none };
    std::atomic<bool> tunerShown{ false }, rhythmShown{ false }, tapTempoShown{ false };
    std::atomic<int> tunerNote{ 12 }, tunerMeter{ 0 };
    std::atomic<bool> tunerUpdatePosted{ false };
    // When the tuner popup last closed, on the device clock; 0: never.
    std::atomic<juce::uint32> tunerCloseTime{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNPopupController)
};
