/*
 * Checks the editor of an effect chain against a stub device, which supplies the DSP load,
 * capacity and slot count, with effects built from short XML strings. Sets go in through
 * setEffects and come back through getEffects as the same shared records, so comparing pointers
 * shows that the editor works in place. Change messages, simulated clicks and moves of the
 * parameter panel run on the message loop, so it has to be pumped before their results are read.
 * Most tests need no window; the docking ones use one, since they move the panel between parents
 * and ask whether it is showing.
 */
#include "EditorsTestSupport.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestApplication.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A device with a DSP figure and a five-position chain. */
struct DspDevice : QuietDevice
{
    double getDspCapacity() const override { return capacity; }
    // The figure is already a percentage and is not divided by the capacity: 44.6 with a capacity
    // of 250 is expected to read as 45%, not 18%.
    double getPresetDspLoad (int) override { return load; }
    int getNumEffectSlots() const override { return slots; }

    // A capacity of 0 makes the device one without DSP accounting, and a load of -1 makes the load
    // unknown. In both cases the editor reports -1 percent and leaves the label empty.
    double capacity = 250.0, load = 0.0;
    int slots = 5;
};

// The XML has to be well formed: juce::parseXML returns null for anything else, and the element is
// used straight away.
std::shared_ptr<PlimEffectInfo> makeEffect (const juce::String& xml)
{
    auto element = juce::parseXML (xml);
    auto effect = std::make_shared<PlimEffectInfo> (nullptr);
    effect->fromXml (*element);
    return effect;
}

// Gives an effect with two numeric parameters, hence the two parameter editors the tests expect.
// The name follows the id: 2 becomes FX2, which the docking test reads back as the tab text "FX2
// parameters".
std::shared_ptr<PlimEffectInfo> effectWithId (int id)
{
    return makeEffect ("<effect id=\"" + juce::String (id) + "\" name=\"FX" + juce::String (id) +
                       "\"><param name=\"Gain\" type=\"1\" max=\"100\"/><param name=\"Tone\" type=\"1\" max=\"50\"/>"
                       "</effect>");
}

// Builds new records on every call. Two sets with equal ids therefore hold different objects,
// which lets a test tell whether the editor took over the new records or kept the old ones.
PlimEffectInfoSet setOf (std::initializer_list<int> ids)
{
    PlimEffectInfoSet set;
    for (auto id : ids)
        set.effects.push_back (effectWithId (id));
    return set;
}

// A juce::ChangeBroadcaster delivers sendChangeMessage later, from the message loop, and merges
// calls made before that into one callback. The count is therefore meaningful only after a pump,
// and edits that should be counted apart need a pump between them.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct EffectsEditor : ::testing::Test
{
    void SetUp() override
    {
        PlimParamEditorBase::installEditorHooks();
        editor.createContent();
        editor.setSize (900, 600);
        editor.addChangeListener (&changes);
    }
    // The counter is declared after the editor and so is destroyed before it. Removing it here
    // keeps the editor from holding a listener that no longer exists.
    void TearDown() override { editor.removeChangeListener (&changes); }

    StandardTheme theme;
    // Declared before the editor, which is given its address, so that it outlives the editor.
    DspDevice device;
    PlimPresetEffectsEditor editor{ nullptr, &device, nullptr };
    ChangeCounter changes;
};
} // namespace

TEST (EffectsEditorMeter, SegmentsLitByTheDspLoad)
{
    struct Case
    {
        int percent, lit;
    };
    // Above zero, a segment lights as soon as its ten percent begin: 9 gives 9 / 10 + 1 = 1, 10
    // gives 2 and 89 gives 9. Zero lights none, and loads past 100 stay at the ten segments there
    // are.
    for (const auto& c : { Case{ 0, 0 }, Case{ 1, 1 }, Case{ 9, 1 }, Case{ 10, 2 }, Case{ 45, 5 }, Case{ 89, 9 },
                           Case{ 90, 10 }, Case{ 130, 10 } })
        EXPECT_EQ (PlimPresetEffectsEditor::getLitSegments (c.percent), c.lit) << c.percent;
}

