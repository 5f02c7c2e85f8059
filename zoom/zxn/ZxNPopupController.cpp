/*
 * Tracks the one popup a device has open and keeps the shown flags, the host and the pedal in step
 * with it. A show call asks the host for a maker, and launch() replaces the open popup with what
 * the maker returns. Closing runs either from here, where the popup is forgotten before it is
 * dismissed, or from the popup itself, which reports through popupClosed(). Tuner readings pass
 * through atomics and are posted to the message thread.
 */
#include "zoom/zxn/ZxNPopupController.h"

#include <juce_events/juce_events.h>

ZxNPopupController::ZxNPopupController (Host& hostToUse)
    : host (hostToUse)
{
}

void ZxNPopupController::setOpen (ZxNPopup* popup)
{
    openPopup = popup;
    // The kind is kept in an atomic beside the pointer, so reading it needs no access to the
    // popup.
    openKind.store (popup != nullptr ? popup->getKind() : ZxNPopup::Kind::none);
}

void ZxNPopupController::dismissOpen()
{
    if (auto* popup = openPopup)
        popup->dismiss();
}

bool ZxNPopupController::launch (const Maker& maker)
{
    // Comes before the launcher is looked up, so the previous popup is dismissed even when the new
    // one can't be made.
    dismissOpen();
    const auto launcher = ZxNPopupLauncher::get();
    auto* popup = launcher != nullptr ? maker (*launcher) : nullptr;

    if (popup == nullptr)
        return false;

    setOpen (popup);
    return true;
}

ZxNPopup* ZxNPopupController::getOpenOf (ZxNPopup::Kind kind) const
{
    return openPopup != nullptr && openPopup->getKind() == kind ? openPopup : nullptr;
}

void ZxNPopupController::showTuner (bool show, bool sendToPedal, juce::Component* anchor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (show)
    {
        // Zero means no close has been recorded. The unsigned subtraction survives the clock's
        // wrap: closed at 4294967290 and now 10 gives 16 ms, which is still compared correctly.
        const auto closed = tunerCloseTime.load();
        if (closed != 0 && (juce::int32) (host.now() - closed) < tunerReopenMs)
            return;

        // Without a maker the method returns before launch(), so a popup already open stays open
        // and no state change is reported.
        const auto maker = host.getPopupMaker (ZxNPopup::Kind::tuner, anchor, true);
        if (! maker || ! launch (maker))
            return;

        tunerShown.store (true);
        if (sendToPedal)
            host.switchPedalTuner (true);
    }
    else
    {
        // Forgotten first, so that its closing does not switch the tuner off a second time.
        if (auto* popup = getOpenOf (ZxNPopup::Kind::tuner))
        {
            setOpen (nullptr);
            popup->clearSendOnClose();
            popup->dismiss();
        }
        // Sent on request even when no tuner popup was open.
        if (sendToPedal)
            host.switchPedalTuner (false);
        tunerShown.store (false);
    }

    host.popupStateChanged (ZxNPopup::Kind::tuner);
}

void ZxNPopupController::showTapTempo (bool show, juce::Component* anchor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (show)
    {
        const auto maker = host.getPopupMaker (ZxNPopup::Kind::tapTempo, anchor, true);
        if (! maker || ! launch (maker))
            return;

        tapTempoShown.store (true);
    }
    else
    {
        if (auto* popup = getOpenOf (ZxNPopup::Kind::tapTempo))
        {
            setOpen (nullptr);
            popup->dismiss();
        }
        tapTempoShown.store (false);
    }

    host.popupStateChanged (ZxNPopup::Kind::tapTempo);
}

