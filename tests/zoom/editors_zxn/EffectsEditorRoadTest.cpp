#include "zoom/editors/EditorsTestSupport.h"
#include "zoom/zxn_live/ZxnLiveFixture.h"

#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"

namespace
{
using namespace zxn_live_test;

/** Plays the editor view's part between the effects editor and the device: an edit is written into the
    current cell and loaded into the pedal's edit buffer; a device change reloads the editor with its
    notifications suppressed. */
struct EditorViewHarness : juce::ChangeListener
{
    EditorViewHarness (PlimPresetEffectsEditor& e, PlimDevice& d)
        : editor (e),
          device (d)
    {
        editor.addChangeListener (this);
        device.addChangeListener (this);
    }

    ~EditorViewHarness() override
    {
        editor.removeChangeListener (this);
        device.removeChangeListener (this);
    }

    void reload()
    {
        PlimEffectInfoSet set;
        int selected = 0;
        {
            const juce::ScopedLock sl (device.getLock());
            device.getPresetEffects (device.getCurrentCell(), set, &selected);
        }
        editor.setNotificationsSuppressed (true);
        editor.setEffects (set, selected);
        editor.setNotificationsSuppressed (false);
    }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (source == &device)
        {
            reload();
            return;
        }

        const juce::ScopedLock sl (device.getLock());
        const auto cell = device.getCurrentCell();
        PlimEffectInfoSet current, edited;
        int selected = 0;
        device.getPresetEffects (cell, current, &selected);
        edited.patchVolume = current.patchVolume;
        edited.pedalTarget = current.pedalTarget;
        edited.pedalParameter = current.pedalParameter;
        edited.pedalMinimum = current.pedalMinimum;
        edited.pedalMaximum = current.pedalMaximum;
        editor.getEffects (edited, selected);
        editor.setChanged (false);
        if (device.setPresetEffects (cell, edited, selected))
            device.loadPresetToEditBuffer (true, device.getCellData (cell));
    }

    PlimPresetEffectsEditor& editor;
    PlimDevice& device;
};

class EffectsEditorRoad : public ZxnLiveFixture
{
protected:
    void SetUp() override
    {
        ZxnLiveFixture::SetUp();
        PlimParamEditorBase::installEditorHooks();
    }

    editors_test::StandardTheme theme;
};
} // namespace

TEST_F (EffectsEditorRoad, LoadingSendsNothingAndAKnobChangesExactlyItsParameterInTheEditBuffer)
{
    open();
    PlimPresetEffectsEditor editor (manager.get(), device.get(), nullptr);
    editor.createContent();
    editor.setSize (1000, 640);
    EditorViewHarness harness (editor, *device);

    pedal->getTraffic().clear();
    harness.reload();
    settle (150);
    EXPECT_TRUE (sent().empty()) << "loading the patch into the editors sends nothing";
    ASSERT_GT (editor.getChain()->getNumItems(), 0);

    // Select the first effect with a knob.
    PlimParamEditorNum* knobEditor = nullptr;
    int unit = -1, position = 0;
    for (int i = 0; i < editor.getChain()->getNumItems() && knobEditor == nullptr; ++i)
    {
        editor.getChain()->selectItem (i);
        for (auto& e : editor.getParamEditors())
            if ((knobEditor = dynamic_cast<PlimParamEditorNum*> (e.get())) != nullptr)
            {
                unit = i;
                break;
            }
        if (knobEditor == nullptr)
            position += editor.getChain()->getItemEffect (i)->getSlots();
    }
    ASSERT_NE (knobEditor, nullptr);
    settle (300);

    ZxnPatchImage before;
    ASSERT_TRUE (before.decode (bytesOf (pedal->getEditBuffer())));
    const auto paramIndex = [&]
    {
        const auto& params = editor.getChain()->getItemEffect (unit)->getParams();
        for (size_t j = 0; j < params.size(); ++j)
            if (params[j] == knobEditor->getParameter())
                return (int)j;
        return -1;
    }();
    ASSERT_GE (paramIndex, 0);
    const int oldValue = knobEditor->getValue();
    const int newValue = oldValue > 0 ? oldValue - 1 : oldValue + 1;

    auto& knob = knobEditor->getKnob();
    knob.setValue (newValue * knobEditor->getConversionStep() + knobEditor->getParameter()->getDisplayOffset(),
                   PlimParamNumControl::syncNotification);
    ASSERT_EQ (knobEditor->getValue(), newValue);

    ZxnPatchImage after;
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            return after.decode (bytesOf (pedal->getEditBuffer())) && after.units.size() > (size_t)unit &&
                   after.units[(size_t)unit].params[(size_t)paramIndex + 1] == newValue;
        },
        3000));

    // Exactly that parameter changed: the expected image is the old one with that one field set.
    auto expected = before;
    expected.units[(size_t)unit].params[(size_t)paramIndex + 1] = newValue;
    const auto size = (int)pedal->getEditBuffer().getSize();
    EXPECT_EQ (after.encode (size), expected.encode (size));
    juce::ignoreUnused (position);
}

TEST_F (EffectsEditorRoad, SnapshotsOfAPatchWithFiveEffectsInBothThemes)
{
    open();
    cmn::DarkGrayLookAndFeel dark;
    for (auto* lookAndFeel :
         { static_cast<cmn::BaseLookAndFeel*> (&theme.theme), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        editors_test::DefaultTheme asDefault (*lookAndFeel);
        PlimPresetEffectsEditor editor (manager.get(), device.get(), nullptr);
        editor.createContent();
        editor.setSize (1100, 700);

        // Five effects of the catalogue, one with a tempo-synced parameter at a note value.
        PlimEffectInfoSet set;
        std::shared_ptr<PlimEffectInfo> synced;
        int syncedParam = -1;
        std::vector<std::shared_ptr<PlimEffectInfo>> others;
        for (const auto& [id, effect] : device->getEffectFactory()->getEffects())
        {
            if (effect == nullptr || effect->isEmpty() || id == ZxNDevice::rhythmEffectId || effect->getNumParams() < 3)
                continue;
            for (int j = 0; j < effect->getNumParams() && synced == nullptr; ++j)
                if (effect->getParams()[(size_t)j]->getTempo() != 0)
                {
                    synced = effect->clone();
                    syncedParam = j;
                }
            if (others.size() < 4 && (synced == nullptr || synced->getPrototype() != effect.get()))
                others.push_back (effect->clone());
        }
        ASSERT_NE (synced, nullptr);
        set.effects.push_back (synced);
        set.effects.insert (set.effects.end(), others.begin(), others.end());
        ASSERT_EQ (set.effects.size(), 5u);
        synced->setOn (1);
        const auto& p = synced->getParams()[(size_t)syncedParam];
        p->setValue (p->getMaxValue()); // the top of the range is a note value
        editor.setEffects (set, 0);

        juce::Component window;
        window.setSize (editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible (editor);
        window.addToDesktop (0);
        window.setVisible (true);
        kz::test::pump (150);

        bool showsNote = false;
        for (auto& e : editor.getParamEditors())
            if (e->getParameter() == p)
                showsNote = e->getValueText() != juce::String (p->getMaxValue());
        EXPECT_TRUE (showsNote);
        EXPECT_FALSE (editor.getDspLabel().getText().isEmpty());
        EXPECT_TRUE (kz::test::saveSnapshot (editor, juce::String ("effects-editor-") +
                                                         (lookAndFeel->isDarkScheme() ? "dark" : "standard"))
                         .existsAsFile());
        window.removeChildComponent (&editor);
    }
}
