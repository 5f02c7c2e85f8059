// The live side of ZxNDevice: what the pedal sends on its own while the player plays and edits (patch chosen,
// knobs, names, tempo, patch and edit-buffer dumps, tuner), the small writes of the program (parameters,
// tempo, tuner) and the device side of the tuner, rhythm and tap-tempo popups.
//
// The MIDI input thread changes nothing that others read under the device lock, and takes no lock that a
// synchronous request could hold while it waits for this very thread: it notes numbers in atomics, copies
// the messages that change patches and posts them to the message thread, where they are applied under the
// device lock.

#include "zoom/zxn/ZxNDevice.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNPatchData.h"
#include "zoom/zxn/ZxNUtils.h"

namespace
{
// 64 12 dump: F0 52 id 6E 64 12 xx, size (2 bytes), packed data, CRC (5 bytes), F7.
constexpr int dumpHeaderSize = 9;
// 45 message: F0 52 id 6E 45, group, bank, patch, size (2 bytes each), packed data, CRC, F7.
constexpr int patchHeaderSize = 13;
constexpr int trailerSize = 6;
constexpr int parameterMessageSize = 15;

bool isFrame (const juce::MidiMessage& m, std::initializer_list<juce::uint8> command, int familyId)
{
    const auto* raw = m.getRawData();
    const auto size = m.getRawDataSize();
    if (size < 5 + (int)command.size() || raw[0] != 0xF0 || raw[1] != 0x52 || raw[3] != (juce::uint8)familyId)
        return false;

    int i = 4;
    for (auto b : command)
        if (raw[i++] != b)
            return false;
    return true;
}

int packedLengthOf (int dataLength) noexcept { return dataLength + (dataLength + 6) / 7; }
} // namespace

//==============================================================================
void ZxNDevice::postToMessageThread (std::function<void (ZxNDevice&)> call)
{
    const juce::WeakReference<PlimDevice> weak (this);
    juce::MessageManager::callAsync (
        [weak, call = std::move (call)]
        {
            if (auto* device = dynamic_cast<ZxNDevice*> (weak.get()))
                call (*device);
        });
}

bool ZxNDevice::isDumpLengthValid (const juce::MidiMessage& message, int headerSize) const
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    if (size < headerSize + trailerSize || raw[size - 1] != 0xF7)
        return false;

    // The size field must agree with the packed data, and no patch is larger than the pedal's patch size.
    const auto declared = ZxNUtils::decode7BitNumber (raw + headerSize - 2, 2);
    const auto packed = size - headerSize - trailerSize;
    return declared > 0 && declared <= getPatchDataSize() && packed == packedLengthOf (declared);
}

bool ZxNDevice::handleUnsolicitedMessage (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    const auto family = getDeviceId();
    const bool tunerOff = size == 7 && isFrame (message, { 0x64, 0x0C }, family);
    const bool tunerOn = size == 7 && isFrame (message, { 0x64, 0x0B }, family);

    const auto popupKind = openPopupKind.load();
    if (popupKind == ZxNPopup::Kind::tuner)
    {
        if (size == 3 && (raw[0] & 0xF0) == 0xB0)
        {
            if (raw[1] == tunerNoteController || raw[1] == tunerMeterController)
            {
                (raw[1] == tunerNoteController ? tunerNote : tunerMeter).store (raw[2]);
                forwardTunerValues();
            }
            return true;
        }

        if (tunerOff)
        {
            postToMessageThread ([] (ZxNDevice& d) { d.tunerSwitchedOffOnPedal(); });
            return true;
        }
    }
    else if (popupKind == ZxNPopup::Kind::none && tunerOn)
    {
        postToMessageThread ([] (ZxNDevice& d) { d.showTunerPopup (true, false, nullptr); });
    }

    if (! selectionPending.load())
    {
        if (size == 3 && raw[0] == 0xB0 && raw[1] == 0x00)
            receivedBankGroup.store (raw[2]);
        else if (size == 3 && raw[0] == 0xB0 && raw[1] == 0x20)
            receivedBank.store (raw[2]);
        else if (size == 2 && raw[0] == 0xC0)
        {
            const auto cell =
                receivedBankGroup.load() * getBankGroupSize() + receivedBank.load() * getPatchesPerBank() + raw[1];
            postToMessageThread ([cell] (ZxNDevice& d) { d.patchSelectedOnPedal (cell); });
        }
    }

    // Patch changes are copied here and applied on the message thread under the device lock.
    if (isFrame (message, { 0x64, 0x12 }, family))
    {
        if (isDumpLengthValid (message, dumpHeaderSize))
            postToMessageThread ([message] (ZxNDevice& d) { d.handleEditBufferDump (message); });
    }
    else if (isFrame (message, { 0x45 }, family))
    {
        if (isDumpLengthValid (message, patchHeaderSize))
            postToMessageThread ([message] (ZxNDevice& d) { d.handlePatchDump (message); });
    }
    else if (size == parameterMessageSize && isFrame (message, { 0x64, 0x03 }, family) && raw[6] != 0x01 &&
             raw[size - 1] == 0xF7)
    {
        postToMessageThread ([message] (ZxNDevice& d) { d.applyParameterChange (message); });
    }

    return true;
}

