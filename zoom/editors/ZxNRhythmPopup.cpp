/*
 * Shows editors for two parameters of the rhythm effect and passes their changes to the device.
 * Opening may send mode messages, built by makeModeMessages() from the unit's chain position, and
 * closing sends the second of them unless clearSendOnClose() was called. Editor changes arrive in
 * changeListenerCallback(), which sends the pattern or volume parameter and leaves other sources
 * to the base class. sendMode has two roles: during construction it says whether to send on
 * opening, afterwards whether to send on closing.
 */
#include "zoom/editors/ZxNRhythmPopup.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/zxn/ZxNDevice.h"

namespace
{
// By chain position of the rhythm unit (0..8): the value of mode parameter 1, and the mode parameter set
// to 1.
constexpr int positionValues[9] = { 0, 0, 0, 1, 2, 3, 4, 4, 5 };
constexpr int positionParameters[9] = { 3, 4, 5, 5, 5, 5, 5, 6, 6 };
} // namespace

ZxNRhythmPopup::ZxNRhythmPopup (PlimDevice* d, std::shared_ptr<PlimEffectInfo> effect, int position,
                                bool sendFirstMessage)
    : ZxnTempoPopupBase (d),
      rhythmEffect (std::move (effect)),
      unitPosition (position),
      sendMode (sendFirstMessage)
{
    if (rhythmEffect != nullptr)
    {
        rhythmEffect->setDeviceOn (true);

        // Parameter 0 is the pattern and 3 the volume. An effect with too few parameters leaves
        // the control null, and the methods below allow for that.
        if (rhythmEffect->getNumParams() >= 1)
            patternControl = makeControl (0);
        if (rhythmEffect->getNumParams() >= 4)
            volumeControl = makeControl (3);
    }

    if (sendMode)
        sendModeMessages (true);

    sendMode = true;
    setSize (640, 300);
}

ZxNRhythmPopup::~ZxNRhythmPopup()
{
    if (getZxnDevice() != nullptr && sendMode)
        sendModeMessages (false);

    reportClosing();

    // The controls are shared, so one may outlive the popup; without this it would keep calling a
    // deleted listener.
    for (auto* control : { patternControl.get(), volumeControl.get() })
        if (control != nullptr)
            control->removeChangeListener (this);
}

// The index must be valid, which the constructor checks before calling. A parameter may have no
// editor, and then null is returned.
std::shared_ptr<PlimParamEditorBase> ZxNRhythmPopup::makeControl (int parameterIndex)
{
    auto control = rhythmEffect->getParams()[(size_t)parameterIndex]->createEditor();
    if (control != nullptr)
    {
        control->addChangeListener (this);
        addAndMakeVisible (*control);
    }
    return control;
}

std::vector<juce::MidiMessage> ZxNRhythmPopup::makeModeMessages (int familyId, int position, bool withFirst)
{
    std::vector<juce::MidiMessage> messages;
    if (! juce::isPositiveAndBelow (position, 9))
        return messages;

    // System exclusive data bytes must stay below 0x80, so the id is cut to seven bits.
    const auto family = (juce::uint8) (familyId & 0x7F);
    const auto frame = [family] (juce::uint8 parameter, juce::uint8 value)
    {
        const juce::uint8 bytes[] = { 0xF0,      0x52,  0x00, family, 0x64, 0x03, 0x00, 0x0A,
                                      parameter, value, 0x00, 0x00,   0x00, 0x00, 0xF7 };
        return juce::MidiMessage (bytes, (int)sizeof (bytes));
    };

    // At position 4 the first message sets parameter 1 to 2 and the second sets parameter 5 to 1.
    if (withFirst)
        messages.push_back (frame (0x01, (juce::uint8)positionValues[position]));

    messages.push_back (frame ((juce::uint8)positionParameters[position], 0x01));
    return messages;
}

void ZxNRhythmPopup::sendModeMessages (bool withFirst)
{
    auto* zxn = getZxnDevice();
    if (zxn == nullptr)
        return;

    // A position outside the tables yields an empty list, so nothing is sent.
    for (const auto& message : makeModeMessages (zxn->getDeviceId(), unitPosition, withFirst))
        zxn->sendNow (message);
}

void ZxNRhythmPopup::setPattern (int value)
{
    if (patternControl != nullptr)
        patternControl->setValue (value);
}

void ZxNRhythmPopup::setVolume (int value)
{
    if (volumeControl != nullptr)
        volumeControl->setValue (value);
}

int ZxNRhythmPopup::getPattern() const { return patternControl != nullptr ? patternControl->getValue() : 0; }

int ZxNRhythmPopup::getVolume() const { return volumeControl != nullptr ? volumeControl->getValue() : 0; }

void ZxNRhythmPopup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* zxn = getZxnDevice();

    if (zxn != nullptr && source == patternControl.get())
        zxn->sendParameter (unitPosition, 0, getPattern());
    else if (zxn != nullptr && source == volumeControl.get())
        zxn->sendParameter (unitPosition, 3, getVolume());
    else
        ZxnTempoPopupBase::changeListenerCallback (source);
}

void ZxNRhythmPopup::paint (juce::Graphics& g) { PlimBasePopup::paint (g); }

void ZxNRhythmPopup::paintOverChildren (juce::Graphics& g)
{
    const int margin = 8;
    const int rowHeight = (getHeight() - 2 * margin - 8) / 2;
    PlimBaseEditor::paintPanelOutline (
        g, { margin, margin + rowHeight + 8, juce::jmax (0, getWidth() - 2 * margin), juce::jmax (0, rowHeight) });
}

void ZxNRhythmPopup::resized()
{
    // At 640 by 300 the rows are (300 - 16 - 8) / 2 = 138 high; the left column is 304 wide and
    // the right one starts at 320 with 312. bottomY is 154, the same top edge that
    // paintOverChildren() works out for its outline, so change both together.
    const int margin = 8;
    const int innerWidth = juce::jmax (0, getWidth() - 2 * margin);
    const int rowHeight = juce::jmax (0, (getHeight() - 2 * margin - 8) / 2);
    const int leftWidth = juce::jmax (0, innerWidth / 2 - 8);
    const int rightX = margin + leftWidth + 8;
    const int rightWidth = juce::jmax (0, getWidth() - margin - rightX);
    const int bottomY = margin + rowHeight + 8;

    if (patternControl != nullptr)
        patternControl->setBounds (margin, margin, leftWidth, rowHeight);
    if (volumeControl != nullptr)
        volumeControl->setBounds (rightX, margin, rightWidth, rowHeight);
    if (auto* tempoControl = getTempoControl())
        tempoControl->setBounds (margin, bottomY, leftWidth, rowHeight);

    const int buttonHeight = juce::jmin (rowHeight, PlimLayout::rnd (1.8f * (float)PlimLayout::fontHeight()));
    const int buttonWidth = rightWidth / 2;
    tapButton.setBounds (rightX + (rightWidth - buttonWidth) / 2, bottomY + (rowHeight - buttonHeight) / 2, buttonWidth,
                         buttonHeight);
}
