/*
 * Binds a two-state switch with a label on either side to a parameter. The parameter holds the
 * value and the switch mirrors it: setValue() stores a clamped number and then shows what the
 * parameter returns, while a click writes the switch state to the parameter and sends a change
 * message to the editor's listeners. The switch look comes from the settings, to which the editor
 * listens from construction to destruction.
 */
#include "zoom/editors/PlimParamEditorBool.h"

#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"

#include <cmath>

PlimParamEditorBool::PlimParamEditorBool (std::shared_ptr<PlimParamInfo> p)
    : PlimParamEditorBase (std::move (p))
{
    const auto& texts = parameter->getEnumTexts();

    for (auto* label : { &offLabel, &onLabel })
    {
        label->setMinimumHorizontalScale (0.1f);
        label->setOpaque (false);
    }

    offLabel.setText (texts[0], juce::dontSendNotification);
    offLabel.setJustificationType (juce::Justification::centredRight);
    onLabel.setText (texts[1], juce::dontSendNotification);
    onLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (offLabel);
    addAndMakeVisible (onLabel);

    toggle.offOn = parameter->isOffOn();
    // The class name is spelled out because a virtual call in a constructor cannot reach an
    // override in a derived class.
    PlimParamEditorBool::setValue (parameter->getValue());
    toggle.setTooltip (parameter->getDescription());
    toggle.flatLook = readSetting (PlimSettings::Keys::flatEffectControls);
    addAndMakeVisible (toggle);
    toggle.addListener (this);
    listenToSettings (this);
}

PlimParamEditorBool::~PlimParamEditorBool()
{
    stopListeningToSettings (this);
    toggle.removeListener (this);
}

int PlimParamEditorBool::getValue() { return toggle.getToggleState() ? 1 : 0; }

void PlimParamEditorBool::setValue (int value)
{
    // The inner jmax keeps the limits in order when the maximum is negative. With a maximum of 1 a
    // value of 5 is stored as 1. The switch is set from the parameter, not from the argument, so
    // the two agree.
    parameter->setValue (juce::jlimit (0, juce::jmax (0, parameter->getMaxValue()), value));
    toggle.setToggleState (parameter->getValue() != 0, juce::dontSendNotification);
}

juce::String PlimParamEditorBool::getValueText()
{
    const auto state = getValue();
    const auto& values = parameter->getEnumValues();
    const auto& texts = parameter->getEnumTexts();

    for (int i = 0; i < values.size(); ++i)
        if (values[i] == state)
            return texts[i];

    return {};
}

void PlimParamEditorBool::layoutControl (juce::Rectangle<int> area)
{
    const int m = PlimBaseEditor::getPanelMargin();
    const int d = PlimLayout::rowHeight();
    int x = area.getX(), w = area.getWidth();
    const int y = area.getY(), ah = area.getHeight();
    int s = PlimLayout::rnd ((float)d * 3.23f), g = 6, k = 0;

    if (isNameShown() && ah < m + 2 * d)
    {
        // Too low for a name row and a control row: the switch sits beside the name.
        const int skip = juce::jmin (w, getNameTextWidth() + 6);
        x += skip;
        w -= skip;
        g = 0;
        s = PlimLayout::rnd ((float)d * 2.25f);
        k = 4;
    }

    const int ry = y + (ah - d) / 2;
    // Each label gets half of what the switch and two gaps leave. With w = 200, g = 6 and s = 65
    // that is (200 - 12 - 65) / 2 = 61, and onLabel later takes the remaining 62. When the width
    // is too small the labels shrink to 0 first, then the gaps and the switch are cut to fit.
    const int sw = juce::jmax (0, juce::jmin (w, (w - 2 * g - s) / 2));
    offLabel.setBounds (x, ry, sw, d);

    const int g1 = juce::jmin (g, w - sw);
    const int rest = w - sw - g1;
    s = juce::jmin (rest, s);

    if (toggle.flatLook)
        toggle.setBounds (x + sw + g1, ry + k, juce::jmax (0, s), juce::jmax (0, d - 2 * k));
    else
        toggle.setBounds (x + sw + g1, ry, juce::jmax (0, s), d);

    const int g2 = juce::jmin (g, rest - s);
    onLabel.setBounds (x + sw + g1 + s + g2, ry, juce::jmax (0, rest - s - g2), d);
}

void PlimParamEditorBool::buttonClicked (juce::Button* button)
{
    if (button != &toggle)
        return;

    // The parameter is written before the message goes out, so a listener that reads it finds the
    // new state.
    parameter->setValue (toggle.getToggleState() ? 1 : 0);
    sendChangeMessage();
}

void PlimParamEditorBool::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! isSettings (source))
        return;

    toggle.flatLook = readSetting (PlimSettings::Keys::flatEffectControls);
    // The flat look uses different switch bounds in the low layout, so a changed setting needs a
    // new layout as well as a repaint.
    resized();
    toggle.repaint();
}