void ZxNDevice::forwardTunerValues()
{
    // One posted update at a time carries the newest values, however fast the pedal sends them.
    if (tunerUpdatePosted.exchange (true))
        return;

    postToMessageThread (
        [] (ZxNDevice& d)
        {
            d.tunerUpdatePosted.store (false);
            if (d.openPopup != nullptr && d.openPopup->getKind() == ZxNPopup::Kind::tuner)
            {
                d.openPopup->setNote (d.tunerNote.load());
                d.openPopup->setMeterPosition (d.tunerMeter.load());
            }
        });
}

void ZxNDevice::tunerSwitchedOffOnPedal()
{
    if (openPopup != nullptr && openPopup->getKind() == ZxNPopup::Kind::tuner)
    {
        openPopup->clearSendOnClose();
        openPopup->dismiss();
    }
}

void ZxNDevice::patchSelectedOnPedal (int cell)
{
    // Control-mode holds and stale selections: the patch list may have moved on since the message came.
    if (getControlModeCount() > 0 || ! juce::isPositiveAndBelow (cell, getPatchCount()) || cell == getCurrentCell())
        return;

    dismissOpenPopup();
    {
        const juce::ScopedLock sl (getLock());
        setCurrentCell (cell);
    }
    postDeviceEvent (currentCellChanged);
    sendChangeMessage();
    requestCurrentCellData (true);
}

//==============================================================================
void ZxNDevice::handleEditBufferDump (const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (getControlModeCount() > 0 || ! isFrame (message, { 0x64, 0x12 }, getDeviceId()) ||
        ! isDumpLengthValid (message, dumpHeaderSize))
        return;

    PatchAddress address;
    if (! getPatchAddress (getCurrentCell(), address))
        return;

    // The same bytes from the size on, behind the current cell's address: four bytes longer than the dump.
    std::vector<juce::uint8> body{ 0x45 };
    for (auto value : { address.bankGroup, address.bank, address.patch })
    {
        const auto encoded = ZxNUtils::encode14Bit (value);
        const auto* p = static_cast<const juce::uint8*> (encoded.getData());
        body.insert (body.end(), p, p + encoded.getSize());
    }
    // The dump's bytes from the size on, without its closing F7.
    body.insert (body.end(), message.getRawData() + 7, message.getRawData() + message.getRawDataSize() - 1);

    handlePatchDump (makeCommand (body));
}

