/*
 * Photographs the effects editor, its docked parameters and the right side bar against an emulated
 * pedal, once in each theme. A patch of five effects is built from the device's own catalogue and
 * written to the current cell, then read back into each editor, so the panels show data that went
 * through the device. Besides saving the images, the test checks the layout that each window
 * height leads to and that no magenta pixel appears. The patch has to be written before an editor
 * is loaded.
 */
#include "cmn/ui/Canvas.h"
#include "zoom/editors/EditorsTestSupport.h"
#include "zoom/editors/EffectBlocksSupport.h"
#include "zoom/zxn_live/ZxnLiveFixture.h"

#include "cmn/ui/PeerInput.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBottomSideBar.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimEffectsPalette.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimRightSideBar.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/zxn/ZxNEffectFactory.h"

namespace
{
using namespace zxn_live_test;

using kz::test::countMagenta;

/** An emulated G3n whose current patch holds five effects of the catalogue, the first with a
    tempo-synced parameter at a note value; the editors' panels photographed in both themes. */
class EditorPanelsSnapshots : public ZxnLiveFixture
{
protected:
    // The base fixture comes first; the component maker and the editor hooks are then installed
    // before a test builds an editor.
    void SetUp() override
    {
        ZxnLiveFixture::SetUp();
        ZxNEffect::installMaker();
        PlimParamEditorBase::installEditorHooks();
    }

    // The maker is cleared after the base fixture has been torn down, so it stays in place until
    // then and does not reach later tests.
    void TearDown() override
    {
        ZxnLiveFixture::TearDown();
        ZxNEffectFactory::setEffectCompMaker (nullptr);
    }

    /** Writes five one-slot effects into the current cell; the first has a tempo parameter at its top
        value (a note). Returns that parameter's index. */
    int writeFiveEffectPatch()
    {
        PlimEffectInfoSet set;
        std::shared_ptr<PlimEffectInfo> synced;
        int syncedParam = -1;
        std::vector<std::shared_ptr<PlimEffectInfo>> others;

        for (const auto& [id, effect] : device->getEffectFactory()->getEffects())
        {
            // Keeps visible effects of one slot with at least three parameters, leaving out the
            // rhythm. Five of them then take five slots.
            if (effect == nullptr || effect->isEmpty() || id == ZxNDevice::rhythmEffectId ||
                effect->getNumParams() < 3 || effect->getSlots() != 1 || ! effect->isVisible())
                continue;

            // Marks the effect that has just been taken as the synced one, so that it is not added
            // to the others as well.
            bool tempo = false;
            for (int j = 0; j < effect->getNumParams(); ++j)
                if (synced == nullptr && effect->getParams()[(size_t)j]->getTempo() != 0)
                {
                    // The copies are changed further down, so the catalogue's own effects keep
                    // their values. After the first match synced is set and the test above fails
                    // for the remaining parameters and effects, so later tempo effects count as
                    // ordinary ones.
                    synced = effect->clone();
                    syncedParam = j;
                    tempo = true;
                }

            if (! tempo && others.size() < 4)
                others.push_back (effect->clone());
        }

        // -1 tells the caller that the catalogue cannot supply the patch; nothing has been written
        // to the device by then.
        if (synced == nullptr || others.size() < 4)
            return -1;

        set.effects.push_back (synced);
        set.effects.insert (set.effects.end(), others.begin(), others.end());
        // The fourth effect is switched off so that the pictures show both states.
        for (size_t i = 0; i < set.effects.size(); ++i)
            set.effects[i]->setOn (i == 3 ? 0 : 1);
        const auto& p = synced->getParams()[(size_t)syncedParam];
        // Tempo values sit at the top of a parameter's range, so its maximum is a note and not a
        // number.
        p->setValue (p->getMaxValue());
        set.patchVolume = 100;

        // The device lock is held from asking for the current cell to writing it, so the cell
        // cannot change in between.
        const juce::ScopedLock sl (device->getLock());
        device->setPresetEffects (device->getCurrentCell(), set, 0);
        return syncedParam;
    }

    /** The current patch loaded into the editor as the editor view does. */
    void load (PlimPresetEffectsEditor& editor)
    {
        // The effects and the selected index are read under one lock, so they belong to the same
        // patch.
        const juce::ScopedLock sl (device->getLock());
        PlimEffectInfoSet set;
        int selected = 0;
        device->getPresetEffects (device->getCurrentCell(), set, &selected);
        editor.setEffects (set, selected);
    }
};
} // namespace

