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