void ZxNDevice::handlePatchDump (const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (getControlModeCount() > 0 || ! isDumpLengthValid (message, patchHeaderSize))
        return;

    PatchAddress address;
    auto raw = parsePatchMessage (message, address);
    if (raw == nullptr)
        return;

    const auto cell = getCellAt (address);
    if (! juce::isPositiveAndBelow (cell, getPatchCount()) ||
        address.bank * getPatchesPerBank() >= getBankGroupSize() || address.patch >= getPatchesPerBank())
        return;

    {
        const juce::ScopedLock sl (getLock());
        const auto old = getPatchSlot (cell);

        auto patch = std::make_shared<ZxNPatchData> (this);
        patch->setRawData (raw);

        const auto selected = old != nullptr ? old->getSelectedUnit() : 0;
        patch->setSelectedUnit (selected);

        if (old != nullptr && old->hasSameEffects (*patch))
            return;

        setPatchDataAt (cell, patch);
    }

    sendChangeMessage();
}

bool ZxNDevice::applyParameterChange (const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* raw = message.getRawData();
    if (getControlModeCount() > 0 || message.getRawDataSize() != parameterMessageSize ||
        ! isFrame (message, { 0x64, 0x03 }, getDeviceId()) || raw[6] == 0x01)
        return false;

    const int unit = raw[7] & 0x7F;
    const int parameter = raw[8] & 0x7F;
    const int value = (raw[9] & 0x7F) + ((raw[10] & 0x7F) << 7);

    {
        const juce::ScopedLock sl (getLock());
        const auto cell = getCurrentCell();
        const auto patch = juce::isPositiveAndBelow (cell, getPatchCount()) ? getPatchSlot (cell) : nullptr;
        if (patch == nullptr)
            return false;

        if (unit == patchUnit)
        {
            if (parameter == 0)
            {
                patch->setVolume (value);
            }
            else if (parameter == 2)
            {
                tempo.store (value);
                const auto kind = openPopupKind.load();
                if (kind == ZxNPopup::Kind::tapTempo || kind == ZxNPopup::Kind::rhythm)
                    postToMessageThread (
                        [value] (ZxNDevice& d)
                        {
                            if (d.openPopup != nullptr)
                                d.openPopup->setTempo (value);
                        });
                return true;
            }
            else
            {
                return false;
            }
        }
        else if (unit == nameUnit)
        {
            if (parameter >= maxNameLength)
                return false;

            auto name = patch->getName().substring (0, maxNameLength);
            if (value == 0)
                name = name.substring (0, parameter);
            else
                name = name.paddedRight (' ', parameter + 1)
                           .replaceSection (parameter, 1, juce::String::charToString ((juce::juce_wchar)value));

            patch->setNameField (name);
            patch->writeImage();
        }
        else
        {
            // The unit is a chain position: the effect whose preceding effects' widths add up to it.
            std::shared_ptr<PlimEffectInfo> effect;
            int position = 0;
            for (const auto& u : patch->getUnits())
            {
                if (position == unit)
                {
                    effect = u;
                    break;
                }
                position += u != nullptr ? u->getSlots() : 1;
                if (position > unit)
                    break;
            }

            if (effect == nullptr || effect->isEmpty() || parameter >= effect->getNumParams() + 2)
                return false;

            const bool isRhythm = effect->getId() == rhythmEffectId;
            if (parameter >= 1)
            {
                effect->setParamValue (parameter - 2, value);
                if (isRhythm)
                {
                    rhythmEcho.store (true);
                    effect->setDeviceOn (rhythmShown.load());
                    if ((parameter == 2 || parameter == 5) && openPopupKind.load() == ZxNPopup::Kind::rhythm)
                        postToMessageThread (
                            [parameter, value] (ZxNDevice& d)
                            {
                                if (d.openPopup != nullptr && d.openPopup->getKind() == ZxNPopup::Kind::rhythm)
                                    parameter == 2 ? d.openPopup->setPattern (value) : d.openPopup->setVolume (value);
                            });
                }
            }
            else if (isRhythm)
            {
                // The pedal sends the rhythm's on/off after each change of its parameters: only a lone one is
                // the player pressing the rhythm switch.
                if (! rhythmEcho.exchange (false))
                    postToMessageThread ([] (ZxNDevice& d) { d.toggleRhythmFromPedal(); });
                return true;
            }
            else
            {
                effect->setOn (value);
            }
        }
    }

    sendChangeMessage();
    return true;
}