TEST_F (EffectsEditor, DspLabelShowsTheLoadAndNothingWithoutDspAccounting)
{
    device.load = 44.6;
    editor.setEffects (setOf ({ 1, 2 }), 0);
    EXPECT_EQ (editor.getDspPercent(), 45);
    EXPECT_EQ (editor.getDspLabel().getText(), "DSP Load: 45%");

    // Halves go to the even percent.
    struct Case
    {
        double load;
        const char* text;
    };
    // 44.5 and 45.5 lie halfway between two integers and go to 44 and 46, while 44.49 and 44.51
    // show that the nearest integer wins on either side of the half. Rounding halves up would turn
    // 0.5 into 1%.
    for (const auto& c : { Case{ 44.5, "DSP Load: 44%" }, Case{ 45.5, "DSP Load: 46%" }, Case{ 0.5, "DSP Load: 0%" },
                           Case{ 44.49, "DSP Load: 44%" }, Case{ 44.51, "DSP Load: 45%" } })
    {
        device.load = c.load;
        editor.setEffects (setOf ({ 1, 2 }), 0);
        EXPECT_EQ (editor.getDspLabel().getText(), c.text) << c.load;
    }

    // The load of this device stays at 0.0, a figure that would otherwise show as 0%, so the empty
    // label can come only from the missing capacity.
    DspDevice classic;
    classic.capacity = 0.0;
    PlimPresetEffectsEditor plain (nullptr, &classic, nullptr);
    plain.createContent();
    plain.setEffects (setOf ({ 1 }), 0);
    EXPECT_EQ (plain.getDspPercent(), -1);
    EXPECT_TRUE (plain.getDspLabel().getText().isEmpty());
}

TEST_F (EffectsEditor, AnUnknownLoadShowsNeitherFigureNorMeterAndALaterKnownOneComesBack)
{
    // The meter's row under the label, counted in the colour of its first segments.
    auto meterPixels = [this]
    {
        // The label's bounds are moved down by the label's own height and cut to two pixels, which
        // gives a thin strip directly below it. Only exact matches of the colour count, so blended
        // edge pixels are left out.
        const auto area =
            editor.getDspLabel().getBounds().translated (0, editor.getDspLabel().getHeight()).withHeight (2);
        const auto image = editor.createComponentSnapshot (area);
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getARGB() == 0xFF01E104 ? 1 : 0;
        return lit;
    };

    device.load = 44.6;
    editor.setEffects (setOf ({ 1, 2 }), 0);
    EXPECT_EQ (editor.getDspLabel().getText(), "DSP Load: 45%");
    EXPECT_GT (meterPixels(), 0);

    // An effect without a DSP figure: the load is not known, and nothing stale stays behind.
    device.load = -1.0;
    editor.setEffects (setOf ({ 1, 3 }), 0);
    EXPECT_EQ (editor.getDspPercent(), -1);
    EXPECT_TRUE (editor.getDspLabel().getText().isEmpty());
    EXPECT_EQ (meterPixels(), 0);

    // Zero differs from unknown: the label returns with 0%, but the meter stays dark because
    // getLitSegments gives 0 for it.
    device.load = 0.0;
    editor.setEffects (setOf ({ 4 }), 0);
    EXPECT_EQ (editor.getDspLabel().getText(), "DSP Load: 0%") << "a known load of nothing is still shown";
    EXPECT_EQ (meterPixels(), 0);
}

