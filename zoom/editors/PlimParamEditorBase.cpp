/*
 * Holds what the parameter editors share: the name label, the layout around the control, access to
 * the record and the link to the settings. resized works out the control's area and passes it to
 * the virtual layoutControl, while getValue and setValue go to the record unless a derived editor
 * overrides them. The settings file is looked up afresh on each use, and its address is kept only
 * to leave its listeners later. installEditorHooks gives PlimParamInfo the functions that build an
 * editor and read its text.
 */
#include "zoom/editors/PlimParamEditorBase.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBool.h"
#include "zoom/editors/PlimParamEditorEnum.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimParamEditorNumList.h"

#include <cmath>

PlimParamEditorBase::PlimParamEditorBase (std::shared_ptr<PlimParamInfo> p)
    : parameter (std::move (p))
{
    // Without a name the label is never added, so isNameShown stays false and the control gets the
    // full height.
    if (parameter != nullptr && parameter->getName().isNotEmpty())
    {
        nameLabel.setText (parameter->getName() + ":", juce::dontSendNotification);
        nameLabel.setJustificationType (juce::Justification::centredLeft);
        nameLabel.setOpaque (false);
        addAndMakeVisible (nameLabel);
    }

    // JUCE does not draw what lies behind an opaque component, so paint has to cover the whole
    // area.
    setOpaque (true);
}

PlimParamEditorBase::~PlimParamEditorBase() = default;

void PlimParamEditorBase::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    if (auto* services = cmn::AppServices::get())
        services->postCommand (effectOptionsCommand);
}

void PlimParamEditorBase::paint (juce::Graphics& g) { PlimBaseEditor::paintPanelBackground (g, *this, isNameShown()); }

void PlimParamEditorBase::resized()
{
    const int m = PlimBaseEditor::getPanelMargin();
    const int rowHeight = PlimLayout::rowHeight();
    const int w = getWidth(), h = getHeight();

    // With m = 4, a row height of 20 and a panel of 100 by 60, this area is 84 by 52 at (8, 4). A
    // shown name moves the top down by 5, and the side margins leave 76 by 47 at (12, 9) for the
    // control.
    juce::Rectangle<int> area (2 * m, m, juce::jmax (0, w - 4 * m), juce::jmax (0, h - 2 * m));

    if (isNameShown())
    {
        nameLabel.setBounds (2 * m, m, juce::jmax (0, w - 4 * m), juce::jmax (0, rowHeight));
        // The control row starts a quarter row below the top of the name.
        area.removeFromTop (juce::jmin (rowHeight / 4, area.getHeight()));
    }

    // The control keeps m clear on both sides, so that it sits centred under the name.
    area.setX (area.getX() + m);
    // setX keeps the width, so the margins of both sides are taken off here.
    area.setWidth (juce::jmax (0, area.getWidth() - 2 * m));
    layoutControl (area);
}

int PlimParamEditorBase::getValue() { return parameter != nullptr ? parameter->getValue() : 0; }

void PlimParamEditorBase::setValue (int value)
{
    if (parameter != nullptr)
        parameter->setValue (value);
}

void PlimParamEditorBase::layoutControl (juce::Rectangle<int>) {}

juce::String PlimParamEditorBase::getValueText() { return {}; }

void PlimParamEditorBase::setParameter (std::shared_ptr<PlimParamInfo> p)
{
    if (p == nullptr)
        return;

    parameter = std::move (p);
    // This writes the record's own value back to it, which changes nothing there; the call is
    // virtual, so an overriding editor can update its control. No change message is sent.
    setValue (parameter->getValue());
}

int PlimParamEditorBase::getNameTextWidth() const
{
    // The label text includes the colon, so its width is counted too.
    return (int)std::ceil (cmn::getDefaultTheme().baseFont.getStringWidthFloat (nameLabel.getText()));
}

void PlimParamEditorBase::listenToSettings (juce::ChangeListener* listener)
{
    // One file is remembered at a time, and stopListeningToSettings must be given the same
    // listener.
    if ((settingsListenedTo = getSettings()) != nullptr)
        settingsListenedTo->addChangeListener (listener);
}

void PlimParamEditorBase::stopListeningToSettings (juce::ChangeListener* listener)
{
    // The settings may have been replaced since (tests do); only the file listened to is left.
    if (settingsListenedTo != nullptr && settingsListenedTo == getSettings())
        settingsListenedTo->removeChangeListener (listener);

    // Clearing the pointer makes a second call do nothing.
    settingsListenedTo = nullptr;
}

bool PlimParamEditorBase::isSettings (juce::ChangeBroadcaster* source)
{
    // The null check matters because getSettings may also return null, and two nulls must not
    // count as a match.
    return source != nullptr && source == getSettings();
}

bool PlimParamEditorBase::readSetting (const char* key)
{
    if (auto* settings = getSettings())
        return settings->getBoolValue (key, false);

    return false;
}

juce::PropertiesFile* PlimParamEditorBase::getSettings()
{
    auto* services = cmn::AppServices::get();
    return services != nullptr ? services->getSettings() : nullptr;
}

void PlimParamEditorBase::installEditorHooks()
{
    PlimParamInfo::setEditorHooks (
        [] (const std::shared_ptr<PlimParamInfo>& p) -> std::shared_ptr<PlimParamEditorBase>
        {
            // A missing parameter is treated as type 0, which falls to the default case. That case
            // returns an empty pointer, as for an unknown type, so the result has to be checked.
            switch (p != nullptr ? p->getType() : 0)
            {
            case 1:
                return std::make_shared<PlimParamEditorNum> (p);
            case 2:
                return std::make_shared<PlimParamEditorEnum> (p);
            case 3:
                return std::make_shared<PlimParamEditorBool> (p);
            case 4:
                return std::make_shared<PlimParamEditorNumList> (p);
            default:
                return {};
            }
        },
        [] (PlimParamEditorBase& editor) { return editor.getValueText(); });
}
