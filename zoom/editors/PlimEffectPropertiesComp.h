#pragma once

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimEditorViewHost;
class PlimEffectProperties;

/** The effect property sheet shown in a call-out: what the device knows of one effect (category, DSP
    need, version, installed state with an install or uninstall button, the models that have it, the
    favourite switch) and the patches that use it, with a button that takes the user to the chosen one.

    Rows whose text is empty are left out. Every button closes the call-out and posts its action to the
    editor view, which runs it once the call-out has gone (and not at all when the view has gone). The
    sheet reads its record once; an action's result shows the next time a sheet is opened. */
class PlimEffectPropertiesComp : public juce::Component, public juce::ListBoxModel, public juce::Button::Listener
{
public:
    /** What a button asks of the editor view. */
    enum Action
    {
        installAction = 1,
        uninstallAction = 2,
        goToPatchAction = 3,
        favouriteAction = 4
    };

    /** Builds the rows of the record and takes the sheet's size. The host (may be none) is the editor view
        that opened the sheet; it answers whether the effect can be installed and runs the actions. */
    PlimEffectPropertiesComp (PlimEditorViewHost* host, std::shared_ptr<PlimEffectProperties> properties);
    ~PlimEffectPropertiesComp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    void buttonClicked (juce::Button* button) override;

    /** Closes the call-out the sheet sits in (nothing outside one). */
    void dismissCallOut();
    /** Runs the action on the editor view later on the message thread; nothing once the view is gone. */
    static void postAction (PlimEditorViewHost* host, int action, int value);

    /** The sheet's fixed width. */
    static constexpr int sheetWidth = 380;
    /** The text of the "used in" row; _NUM_ stands for the number of patches. */
    static const char* const usedInText;
    /** The tooltip of the favourite row. */
    static const char* const favouriteTooltip;

    // The rows, for the editor view's tests and snapshots; none when the row is not shown.
    cmn::AppLabel* getCategoryValue() const noexcept { return categoryValue.get(); }
    cmn::AppLabel* getDspValue() const noexcept { return dspValue.get(); }
    cmn::AppLabel* getVersionValue() const noexcept { return versionValue.get(); }
    cmn::AppLabel* getInstalledValue() const noexcept { return installedValue.get(); }
    juce::TextButton* getInstallButton() const noexcept { return installButton.get(); }
    cmn::AppLabel* getAvailabilityValue() const noexcept { return availabilityValue.get(); }
    cmn::AppLabel* getUsedInLabel() const noexcept { return usedInLabel.get(); }
    cmn::AppListBox* getPatchList() const noexcept { return patchList.get(); }
    juce::TextButton* getGoToPatchButton() const noexcept { return goToPatchButton.get(); }
    cmn::AppLabel* getFavouriteLabel() const noexcept { return favouriteLabel.get(); }
    cmn::SwitchButton* getFavouriteSwitch() const noexcept { return favouriteSwitch.get(); }
    /** The caption labels of the shown rows, top to bottom as created. */
    juce::Array<cmn::AppLabel*> getCaptions() const;

private:
    std::unique_ptr<cmn::AppLabel> addLabel (const juce::String& text);
    static bool isYes (const juce::String& text);

    juce::WeakReference<PlimEditorViewHost> host;
    std::shared_ptr<PlimEffectProperties> properties;

    std::unique_ptr<cmn::AppLabel> categoryLabel, categoryValue;
    std::unique_ptr<cmn::AppLabel> dspLabel, dspValue;
    std::unique_ptr<cmn::AppLabel> versionLabel, versionValue;
    std::unique_ptr<cmn::AppLabel> installedLabel, installedValue;
    std::unique_ptr<juce::TextButton> installButton;
    std::unique_ptr<cmn::AppLabel> availabilityLabel, availabilityValue;
    std::unique_ptr<cmn::AppLabel> usedInLabel;
    std::unique_ptr<cmn::AppListBox> patchList;
    std::unique_ptr<juce::TextButton> goToPatchButton;
    std::unique_ptr<cmn::AppLabel> favouriteLabel;
    std::unique_ptr<cmn::SwitchButton> favouriteSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectPropertiesComp)
};
