#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PlimEffectInfo;
class ZxNDevice;

namespace juce
{
class Component;
}

/** What a ZxN device sees of the one popup it shows (tuner, rhythm or tap tempo). The popup windows
    implement it; the device keeps a plain pointer to the open one and reaches it on the message thread
    only. A popup tells its device when it goes away (ZxNDevice::popupClosed), so the pointer never
    outlives it. */
class ZxNPopup
{
public:
    /** The three popups. */
    enum class Kind
    {
        none,
        tuner,
        rhythm,
        tapTempo
    };

    virtual ~ZxNPopup() = default;

    /** Which popup this is. */
    virtual Kind getKind() const = 0;
    /** Closes the popup's window; the popup then reports its closing to the device. */
    virtual void dismiss() = 0;
    /** The pedal itself switched the tuner or rhythm off: closing must not switch it off again. */
    virtual void clearSendOnClose() {}
    /** True when closing switches the pedal's tuner off (the tuner popup's device-tuner flag). */
    virtual bool sendsOnClose() const { return false; }

    /** Tuner: the note 0..12 (12: none) and the meter position the pedal reported. */
    virtual void setNote (int) {}
    /** Tuner: the lit meter segment the pedal reported. */
    virtual void setMeterPosition (int) {}

    /** Tap tempo and rhythm: the pedal's tempo in BPM changed. */
    virtual void setTempo (int) {}
    /** Rhythm: the pedal changed the pattern. */
    virtual void setPattern (int) {}
    /** Rhythm: the pedal changed the rhythm volume. */
    virtual void setVolume (int) {}
    /** Rhythm: the pattern control's value (0 without that control). */
    virtual int getPattern() const { return 0; }
    /** Rhythm: the volume control's value (0 without that control). */
    virtual int getVolume() const { return 0; }
};

/** Makes and launches the popups of a ZxN device in a call-out at an anchor (none: an empty area). The
    popup windows come with the editors and install their launcher; until one is installed no popup
    opens. Tests install their own. Message thread only. */
class ZxNPopupLauncher
{
public:
    virtual ~ZxNPopupLauncher() = default;

    /** Launches the tuner popup titled "Tuner"; returns it, or none when it could not be shown. */
    virtual ZxNPopup* launchTuner (ZxNDevice& device, juce::Component* anchor) = 0;
    /** Launches the tap-tempo popup titled "Tempo". */
    virtual ZxNPopup* launchTapTempo (ZxNDevice& device, juce::Component* anchor) = 0;
    /** Launches the rhythm popup titled "Rhythm" for the patch's rhythm effect at its chain position. */
    virtual ZxNPopup* launchRhythm (ZxNDevice& device, std::shared_ptr<PlimEffectInfo> rhythmEffect, int unitPosition,
                                    bool openedByUser, juce::Component* anchor) = 0;

    /** The launcher in use; none until one is installed. */
    static std::shared_ptr<ZxNPopupLauncher> get();
    /** Installs a launcher (none removes it). */
    static void set (std::shared_ptr<ZxNPopupLauncher> launcher);
};