TEST_F (EffectsEditor, LoadingTheSameEffectsKeepsTheBlocksAndSwapsTheRecordsWithoutNotifying)
{
    editor.setEffects (setOf ({ 1, 2, 3 }), 1);
    auto* chain = editor.getChain();
    ASSERT_EQ (chain->getNumItems(), 3);
    // A SafePointer becomes null when its component is deleted. Raw pointers could not prove a
    // rebuild, since a new block may be allocated at the address of an old one.
    std::vector<juce::Component::SafePointer<PlimEffectComp>> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.emplace_back (chain->getItem (i));
    ASSERT_EQ (editor.getParamEditors().size(), 2u);
    auto* firstEditor = editor.getParamEditors()[0].get();

    auto again = setOf ({ 1, 2, 3 });
    // The value is written before the set is loaded, and into the selected effect, so the old
    // parameter editor can show 77 only if it was bound to the new record.
    again.effects[1]->setParamValue (0, 77);
    editor.setEffects (again, 1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (chain->getItem (i), blocks[(size_t)i].getComponent());
        EXPECT_EQ (chain->getItem (i)->getEffectInfo(), again.effects[(size_t)i]);
    }
    EXPECT_EQ (editor.getParamEditors()[0].get(), firstEditor) << "the parameter editors are rebound, not rebuilt";
    EXPECT_EQ (firstEditor->getValue(), 77);
    EXPECT_EQ (firstEditor->getParameter(), again.effects[1]->getParams()[0]);

    // Only the middle id differs, yet the block of the unchanged first effect is replaced too: one
    // changed id is enough to give up reuse for the whole chain.
    editor.setEffects (setOf ({ 1, 4, 3 }), 1);
    EXPECT_EQ (blocks[0].getComponent(), nullptr) << "a changed id rebuilds the blocks";

    // A selected index past the last block selects nothing.
    editor.setEffects (setOf ({ 5, 6 }), 7);
    EXPECT_EQ (chain->getSelectedIndex(), -1);
    // Gives any change message posted by the loads above time to arrive; without the pump a count
    // of 0 would prove nothing.
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 0) << "loading is not an edit";
}

TEST_F (EffectsEditor, ParameterEditsAndPedalAssignmentReachTheEditorView)
{
    auto set = setOf ({ 1, 2 });
    set.pedalTarget = 4;
    set.pedalParameter = 2;
    set.pedalMinimum = 5;
    set.pedalMaximum = 60;
    editor.setEffects (set, 0);
    // Flushes whatever loading might have posted, so that the single change counted further down
    // belongs to the knob.
    kz::test::pump (30);
    ASSERT_EQ (changes.count, 0);

    auto* knob = dynamic_cast<PlimParamEditorNum*> (editor.getParamEditors()[0].get());
    ASSERT_NE (knob, nullptr);
    // The synchronous notification writes the value into the effect before the call returns. The
    // editor's own change message still waits for the pump.
    knob->getKnob().setValue (42, PlimParamNumControl::syncNotification);
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 1);

    PlimEffectInfoSet read;
    // Neither a valid index nor the -1 used for no selection, so the check fails if getEffects
    // leaves the variable alone.
    int selected = -2;
    editor.getEffects (read, selected);
    EXPECT_EQ (selected, 0);
    ASSERT_EQ (read.effects.size(), 2u);
    EXPECT_EQ (read.effects[0], set.effects[0]) << "the very records the editors edit";
    EXPECT_EQ (read.effects[0]->getParamValue (0), 42);
    EXPECT_EQ (read.pedalTarget, 4);
    EXPECT_EQ (read.pedalMaximum, 60);
}