void ZxNPopupController::showRhythm (bool show, juce::Component* anchor, bool openedByUser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (show)
    {
        const auto maker = host.getPopupMaker (ZxNPopup::Kind::rhythm, anchor, openedByUser);
        if (! maker || ! launch (maker))
            return;

        rhythmShown.store (true);
    }
    else
    {
        if (auto* popup = getOpenOf (ZxNPopup::Kind::rhythm))
        {
            // Read before dismiss(), as the popup may not outlive it. With the popup forgotten
            // next, popupClosed() finds wasOpen false and doesn't keep the settings again.
            host.keepRhythmSettings (popup->getPattern(), popup->getVolume());
            setOpen (nullptr);
            popup->dismiss();
        }
        rhythmShown.store (false);
    }

    host.popupStateChanged (ZxNPopup::Kind::rhythm);
}

void ZxNPopupController::popupClosed (ZxNPopup* popup)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (popup == nullptr)
        return;

    // False for a popup that was forgotten or replaced before it reported; its shown flag is still
    // cleared below, but the current pointer is left alone.
    const bool wasOpen = popup == openPopup;
    if (wasOpen)
        setOpen (nullptr);

    switch (popup->getKind())
    {
    case ZxNPopup::Kind::tuner:
        if (popup->sendsOnClose())
            host.switchPedalTuner (false);
        tunerShown.store (false);
        // Raised to at least 1, because a clock value of 0 would read as never closed in
        // showTuner().
        tunerCloseTime.store (juce::jmax ((juce::uint32)1, host.now()));
        host.popupStateChanged (ZxNPopup::Kind::tuner);
        break;
    case ZxNPopup::Kind::rhythm:
        if (wasOpen)
            host.keepRhythmSettings (popup->getPattern(), popup->getVolume());
        rhythmShown.store (false);
        host.popupStateChanged (ZxNPopup::Kind::rhythm);
        break;
    case ZxNPopup::Kind::tapTempo:
        tapTempoShown.store (false);
        host.popupStateChanged (ZxNPopup::Kind::tapTempo);
        break;
    case ZxNPopup::Kind::none:
        break;
    }
}

void ZxNPopupController::tunerSwitchedOffOnPedal()
{
    if (auto* popup = getOpenOf (ZxNPopup::Kind::tuner))
    {
        // The popup stays registered here, so popupClosed() does the remaining bookkeeping; with
        // the flag cleared first, no off command goes back to the pedal.
        popup->clearSendOnClose();
        popup->dismiss();
    }
}

void ZxNPopupController::toggleRhythmFromPedal()
{
    if (! rhythmShown.load())
    {
        showRhythm (true, nullptr, false);
    }
    else if (auto* popup = getOpenOf (ZxNPopup::Kind::rhythm))
    {
        popup->clearSendOnClose();
        popup->dismiss();
    }
}

void ZxNPopupController::tunerReading (bool note, int value)
{
    (note ? tunerNote : tunerMeter).store (value);

    // Readings that arrive while an update is pending only overwrite the stored values: note 4,
    // meter 7, note 5 in quick succession cause one post that shows note 5 and meter 7.
    if (tunerUpdatePosted.exchange (true))
        return;

    host.postToMessageThread (
        [] (ZxNPopupController& c)
        {
            // Cleared before the values are read, so a reading that arrives from here on posts
            // again; cleared afterwards, the last one could be lost.
            c.tunerUpdatePosted.store (false);
            if (auto* popup = c.getOpenOf (ZxNPopup::Kind::tuner))
            {
                popup->setNote (c.tunerNote.load());
                popup->setMeterPosition (c.tunerMeter.load());
            }
        });
}

void ZxNPopupController::tempoChanged (int bpm)
{
    // No kind check is needed, since setTempo() does nothing in popups that don't override it.
    if (openPopup != nullptr)
        openPopup->setTempo (bpm);
}

void ZxNPopupController::rhythmParameterChanged (int parameter, int value)
{
    // Parameter 2 is the pattern; every other number is taken as the volume.
    if (auto* popup = getOpenOf (ZxNPopup::Kind::rhythm))
        parameter == 2 ? popup->setPattern (value) : popup->setVolume (value);
}
