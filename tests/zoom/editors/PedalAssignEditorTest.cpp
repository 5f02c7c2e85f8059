/*
 * Checks the pedal assignment panel: which targets its list offers, how a chosen entry turns into
 * target, parameter, minimum and maximum, and how the panel looks in its call-out. Effects are
 * parsed from small XML elements and handed over as a chain; setAssignment then loads a stored
 * assignment, and select plays the user's choice. An entry's id packs target and parameter, so the
 * ids expected here follow from chain position and parameter index. Change messages are posted, so
 * the tests run the message loop before counting them.
 */
#include "cmn/ui/Canvas.h"
#include "EditorsTestSupport.h"
#include "cmn/ui/CallOutDialog.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPedalAssignEditor.h"

#include <gtest/gtest.h>

#include <set>

using namespace editors_test;

namespace
{
/** An effect read from its catalogue element. */
std::shared_ptr<PlimEffectInfo> makeEffect (const juce::String& xml)
{
    // parseXML returns null for malformed text, so callers have to pass one complete, well-formed
    // element.
    auto element = juce::parseXML (xml);
    auto effect = std::make_shared<PlimEffectInfo> (nullptr);
    effect->fromXml (*element);
    return effect;
}

/** Three effects; the second has assignable parameters 0 and 3 (a 0..100 level and a 0..99 rate). */
std::vector<std::shared_ptr<PlimEffectInfo>> threeEffects()
{
    // Only parameters with a p attribute can be assigned, here Level and Rate. Comp and Delay add
    // no list entry but still take a place in the chain, which puts Phaser at position 1.
    return { makeEffect ("<effect id=\"1\" name=\"Comp\"><param name=\"Sense\" type=\"1\" max=\"10\"/></effect>"),
             makeEffect ("<effect id=\"2\" name=\"Phaser\">"
                         "<param name=\"Level\" type=\"1\" max=\"100\" p=\"1\"/>"
                         "<param name=\"Color\" type=\"1\" max=\"3\"/>"
                         "<param name=\"Mix\" type=\"1\" max=\"100\"/>"
                         "<param name=\"Rate\" type=\"1\" max=\"99\" p=\"2\"/></effect>"),
             makeEffect ("<effect id=\"3\" name=\"Delay\"><param name=\"Time\" type=\"1\" max=\"99\"/></effect>") };
}

// Counts delivered messages, not changes: several changes made before the message loop runs can
// arrive as one.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct PedalAssign : ::testing::Test
{
    // Runs before each test body, so the hooks are in place when the body builds its editor.
    void SetUp() override { PlimParamEditorBase::installEditorHooks(); }
    StandardTheme theme;
};

void select (PlimPedalAssignEditor& editor, int id)
{
    // The list tells its listeners within this call, as if the user had picked the entry.
    editor.getTargetList().setSelectedId (id, juce::sendNotificationSync);
    kz::test::pump (20); // change messages are coalesced until delivered
}
} // namespace

TEST (PedalAssignItemIds, EncodeTargetAndParameterModulo256AndAreAlwaysOdd)
{
    // An id is target x 512 + parameter x 2 + 1, with both numbers taken modulo 256. Target 4 and
    // parameter 5 give 2048 + 10 + 1 = 2059, and so do 260 and 261. The added 1 keeps an id from
    // being 0, which a JUCE combo box uses for no selection.
    EXPECT_EQ (PedalAssignItemId::make (0, 0), 1);
    EXPECT_EQ (PedalAssignItemId::make (1, 0), 513);
    EXPECT_EQ (PedalAssignItemId::make (2, 0), 1025);
    EXPECT_EQ (PedalAssignItemId::make (8, 0), 4097);
    EXPECT_EQ (PedalAssignItemId::make (4, 5), 2059);
    EXPECT_EQ (PedalAssignItemId::make (256 + 4, 256 + 5), 2059);
    EXPECT_EQ (PedalAssignItemId::getTarget (2059), 4);
    EXPECT_EQ (PedalAssignItemId::getParameter (2059), 5);
    EXPECT_EQ (PedalAssignItemId::getTarget (0), 0);
    EXPECT_EQ (PedalAssignItemId::getParameter (0), 0);
}