TEST_F (EffectsEditor, TwoParameterSetsShowThePageTheLastParameterPicks)
{
    juce::String xml = "<effect id=\"9\" name=\"Dual\" pset=\"2\">";
    for (int i = 0; i < 9; ++i)
        xml << "<param name=\"P" << i << "\" type=\"1\" max=\"3\"/>";
    xml << "</effect>";
    PlimEffectInfoSet set;
    set.effects.push_back (makeEffect (xml));
    // The ninth parameter chooses between two pages of four. Its value 1 picks the second page, so
    // the first four editors show parameters 4 to 7, and the fifth shows the chooser itself, at
    // index 8.
    set.effects[0]->setParamValue (8, 1);
    editor.setEffects (set, 0);

    const auto& params = set.effects[0]->getParams();
    const auto& editors = editor.getParamEditors();
    ASSERT_EQ (editors.size(), 5u);
    for (size_t j = 0; j < 4; ++j)
        EXPECT_EQ (editors[j]->getParameter(), params[4 + j]);
    EXPECT_EQ (editors[4]->getParameter(), params[8]);

    // Two sets and no parameters at all: nothing to page, nothing shown.
    PlimEffectInfoSet empty;
    empty.effects.push_back (makeEffect ("<effect id=\"10\" name=\"Empty\" pset=\"2\"/>"));
    editor.setEffects (empty, 0);
    EXPECT_TRUE (editor.getParamEditors().empty());
}

TEST_F (EffectsEditor, EffectsOverTheLimitOrNotInstalledShowNoParameters)
{
    auto set = setOf ({ 1, 2 });
    // The flag is set on the second effect, which is also the one selected below, so the empty
    // parameter list and the hidden switch are those of a flagged effect.
    set.effects[1]->setSlotFlag (true);
    editor.setEffects (set, 1);
    EXPECT_TRUE (editor.getParamEditors().empty());
    EXPECT_FALSE (editor.getOnOffSwitch().isVisible());
}

TEST_F (EffectsEditor, OnOffSwitchWritesTheEffectAndAlwaysOnEffectsHaveNone)
{
    auto set = setOf ({ 1 });
    // Set explicitly so that the click below has a known state to turn off, whatever a new effect
    // starts with.
    set.effects[0]->setOn (1);
    set.effects.push_back (makeEffect (
        "<effect id=\"3\" name=\"Amp\" always_on=\"1\"><param name=\"Gain\" type=\"1\" max=\"100\"/></effect>"));
    editor.setEffects (set, 0);
    ASSERT_TRUE (editor.getOnOffSwitch().isVisible());
    EXPECT_TRUE (editor.getOnOffSwitch().getToggleState());

    // triggerClick posts the click instead of running it, so both the write to the effect and the
    // change message happen inside the pump.
    editor.getOnOffSwitch().triggerClick();
    kz::test::pump (30);
    EXPECT_EQ (set.effects[0]->getOn(), 0);
    EXPECT_EQ (changes.count, 1);

    ASSERT_TRUE (set.effects[1]->isAlwaysOn());
    editor.getChain()->selectItem (1);
    EXPECT_FALSE (editor.getOnOffSwitch().isVisible());
}

TEST_F (EffectsEditor, TheChainIsTheEditableEffectsChainAndItsChangesAreEdits)
{
    auto set = setOf ({ 1, 2, 3 });
    // The flag goes on an effect that is neither selected nor switched later. When it is found
    // cleared, the switching of another effect must have cleared the marks across the chain.
    set.effects[2]->setSlotFlag (true);
    editor.setEffects (set, 0);
    auto* chain = editor.getChain();
    ASSERT_NE (chain, nullptr);
    EXPECT_TRUE (chain->isEditingActive());
    EXPECT_EQ (chain->getCapacity(), device.getChainLength());
    ASSERT_EQ (chain->getNumItems(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (chain->getItem (i)->getEffectInfo(), set.effects[(size_t)i]) << "the very records";
        EXPECT_EQ (chain->getItem (i)->getEditingMode(), PlimEffectComp::chainMode);
    }
    EXPECT_EQ (chain->getSelectedIndex(), 0);
    EXPECT_EQ (editor.getSelectedEffect(), set.effects[0]);

    // Clicking another block shows its parameters and is an edit (the selection travels with the patch).
    chain->getItem (1)->triggerClick();
    kz::test::pump (30);
    EXPECT_EQ (chain->getSelectedIndex(), 1);
    EXPECT_EQ (editor.getSelectedEffect(), set.effects[1]);
    ASSERT_EQ (editor.getParamEditors().size(), 2u);
    EXPECT_EQ (editor.getParamEditors()[0]->getParameter(), set.effects[1]->getParams()[0]);
    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (editor.isChanged());

    // Switching an effect in the chain is an edit that also clears the over-limit marks.
    const int wasOn = set.effects[1]->getOn();
    // Goes through the chain and not the header switch, to show that the header is updated from
    // the other side as well.
    chain->toggleEffectOnOff (chain->getItem (1));
    EXPECT_EQ (set.effects[1]->getOn(), wasOn != 0 ? 0 : 1);
    EXPECT_EQ (editor.getOnOffSwitch().getToggleState(), wasOn == 0) << "the header follows the chain";
    EXPECT_FALSE (set.effects[2]->getSlotFlag());
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 2);

    PlimEffectInfoSet read;
    int selected = -1;
    editor.getEffects (read, selected);
    EXPECT_EQ (selected, 1);
    // Compares shared pointers, so the records must be the same objects in the same order, not
    // just equal effects.
    EXPECT_EQ (read.effects, set.effects);
}

