#pragma once

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimBottomSideBar.h"
#include "zoom/editors/PlimEffectsChain.h"
#include "zoom/editors/PlimParamSwitchControls.h"

#include <memory>
#include <vector>

class PlimEffectInfo;
class PlimEffectFactory;
class PlimEffectInfoSet;
class PlimParamInfo;
class PlimParamEditorBase;
class PlimPedalAssignEditor;

/** The central editor of a patch: its effects as a chain and, below it, the parameters of the selected
    effect, headed by the effect's on/off switch, name and description and its menu button. Above the
    chain it shows the patch's DSP load with a ten-segment meter and, on pedals with an expression pedal,
    the button of the pedal assignment. When the editor is too low for the parameters under the chain,
    the parameter panel moves into a bottom side bar that collapses by itself, and comes back once there
    is room again.

    Edits (a parameter, the chain, a switch, the pedal assignment) end in the editor's change message to
    the editor view, which reads the edited set with getEffects. Loading a set from the device
    (setEffects) runs with notifications suppressed, so that it does not travel back as an edit. */
class PlimPresetEffectsEditor : public PlimBaseEditor,
                                public juce::ChangeListener,
                                public juce::Button::Listener,
                                public PlimEffectsChain::Listener,
                                public PlimDeviceManager::Listener,
                                public cmn::BaseDockingPanel::Listener
{
public:
    static constexpr int pedalAssignCommand = 10025, effectOptionsCommand = 10026, rhythmCommand = 10044;
    static constexpr int rhythmEffectId = 0x1E000010;

    /** The panel of the selected effect's header and parameter editors. */
    class ParamsPanel : public juce::Component
    {
    public:
        explicit ParamsPanel (PlimPresetEffectsEditor& owner);
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        PlimPresetEffectsEditor& owner;
    };

    PlimPresetEffectsEditor (PlimDeviceManager* manager, PlimDevice* device, juce::Component* volumeEditor);
    ~PlimPresetEffectsEditor() override;

    void createContent() override;

    /** Appends the chain's effect records (the very records the editors edit) to the set and gives the
        selected index, and the pedal assignment the editor holds (with or without a selected block). */
    void getEffects (PlimEffectInfoSet& set, int& selected);
    /** Shows a set from the device; keeps the blocks when the effects are the same ones. */
    void setEffects (const PlimEffectInfoSet& set, int selected);
    /** Binds the shown parameter editors to the records of an effect without rebuilding them. */
    void refreshParamEditors (std::shared_ptr<PlimEffectInfo> effect);

    std::shared_ptr<PlimEffectInfo> getSelectedEffect() const { return selectedEffect; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    PlimEffectsChain* getChain() const noexcept { return chain.get(); }
    /** The bottom side bar the parameters dock into; none before createContent. */
    PlimBottomSideBar* getBottomSideBar() const noexcept { return bottomSideBar.get(); }
    /** Whether the parameter panel lives in the bottom side bar. */
    bool isParamsDocked() const noexcept { return paramsDocked; }
    /** Forward to the chain's append button (an effect drag starts and ends). */
    void hideAppendButton();
    void updateAppendButton();
    /** Opens the pedal assignment in a call-out at an area of the screen (empty: centred). */
    void showPedalAssignEditor (juce::Rectangle<int> area);
    /** The open pedal assignment editor, if any. */
    PlimPedalAssignEditor* getPedalAssignEditor() const;

    const std::vector<std::shared_ptr<PlimParamEditorBase>>& getParamEditors() const noexcept { return paramEditors; }
    ParamsPanel& getParamsPanel() noexcept { return *paramsPanel; }
    juce::Button& getPedalButton() noexcept { return pedalButton; }
    juce::Button& getOnOffSwitch() noexcept { return onOffSwitch; }
    juce::Button& getSecondSwitch() noexcept { return secondSwitch; }
    juce::Label& getDspLabel() noexcept { return dspLabel; }
    juce::Label& getEffectTitle() noexcept { return effectTitle; }
    /** The patch's DSP load in percent; -1 when the device has no DSP accounting or the load is not known. */
    int getDspPercent() const noexcept { return dspPercent; }
    /** The meter segments a DSP load lights: one per started ten percent, all ten from 90 on, none at 0. */
    static int getLitSegments (int percent) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    /** Draws the chain's panel; its frame marks the editor while the editor itself holds the keyboard focus
        (a Tab stop of its own, where the patch keys act on the patch shown). */
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void effectsChainChanged() override;
    void selectedEffectChanged() override;
    void rhythmStateChanged() override;
    void dockingPanelResized (cmn::BaseDockingPanel*, const juce::Rectangle<int>&, bool) override {}
    void dockingPanelStateChanged (cmn::BaseDockingPanel* panel, int state) override;

private:
    void updateDspMeter();
    void updateParamHeader (const std::shared_ptr<PlimEffectInfo>& effect);
    void layoutParamPanel (juce::Rectangle<int> area);
    void addParamEditor (const std::shared_ptr<PlimParamInfo>& param);
    void showParamEditors (int index, const std::shared_ptr<PlimEffectInfo>& effect);
    void clearParamEditors (bool forgetSelection);
    void clearChain();
    void rebuildChain (const PlimEffectInfoSet& set, int selected);
    bool differsFromChain (const PlimEffectInfoSet& set) const;
    void setPedalAssignment (int target, int parameter, int minimum, int maximum);
    void setParamsDocked (bool docked);
    /** Whether the editor is too low for the parameter panel under the chain. */
    bool needsParamsDocked() const;
    /** Moves the panel in or out of the bottom side bar later, as the editor's size then asks, unless the
        editor is gone by then. */
    void postParamsDocked();
    /** The editors' parameters for an effect, in editor order. */
    static std::vector<std::shared_ptr<PlimParamInfo>> shownParameters (const PlimEffectInfo& effect);
    int getChainAreaHeight() const;
    /** The collapsed strip the bottom side bar keeps while it is shown; 0 otherwise. */
    int getBottomBarStrip() const;
    int getVolumeEditorWidth() const;
    juce::Rectangle<int> getChainArea() const;
    juce::Rectangle<int> getParamsArea() const;
    void postCommand (int command);
    void applyFlatStyle();

    bool paramsDocked = false;
    std::shared_ptr<PlimEffectFactory> effectFactory;
    cmn::AppLabel chainLabel, dspLabel;
    int dspTextWidth = 0;
    int dspPercent = -1;
    cmn::SvgDrawableButton pedalButton;
    juce::WeakReference<PlimPedalAssignEditor> pedalEditor;
    std::shared_ptr<PlimEffectsChain> chain;
    int selectedIndex = -1;
    std::shared_ptr<PlimEffectInfo> selectedEffect;
    std::unique_ptr<ParamsPanel> paramsPanel;
    cmn::ContextMenuButton optionsButton;
    cmn::AppLabel effectTitle, onOffLabel;
    PlimOnOffButton onOffSwitch, secondSwitch;
    std::vector<std::shared_ptr<PlimParamEditorBase>> paramEditors;
    const int pictureGap = 4;
    juce::Rectangle<int> leftPictureArea, rightPictureArea;
    std::shared_ptr<PlimBottomSideBar> bottomSideBar;
    bool inLayout = false;
    juce::Component* volumeEditor;
    std::unique_ptr<juce::Drawable> leftPicture, rightPicture;
    int pedalTarget = 0, pedalParameter = 0, pedalMinimum = 0, pedalMaximum = 0;
    double lastMemoryUsage = 0.0;
    juce::PropertiesFile* settingsListenedTo = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimPresetEffectsEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimPresetEffectsEditor)
};
