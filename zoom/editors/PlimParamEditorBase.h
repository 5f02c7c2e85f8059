#pragma once

#include "cmn/ui/AppControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimParamInfo;

/** The panel that edits one effect parameter: the parameter's name above (or beside) a control, and
    the link between the control and the shared parameter record. The record is shared with the effect
    of the patch being edited, so writing its value is the edit; after a user's edit, and only then, the
    editor sends its change message. Loading a value never does.

    The four kinds are made by PlimParamInfo::createEditor once installEditorHooks has run. */
class PlimParamEditorBase : public juce::Component, public juce::ChangeBroadcaster
{
public:
    /** The command a right click posts: the menu of the selected effect. */
    static constexpr int effectOptionsCommand = 10026;

    explicit PlimParamEditorBase (std::shared_ptr<PlimParamInfo> parameter);
    ~PlimParamEditorBase() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The value the control shows, as a raw parameter value; the record's value here. */
    virtual int getValue();
    /** Writes the value into the record and shows it without any notification. */
    virtual void setValue (int value);
    /** Places the control in the area resized leaves for it; nothing here. */
    virtual void layoutControl (juce::Rectangle<int> area);
    /** The shown value as text; empty here. */
    virtual juce::String getValueText();
    /** Binds the editor to another record (of the same kind) and shows that record's value. */
    virtual void setParameter (std::shared_ptr<PlimParamInfo> parameter);

    /** The record edited. */
    const std::shared_ptr<PlimParamInfo>& getParameter() const noexcept { return parameter; }
    /** True when the editor shows the parameter's name. */
    bool isNameShown() const noexcept { return nameLabel.getParentComponent() == this; }

    /** Makes PlimParamInfo::createEditor build the editor of each parameter type (1 numeric, 2 list,
        3 switch, 4 numeric list) and getValueText read its text. Safe to call more than once. */
    static void installEditorHooks();

    /** A boolean of the application's settings, false without settings or value. */
    static bool readSetting (const char* key);
    /** The application's settings file, none when there is none. */
    static juce::PropertiesFile* getSettings();

protected:
    /** The width of the name's text in the theme's base font, rounded up. */
    int getNameTextWidth() const;
    /** Registers a listener to the settings file (the switch and knob looks follow it). */
    void listenToSettings (juce::ChangeListener* listener);
    /** Leaves the settings file's listeners, if it joined them. */
    void stopListeningToSettings (juce::ChangeListener* listener);
    /** True when the source of a change message is the settings file. */
    static bool isSettings (juce::ChangeBroadcaster* source);

    std::shared_ptr<PlimParamInfo> parameter;
    cmn::AppLabel nameLabel;

private:
    juce::PropertiesFile* settingsListenedTo = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamEditorBase)
};