//==============================================================================
juce::String ZxNDevice::sendParameter (int unit, int parameter, int value)
{
    sendNow (makeCommand ({ 0x64, 0x03, 0x00, (juce::uint8) (unit & 0x7F), (juce::uint8) ((parameter + 2) & 0x7F),
                            (juce::uint8) (value & 0x7F), (juce::uint8) ((value >> 7) & 0x7F), 0x00, 0x00, 0x00 }));
    return {};
}

juce::String ZxNDevice::setTempo (int bpm)
{
    if (bpm == tempo.load())
        return {};

    juce::MidiMessage reply;
    const auto error = sendAndWait (makeCommand ({ 0x64, 0x03, 0x00, 0x0A, 0x02, (juce::uint8) (bpm & 0x7F),
                                                   (juce::uint8) ((bpm >> 7) & 0x01), 0x00, 0x00, 0x00 }),
                                    reply, ZxNReplyPattern::command ({ 0x64, 0x03, 0x01 }));
    if (error.isNotEmpty())
        return error;

    const auto* raw = reply.getRawData();
    if (reply.getRawDataSize() < 9 || raw[4] != 0x64 || raw[5] != 0x03 || raw[6] != 0x01 || raw[7] != 0x0A)
        return "Invalid device response";

    tempo.store (bpm);
    return {};
}

juce::String ZxNDevice::setDeviceTuner (bool on)
{
    const juce::uint8 command = on ? 0x0B : 0x0C;
    juce::MidiMessage reply;
    return sendAndWait (makeCommand ({ 0x64, command }), reply, ZxNReplyPattern::command ({ 0x64, command }));
}

void ZxNDevice::requestCurrentCellData (bool) { sendNow (makeCommand ({ 0x64, 0x13 })); }

//==============================================================================
void ZxNDevice::setOpenPopup (ZxNPopup* popup)
{
    openPopup = popup;
    openPopupKind.store (popup != nullptr ? popup->getKind() : ZxNPopup::Kind::none);
}

void ZxNDevice::dismissOpenPopup()
{
    if (auto* popup = openPopup)
        popup->dismiss();
}

bool ZxNDevice::launchPopup (const std::function<ZxNPopup*(ZxNPopupLauncher&)>& launch)
{
    dismissOpenPopup();
    const auto launcher = ZxNPopupLauncher::get();
    auto* popup = launcher != nullptr ? launch (*launcher) : nullptr;

    if (popup == nullptr)
        return false;

    setOpenPopup (popup);
    return true;
}

ZxNPopup* ZxNDevice::getOpenPopupOf (ZxNPopup::Kind kind) const
{
    return openPopup != nullptr && openPopup->getKind() == kind ? openPopup : nullptr;
}

void ZxNDevice::showTunerPopup (bool show, bool sendToPedal, juce::Component* anchor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (show)
    {
        const auto closed = tunerCloseTime.load();
        if (closed != 0 && (juce::int32) (getClock().now() - closed) < tunerReopenMs)
            return;

        if (! launchPopup ([&] (ZxNPopupLauncher& l) { return l.launchTuner (*this, anchor); }))
            return;

        tunerShown.store (true);
        if (sendToPedal)
            setDeviceTuner (true);
    }
    else
    {
        // Forgotten first, so that its closing does not switch the tuner off a second time.
        if (auto* popup = getOpenPopupOf (ZxNPopup::Kind::tuner))
        {
            setOpenPopup (nullptr);
            popup->clearSendOnClose();
            popup->dismiss();
        }
        if (sendToPedal)
            setDeviceTuner (false);
        tunerShown.store (false);
    }

    postDeviceEvent (tunerStateChanged);
}