namespace
{
/** The effects editor in a window of its own, as the editor view shows it. */
struct DockingEffectsEditor : ::testing::Test
{
    void SetUp() override
    {
        PlimParamEditorBase::installEditorHooks();
        editor.createContent();
        window.addAndMakeVisible (editor);
    }

    /** Sizes the editor and lets a posted move of the parameter panel run. */
    void size (int w, int h)
    {
        editor.setSize (w, h);
        kz::test::pump (50);
    }

    // Members are destroyed in reverse order, so the editor goes first, while its window, device
    // and theme and the application still exist.
    kz::test::ScopedConfigHome configHome;
    kz::test::TestApplication app;
    StandardTheme theme;
    DspDevice device;
    kz::test::TestWindow window{ 1000, 800 };
    PlimPresetEffectsEditor editor{ nullptr, &device, nullptr };
};
} // namespace

TEST_F (DockingEffectsEditor, ALowEditorDocksTheParametersIntoTheBottomBarAndATallerOneTakesThemBack)
{
    auto set = setOf ({ 1, 2 });
    editor.setEffects (set, 1);
    // By the rule worked out below, 600 leaves 600 - 200 = 400 for the parameters, well over the
    // 270 they need, so the panel stays in the editor.
    size (900, 600);
    auto* bar = editor.getBottomSideBar();
    ASSERT_NE (bar, nullptr);
    EXPECT_FALSE (editor.isParamsDocked());
    EXPECT_FALSE (bar->isVisible());
    EXPECT_EQ (editor.getParamsPanel().getParentComponent(), &editor);

    // 900 wide, five positions: the chain would take min(270, H / 3); 390 - 130 is below 15 x 18 = 270.
    size (900, 390);
    ASSERT_TRUE (editor.isParamsDocked());
    EXPECT_TRUE (bar->isVisible());
    EXPECT_EQ (editor.getParamsPanel().getParentComponent(), bar->getContentHolder());
    EXPECT_TRUE (editor.getParamsPanel().isVisible());
    EXPECT_EQ (bar->getPages().getTabbedButtonBar().getTabButton (0)->getButtonText(), "FX2 parameters");
    EXPECT_EQ (bar->getBottom(), 390);
    EXPECT_EQ (bar->getWidth(), 900);
    // The chain has the whole height above the bar's collapsed strip.
    const int strip = cmn::BaseDockingPanel::getCollapsedThickness();
    EXPECT_LE (editor.getChain()->getBottom(), 390 - strip);
    EXPECT_GT (editor.getChain()->getHeight(), 130) << "taller than an undocked chain";

    // Expanded, the bar lies over the chain; a click on the editor itself folds it away.
    bar->setState (cmn::BaseDockingPanel::expanded, false, true);
    // Called by hand because the size has not changed, and JUCE does not call resized when a
    // component is given the bounds it already has.
    editor.resized();
    EXPECT_EQ (bar->getHeight(), 270);
    EXPECT_GT (editor.getParamsPanel().getHeight(), 100) << "the panel fills the bar's page";
    editor.mouseDown (mouseAt (editor, { 3.0f, 3.0f }, {}, { 3.0f, 3.0f }));
    EXPECT_EQ (bar->getState(), cmn::BaseDockingPanel::collapsed);

    // No effect selected: the tab says so.
    editor.setEffects (PlimEffectInfoSet(), 0);
    EXPECT_EQ (bar->getPages().getTabbedButtonBar().getTabButton (0)->getButtonText(), "No parameters");

    editor.setEffects (set, 0);
    size (900, 700);
    EXPECT_FALSE (editor.isParamsDocked());
    EXPECT_FALSE (bar->isVisible());
    EXPECT_EQ (editor.getParamsPanel().getParentComponent(), &editor);
    // The bar must let go of the panel as well; otherwise it would still refer to content that now
    // belongs to the editor.
    EXPECT_EQ (bar->getContentHolder()->getContent(), nullptr);
    EXPECT_GT (editor.getParamsPanel().getY(), editor.getChain()->getBottom());
    EXPECT_EQ (editor.getParamEditors().size(), 2u);
    // isShowing needs every parent to be visible and the top one to be on screen, so it also
    // catches a panel that was moved back but left hidden.
    EXPECT_TRUE (editor.getParamEditors()[0]->isShowing());
}