TEST_F (PedalAssign, ListsFixedEntriesAndAssignableParametersOfTheChain)
{
    PlimPedalAssignEditor editor (nullptr, threeEffects(), 0);
    editor.setAssignment (0, 0, 0, 0);
    auto& list = editor.getTargetList();

    const juce::StringArray texts{ "No assign",          "Auto assign",       "Input volume",
                                   "[ Phaser ] : Level", "[ Phaser ] : Rate", "Output volume" };
    // An effect's target is its chain position plus 3, and its parameter number is the index plus
    // 2. Phaser at position 1 has target 4; Level at index 0 gives 2048 + 4 + 1 = 2053, and Rate
    // at index 3 gives 2048 + 10 + 1 = 2059.
    const int ids[] = { 1, 513, 1025, 2053, 2059, 4097 };
    ASSERT_EQ (list.getNumItems(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ (list.getItemText (i), texts[i]);
        EXPECT_EQ (list.getItemId (i), ids[i]);
    }
    EXPECT_EQ (editor.getSelectedItemId(), 1);
}

TEST_F (PedalAssign, AssignmentRangeComesBackAfterSwitchingEntriesAndOthersStartFromDefaults)
{
    PlimPedalAssignEditor editor (nullptr, threeEffects(), 1);
    editor.setVisible (true);
    // Target 4 with parameter 5 is Phaser's Rate, here with limits narrower than its own 0 to 99.
    editor.setAssignment (4, 5, 10, 90);
    EXPECT_EQ (editor.getSelectedItemId(), 2059);
    ASSERT_NE (editor.getMinimumEditor(), nullptr);
    EXPECT_EQ (editor.getMinimum(), 10);
    EXPECT_EQ (editor.getMaximum(), 90);
    EXPECT_TRUE (editor.getMinimumEditor()->getParameter()->getName().isEmpty());

    ChangeCounter changes;
    editor.addChangeListener (&changes);

    select (editor, 2053);
    EXPECT_EQ (editor.getTarget(), 4);
    EXPECT_EQ (editor.getParameter(), 2);
    EXPECT_EQ (editor.getMinimum(), 0);
    EXPECT_EQ (editor.getMaximum(), 100) << "another parameter starts from its own range";

    // Back on the entry that setAssignment loaded, its 10 and 90 return instead of the parameter's
    // full range.
    select (editor, 2059);
    EXPECT_EQ (editor.getMinimum(), 10);
    EXPECT_EQ (editor.getMaximum(), 90);

    select (editor, PedalAssignItemId::inputVolume);
    EXPECT_EQ (editor.getMinimum(), 0);
    EXPECT_EQ (editor.getMaximum(), 100);
    kz::test::pump (30);
    // One message for each of the three selections; returning to the loaded entry counts as a
    // change too.
    EXPECT_EQ (changes.count, 3);

    // A value edit is reported as a change.
    auto* knobEditor = dynamic_cast<PlimParamEditorNum*> (editor.getMaximumEditor());
    ASSERT_NE (knobEditor, nullptr);
    // The knob tells its listeners at once, but the panel passes the edit on as a posted message,
    // so the count is read after the pump.
    knobEditor->getKnob().setValue (70, PlimParamNumControl::syncNotification);
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 4);
    EXPECT_EQ (editor.getMaximum(), 70);
    // changes is declared after editor and is destroyed before it, so it has to be unregistered
    // first.
    editor.removeChangeListener (&changes);
}