TEST_F (EditorPanelsSnapshots, EffectsEditorDockedParametersAndRightSideBarInBothThemes)
{
    open();
    // Done once for both themes, as the panels read the patch and the test does not change it.
    const int syncedParam = writeFiveEffectPatch();
    ASSERT_GE (syncedParam, 0);
    kz::test::ScopedConfigHome configHome;
    editors_test::CommandRecordingApplication app;

    for (const bool dark : { false, true })
    {
        // Set before the windows are created, so they are built and painted in this theme. Each
        // panel has a block of its own, which destroys it before the next one opens.
        kz::test::ScopedTheme theme (dark);
        const juce::String suffix = dark ? "dark" : "standard";

        {
            // The whole editor: the chain of five, the first selected with its parameters under it.
            kz::test::TestWindow window (1100, 700);
            PlimPresetEffectsEditor editor (manager.get(), device.get(), nullptr);
            editor.createContent();
            window.addAndMakeVisible (editor);
            editor.setSize (1100, 700);
            load (editor);
            kz::test::pump (300);

            ASSERT_EQ (editor.getChain()->getNumItems(), 5);
            EXPECT_FALSE (editor.isParamsDocked());
            EXPECT_EQ (editor.getChain()->getSelectedIndex(), 0);
            // The index was found in the first effect of the patch, so it fits here only because
            // that effect is the selected one, as checked above.
            const auto p = editor.getSelectedEffect()->getParams()[(size_t)syncedParam];
            bool showsNote = false;
            // Editors are matched by parameter object. The text must differ from the maximum and
            // must not consist of digits alone; a text of digits would mean the value is shown as
            // a number.
            for (auto& e : editor.getParamEditors())
                if (e->getParameter() == p)
                    showsNote = e->isShowing() && e->getValueText() != juce::String (p->getMaxValue()) &&
                                ! e->getValueText().containsOnly ("0123456789");
            EXPECT_TRUE (showsNote) << "the tempo parameter shows a note";
            EXPECT_TRUE (editor.getDspLabel().getText().isEmpty()) << "the ZxN effects carry no DSP figure";
            EXPECT_EQ (countMagenta (editor.createComponentSnapshot (editor.getLocalBounds())), 0) << suffix;
            EXPECT_TRUE (kz::test::saveSnapshot (editor, "effects-editor-" + suffix).existsAsFile());
        }

        {
            // A low editor: the parameters in the bottom side bar, opened over the chain.
            kz::test::TestWindow window (1100, 380);
            PlimPresetEffectsEditor editor (manager.get(), device.get(), nullptr);
            editor.createContent();
            window.addAndMakeVisible (editor);
            editor.setSize (1100, 380);
            load (editor);
            // The low height makes the editor move its parameters into the bar, which may take a
            // few messages; the bar is used right after this.
            ASSERT_TRUE (kz::test::waitUntil ([&] { return editor.isParamsDocked(); }, 1000));
            auto* bar = editor.getBottomSideBar();
            bar->setState (cmn::BaseDockingPanel::expanded, false, false);
            // The bar's state has changed but the editor's size has not, so the layout is run by
            // hand.
            editor.resized();
            kz::test::pump (300);
            EXPECT_EQ (bar->getHeight(), PlimBottomSideBar::computeThickness());
            EXPECT_EQ (bar->getPages().getTabbedButtonBar().getTabButton (0)->getButtonText(),
                       editor.getSelectedEffect()->getName() + " parameters");
            EXPECT_TRUE (editor.getParamsPanel().isShowing());
            EXPECT_EQ (countMagenta (editor.createComponentSnapshot (editor.getLocalBounds())), 0) << suffix;
            EXPECT_TRUE (kz::test::saveSnapshot (editor, "effects-editor-docked-" + suffix).existsAsFile());

            // The same editor is folded again without animation, so that the picture shows the
            // collapsed strip and not a step on the way.
            bar->setState (cmn::BaseDockingPanel::collapsed, false, false);
            editor.resized();
            kz::test::pump (100);
            EXPECT_TRUE (kz::test::saveSnapshot (editor, "effects-editor-docked-collapsed-" + suffix).existsAsFile());
        }

        {
            // The right side bar with the palette of the first effect's category.
            kz::test::TestWindow window (700, 640);
            // The window is the bar's parent and is declared before it, so the bar is destroyed
            // first.
            PlimRightSideBar bar (&window, manager.get(), device.get());
            bar.dock (cmn::BaseDockingPanel::rightEdge);
            auto area = window.getLocalBounds();
            bar.placeInArea (area, bar.getCurrentThickness());
            auto list = bar.getListEditor();
            // The palette is not there as soon as the bar is docked, and the calls below would use
            // a null pointer without this wait.
            ASSERT_TRUE (kz::test::waitUntil ([&] { return list->getPalette() != nullptr; }, 2000));
            kz::test::pump (300);
            EXPECT_GT (list->getPalette()->getNumTiles(), 0);
            EXPECT_EQ (countMagenta (bar.createComponentSnapshot (bar.getLocalBounds())), 0) << suffix;
            EXPECT_TRUE (kz::test::saveSnapshot (bar, "right-side-bar-" + suffix).existsAsFile());
        }
    }
}
