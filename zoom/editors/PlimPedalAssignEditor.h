#pragma once

#include "cmn/ui/AppControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PlimDevice;
class PlimEffectInfo;
class PlimParamEditorBase;

/** The list item id of an expression-pedal assignment entry: (target << 9) | (parameter << 1) | 1, with
    target and parameter each taken modulo 256. Ids are odd, so 0 (no selection) never names an entry. */
struct PedalAssignItemId
{
    static constexpr int noAssign = 1, autoAssign = 513, inputVolume = 1025, outputVolume = 4097;

    static int make (int target, int parameter) noexcept
    {
        return ((target & 0xFF) << 9) | ((parameter & 0xFF) << 1) | 1;
    }
    static int getTarget (int id) noexcept { return (id >> 9) & 0xFF; }
    static int getParameter (int id) noexcept { return (id >> 1) & 0xFF; }
};

/** The panel that sets what the expression pedal controls in the current patch: a target (none, auto,
    the input or output volume, or an assignable parameter of a chain effect) and the values at pedal up
    (minimum) and pedal down (maximum), edited with the target parameter's own kind of editor. Shown in
    a call-out by the patch effects editor, which reads the assignment back at every change message. */
class PlimPedalAssignEditor : public juce::Component,
                              public juce::ComboBox::Listener,
                              public juce::ChangeListener,
                              public juce::ChangeBroadcaster
{
public:
    PlimPedalAssignEditor (PlimDevice* device, const std::vector<std::shared_ptr<PlimEffectInfo>>& effects,
                           int selectedIndex);
    ~PlimPedalAssignEditor() override;

    /** Shows an assignment: refills the list, selects its entry (none when it is not listed) and shows
        its range. While the same entry stays selected the value editors are kept (one may be in the
        user's hand) and only take the new values. */
    void setAssignment (int target, int parameter, int minimum, int maximum);

    /** The selected entry's id; 0 when nothing is selected. */
    int getSelectedItemId() const;
    /** The target and parameter of the selected entry (0 and 0 without selection). */
    int getTarget() const;
    int getParameter() const;
    /** The values of the minimum and maximum editors; 0 without that editor. */
    int getMinimum() const;
    int getMaximum() const;

    /** Closes the call-out the editor sits in. */
    void closeCallOut();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    cmn::AppComboBox& getTargetList() noexcept { return targetList; }
    PlimParamEditorBase* getMinimumEditor() const noexcept { return minimumEditor.get(); }
    PlimParamEditorBase* getMaximumEditor() const noexcept { return maximumEditor.get(); }
    cmn::AppLabel& getMinimumLabel() noexcept { return minimumLabel; }
    cmn::AppLabel& getMaximumLabel() noexcept { return maximumLabel; }

private:
    void fillTargets();
    std::shared_ptr<PlimParamEditorBase> createValueEditor (int id, bool isMinimum);
    void rebuildValueEditors();
    void removeValueEditors();

    std::vector<std::shared_ptr<PlimEffectInfo>> effects;
    int target = 0, parameter = 0, minimum = 0, maximum = 0;
    cmn::AppLabel captionLabel;
    cmn::AppComboBox targetList;
    cmn::AppLabel minimumLabel;
    std::shared_ptr<PlimParamEditorBase> minimumEditor;
    cmn::AppLabel maximumLabel;
    std::shared_ptr<PlimParamEditorBase> maximumEditor;
    int columnWidth = 0;
    int lastBuiltId = -1;
    int currentItemId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimPedalAssignEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimPedalAssignEditor)
};