TEST_F (PedalAssign, SameAssignmentAgainKeepsTheValueEditorsAndTakesTheNewValues)
{
    PlimPedalAssignEditor editor (nullptr, threeEffects(), 1);
    editor.setAssignment (4, 5, 10, 90);
    auto* before = editor.getMinimumEditor();
    // A SafePointer turns null when its component is deleted, which shows whether the knob was
    // kept or replaced.
    juce::Component::SafePointer<juce::Component> knob (&dynamic_cast<PlimParamEditorNum*> (before)->getKnob());

    editor.setAssignment (4, 5, 12, 80);
    EXPECT_EQ (editor.getMinimumEditor(), before);
    EXPECT_NE (knob.getComponent(), nullptr) << "a knob in the user's hand survives a refresh";
    EXPECT_EQ (editor.getMinimum(), 12);
    EXPECT_EQ (editor.getMaximum(), 80);

    // Target 2 is the input volume, another entry, so the old knob has to go and new value editors
    // take the new limits.
    editor.setAssignment (2, 0, 5, 60);
    EXPECT_EQ (knob.getComponent(), nullptr);
    EXPECT_EQ (editor.getMinimum(), 5);
    EXPECT_EQ (editor.getMaximum(), 60);
}

TEST_F (PedalAssign, AssignmentNoLongerListedSelectsNothingAndReadsZeros)
{
    PlimPedalAssignEditor editor (nullptr, threeEffects(), 0);
    editor.setAssignment (6, 2, 10, 90); // the effect at chain position 3 was removed
    // The id would be 6 x 512 + 2 x 2 + 1 = 3077, which the list built from three effects does not
    // hold.
    EXPECT_EQ (editor.getSelectedItemId(), 0);
    EXPECT_EQ (editor.getMinimumEditor(), nullptr);
    EXPECT_EQ (editor.getMaximumEditor(), nullptr);
    EXPECT_EQ (editor.getTarget(), 0);
    EXPECT_EQ (editor.getParameter(), 0);
    // The 10 and 90 passed in are not handed back while nothing is selected.
    EXPECT_EQ (editor.getMinimum(), 0);
    EXPECT_EQ (editor.getMaximum(), 0);
}

TEST_F (PedalAssign, NoOrAutoAssignHideTheValuesAndShrinkThePanel)
{
    PlimPedalAssignEditor editor (nullptr, threeEffects(), 0);
    editor.setAssignment (2, 0, 20, 80);
    const int m = PlimBaseEditor::getPanelMargin(), rowHeight = PlimLayout::rowHeight();
    // Eight margins and two rows are the height without the value controls, so with them shown the
    // panel has to be taller.
    EXPECT_GT (editor.getHeight(), 8 * m + 2 * rowHeight);
    EXPECT_TRUE (editor.getMinimumLabel().isVisible());

    for (int id : { PedalAssignItemId::noAssign, PedalAssignItemId::autoAssign })
    {
        select (editor, id);
        EXPECT_EQ (editor.getHeight(), 8 * m + 2 * rowHeight);
        EXPECT_FALSE (editor.getMinimumLabel().isVisible());
        EXPECT_FALSE (editor.getMaximumLabel().isVisible());
        // The value editors are removed, not just hidden, so callers have to expect null for these
        // two entries.
        EXPECT_EQ (editor.getMinimumEditor(), nullptr);
    }
}

TEST_F (PedalAssign, EntriesOfAnEffectOverTheLimitCannotBeChosenAndSixthEffectSharesTheOutputTarget)
{
    auto chain = threeEffects();
    chain[1]->setSlotFlag (true); // over the processing limit
    // The added effects take positions 3 to 5 and so targets 6 to 8.
    for (int i = 0; i < 3; ++i)
        chain.push_back (makeEffect (
            "<effect id=\"9\" name=\"Boost\"><param name=\"Gain\" type=\"1\" max=\"100\" p=\"1\"/></effect>"));

    PlimPedalAssignEditor editor (nullptr, chain, 0);
    editor.setAssignment (0, 0, 0, 0);
    auto& list = editor.getTargetList();
    // Both Phaser entries stay in the list but are disabled; the Boost entry checked below, from
    // an effect without the flag, can still be chosen.
    EXPECT_FALSE (list.isItemEnabled (2053));
    EXPECT_FALSE (list.isItemEnabled (2059));
    EXPECT_TRUE (list.isItemEnabled (PedalAssignItemId::make (6, 2)));
    // The sixth chain position's target is 8, as the output volume's, with parameter 2 or more.
    EXPECT_GE (list.indexOfItemId (4101), 0);
    // The effect at position 5 has target 8, and Gain at index 0 is parameter 2: 4096 + 4 + 1 =
    // 4101. The output volume is target 8 with parameter 0, id 4097, so starting effect parameters
    // at 2 keeps the two apart.
    EXPECT_EQ (list.getItemText (list.indexOfItemId (4101)), "[ Boost ] : Gain");
}