TEST_F (DockingEffectsEditor, AMoveDecidedAtOneSizeIsDecidedAgainWhenItRuns)
{
    editor.setEffects (setOf ({ 1 }), 0);
    // Laid out while still small, then given room before the posted move runs: it stays undocked.
    editor.setSize (900, 300);
    // Follows without a pump, which is why the fixture's size helper is not used here. At a height
    // of 300 the panel would get only 200 and a move is due; at 700 it gets 467, and the move has
    // to notice that when it runs.
    editor.setSize (900, 700);
    kz::test::pump (50);
    EXPECT_FALSE (editor.isParamsDocked());
    EXPECT_EQ (editor.getParamsPanel().getParentComponent(), &editor);

    // The editor gone before the move runs: nothing happens.
    {
        PlimPresetEffectsEditor shortLived (nullptr, &device, nullptr);
        shortLived.createContent();
        shortLived.setSize (900, 300);
    }
    // The editor was destroyed with its move still queued. The pump runs that message, and the
    // test passes if the callback touches nothing of the deleted editor.
    kz::test::pump (50);
}

TEST_F (DockingEffectsEditor, ADeviceWithoutChainPositionsLaysOutWithoutDividingByZero)
{
    DspDevice none;
    none.slots = 0;
    PlimPresetEffectsEditor empty (nullptr, &none, nullptr);
    empty.createContent();
    window.addAndMakeVisible (empty);
    // Covers a roomy size, a low one and an empty one. The pump after each lets a posted panel
    // move run with zero positions too.
    for (const auto& size : { juce::Point<int> (900, 600), juce::Point<int> (900, 200), juce::Point<int> (0, 0) })
    {
        empty.setSize (size.x, size.y);
        kz::test::pump (30);
        empty.setEffects (setOf ({ 1 }), 0);
        EXPECT_EQ (empty.getChain()->getCapacity(), 0);
        EXPECT_GE (empty.getChain()->getWidth(), 0);
        // Taking a snapshot runs the paint code, where a width per position could also be
        // computed. The area is kept at one pixel or more because an image cannot have a size of
        // zero.
        empty.createComponentSnapshot (
            empty.getLocalBounds().withSize (juce::jmax (1, size.x), juce::jmax (1, size.y)));
    }
    EXPECT_EQ (empty.getChain()->getNumItems(), 1) << "the patch's effect is kept even where nothing fits";
    window.removeChildComponent (&empty);
}