void ZxNDevice::showTapTempoPopup (bool show, juce::Component* anchor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (show)
    {
        if (! juce::isPositiveAndBelow (getCurrentCell(), getPatchCount()))
            return;

        if (! launchPopup ([&] (ZxNPopupLauncher& l) { return l.launchTapTempo (*this, anchor); }))
            return;

        tapTempoShown.store (true);
    }
    else
    {
        if (auto* popup = getOpenPopupOf (ZxNPopup::Kind::tapTempo))
        {
            setOpenPopup (nullptr);
            popup->dismiss();
        }
        tapTempoShown.store (false);
    }

    postDeviceEvent (tapTempoStateChanged);
}

void ZxNDevice::showRhythmPopup (bool show, juce::Component* anchor, bool openedByUser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (show)
    {
        const auto cell = getCurrentCell();
        if (! juce::isPositiveAndBelow (cell, getPatchCount()))
            return;

        PlimEffectInfoSet effects;
        getPresetEffects (cell, effects, nullptr);

        std::shared_ptr<PlimEffectInfo> rhythm;
        int position = 0;
        for (const auto& effect : effects.effects)
        {
            if (effect != nullptr && effect->getId() == rhythmEffectId)
            {
                rhythm = effect;
                break;
            }
            position += effect != nullptr ? effect->getSlots() : 1;
        }
        if (rhythm == nullptr)
            return;

        if (! launchPopup ([&] (ZxNPopupLauncher& l)
                           { return l.launchRhythm (*this, rhythm, position, openedByUser, anchor); }))
            return;

        rhythmShown.store (true);
    }
    else
    {
        if (auto* popup = getOpenPopupOf (ZxNPopup::Kind::rhythm))
        {
            storeRhythmSettings (popup->getPattern(), popup->getVolume());
            setOpenPopup (nullptr);
            popup->dismiss();
        }
        rhythmShown.store (false);
    }

    postDeviceEvent (rhythmStateChanged);
}

void ZxNDevice::popupClosed (ZxNPopup* popup)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (popup == nullptr)
        return;

    const bool wasOpen = popup == openPopup;
    if (wasOpen)
        setOpenPopup (nullptr);

    switch (popup->getKind())
    {
    case ZxNPopup::Kind::tuner:
        if (popup->sendsOnClose())
            setDeviceTuner (false);
        tunerShown.store (false);
        tunerCloseTime.store (juce::jmax ((juce::uint32)1, getClock().now()));
        postDeviceEvent (tunerStateChanged);
        break;
    case ZxNPopup::Kind::rhythm:
        if (wasOpen)
            storeRhythmSettings (popup->getPattern(), popup->getVolume());
        rhythmShown.store (false);
        postDeviceEvent (rhythmStateChanged);
        break;
    case ZxNPopup::Kind::tapTempo:
        tapTempoShown.store (false);
        postDeviceEvent (tapTempoStateChanged);
        break;
    case ZxNPopup::Kind::none:
        break;
    }
}

void ZxNDevice::toggleRhythmFromPedal()
{
    if (! rhythmShown.load())
    {
        showRhythmPopup (true, nullptr, false);
    }
    else if (openPopup != nullptr && openPopup->getKind() == ZxNPopup::Kind::rhythm)
    {
        openPopup->clearSendOnClose();
        openPopup->dismiss();
    }
}

bool ZxNDevice::isTunerOn() const { return tunerShown.load(); }

void ZxNDevice::toggleTuner (juce::Component* anchor) { showTunerPopup (! tunerShown.load(), true, anchor); }

bool ZxNDevice::isRhythmOn() const { return rhythmShown.load(); }

void ZxNDevice::toggleRhythm (juce::Component* anchor)
{
    if (! rhythmShown.load())
        showRhythmPopup (true, anchor, true);
    else
        dismissOpenPopup();
}

bool ZxNDevice::isTapTempoOn() const { return tapTempoShown.load(); }

void ZxNDevice::toggleTapTempo (juce::Component* anchor) { showTapTempoPopup (! tapTempoShown.load(), anchor); }