namespace
{
/** The number of different colours in an area of a picture. */
int coloursIn (const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    // Keeps the loops inside the picture; an area wholly outside it becomes empty and counts 0
    // colours.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int)colours.size();
}
} // namespace

TEST (PedalAssignSnapshots, CallOutShowsThePanelAsLaunchedInBothThemes)
{
    // This test brings its own themes instead of using the PedalAssign fixture, so it has to
    // install the hooks itself.
    PlimParamEditorBase::installEditorHooks();
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;

    for (auto* theme : { static_cast<cmn::BaseLookAndFeel*> (&standard), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        DefaultTheme asDefault (*theme);
        auto chain = threeEffects();
        chain.push_back (
            makeEffect ("<effect id=\"4\" name=\"Delay\"><param name=\"Time\" type=\"1\" max=\"2019\" "
                        "p=\"1\" tempo=\"2\"/><param name=\"Mix\" type=\"1\" max=\"100\" p=\"1\"/></effect>"));
        auto owned = std::make_unique<PlimPedalAssignEditor> (nullptr, chain, 1);
        // The added Delay is at position 3, so target 6 with parameter 2 is its Time.
        owned->setAssignment (6, 2, 40, 2014); // the delay time, up to a tempo-synced value
        // Taken before the move below, which leaves owned null. It also turns null when the panel
        // is deleted, which the last check relies on.
        juce::Component::SafePointer<PlimPedalAssignEditor> editor (owned.get());

        // Shown as the effects editor shows it: the call-out owns the panel and carries command 10025's
        // description as its title.
        cmn::CallOutDialog::launchModal ("Setup of the expression pedal parameters", std::move (owned), {});
        ASSERT_NE (editor, nullptr);
        juce::Component::SafePointer<cmn::CallOutDialog> callOut (
            editor->findParentComponentOfClass<cmn::CallOutDialog>());
        ASSERT_NE (callOut, nullptr);
        kz::test::pump (100);

        EXPECT_TRUE (editor->isShowing()) << "the panel shows in its call-out";
        ASSERT_NE (editor->getMaximumEditor(), nullptr);
        EXPECT_TRUE (editor->getLocalBounds().contains (editor->getMaximumEditor()->getBounds()));
        EXPECT_GE (editor->getMaximumEditor()->getY(), editor->getMaximumLabel().getBottom());
        EXPECT_NE (editor->getMaximumEditor()->getValueText(), "2014") << "a tempo value shows its note";

        // The picture holds the panel's caption, list and values, not an empty bubble under the title.
        const auto picture = callOut->createComponentSnapshot (callOut->getLocalBounds());
        // The picture covers the whole call-out, so a component's area is converted to the
        // call-out's coordinates before its pixels are read.
        const auto inCallOut = [&] (juce::Component& c) { return callOut->getLocalArea (&c, c.getLocalBounds()); };
        // A plain background has one or a few colours, while text and edges add more, so a count
        // above 4 tells drawn content from a blank area.
        EXPECT_GT (coloursIn (picture, inCallOut (editor->getTargetList())), 4) << "the target list is drawn";
        EXPECT_GT (coloursIn (picture, inCallOut (*editor->getMaximumEditor())), 4) << "the maximum knob is drawn";
        EXPECT_EQ (kz::test::countMagenta (picture), 0);

        const auto name = juce::String ("pedal-assign-") + (theme->isDarkScheme() ? "dark" : "standard");
        ASSERT_TRUE (kz::test::saveSnapshot (picture, name).existsAsFile());

        callOut->dismiss();
        // The call-out owns the panel, so its end shows as the panel's pointer turning null; the
        // wait allows up to 2000 ms for that.
        EXPECT_TRUE (kz::test::waitUntil ([&] { return editor == nullptr; }, 2000)) << "closing ends the panel";
    }
}
