/*
 * Checks the editors of effect parameters: numbers, named lists, switches and numeric lists. A
 * test describes a parameter as a catalogue element, makeParam turns it into a record,
 * createEditor builds the matching editor, and as gives access to its concrete type. Edits are
 * then made through the control or the editor and read back from the record, which holds raw codes
 * while the knob of a numeric parameter works in displayed values. Change messages arrive through
 * the message loop, so the tests pump before they count them.
 */
#include "EditorsTestSupport.h"
#include "FakeAppServices.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBool.h"
#include "zoom/editors/PlimParamEditorEnum.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimParamEditorNumList.h"
#include "zoom/editors/PlimTempoSliderLabel.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A parameter read from its catalogue element, with a value. */
std::shared_ptr<PlimParamInfo> makeParam (const juce::String& xml, int value)
{
    // The text must be well-formed XML, because the parsed element is used directly. The value is
    // set after the element has been read and may lie outside its range: some tests pass 5 for a
    // maximum of 1 to see what the editor makes of it.
    auto element = juce::parseXML (xml);
    auto p = std::make_shared<PlimParamInfo> (nullptr);
    p->fromXml (*element);
    p->setValue (value);
    return p;
}

/** Counts the change messages of an editor. */
struct ChangeCounter : juce::ChangeListener
{
    // JUCE delivers change messages asynchronously and merges those still pending, so the count
    // means something only after the message loop has run.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct ParamEditors : ::testing::Test
{
    // The hooks go in before the test body asks a parameter for its editor.
    void SetUp() override { PlimParamEditorBase::installEditorHooks(); }

    StandardTheme theme;
    const juce::ModifierKeys left{ juce::ModifierKeys::leftButtonModifier };
};

// The reference points into the editor, so the caller's shared pointer has to outlive it. EXPECT
// is used because GoogleTest's ASSERT macros need a function that returns void.
template <typename Editor> Editor& as (const std::shared_ptr<PlimParamEditorBase>& e)
{
    auto* typed = dynamic_cast<Editor*> (e.get());
    EXPECT_NE (typed, nullptr);
    return *typed;
}
} // namespace

TEST_F (ParamEditors, FactoryMakesTheEditorOfEachTypeAndNoneForOthers)
{
    const auto xml = [] (int type)
    { return "<param name=\"P\" type=\"" + juce::String (type) + "\" max=\"3\" step=\"1\"/>"; };

    EXPECT_NE (dynamic_cast<PlimParamEditorNum*> (makeParam (xml (1), 0)->createEditor().get()), nullptr);
    EXPECT_NE (dynamic_cast<PlimParamEditorEnum*> (makeParam (xml (2), 0)->createEditor().get()), nullptr);
    EXPECT_NE (dynamic_cast<PlimParamEditorBool*> (makeParam (xml (3), 0)->createEditor().get()), nullptr);
    EXPECT_NE (dynamic_cast<PlimParamEditorNumList*> (makeParam (xml (4), 0)->createEditor().get()), nullptr);
    // A type without an editor gives a null pointer, not a fallback control.
    EXPECT_EQ (makeParam (xml (5), 0)->createEditor(), nullptr);
    EXPECT_EQ (makeParam (xml (0), 0)->getValueText(), "");
}

TEST_F (ParamEditors, NumericTextsFollowStepOffsetAndNoZero)
{
    // The field raw is the stored code, and the three texts are what the user reads for that code
    // and for the two ends of the knob.
    struct Case
    {
        const char* attributes;
        int raw;
        const char* shown;
        const char* lowest;
        const char* highest;
    };
    // The shown number is the raw code times the step plus the disp offset: 7 * 0.5 = 3.5, and 24
    // - 12 = 12. With no_zero the count starts at one, so code 0 reads 1 and code 99 reads 100.
    // The maximum is a raw code too: 20 steps of 0.5 end at 10.0.
    const Case cases[] = {
        { "max=\"20\" step=\"0.5\" disp=\"0\"", 7, "3.5", "0.0", "10.0" },
        { "max=\"24\" step=\"1\" disp=\"-12\"", 0, "-12", "-12", "12" },
        { "max=\"24\" step=\"1\" disp=\"-12\"", 24, "12", "-12", "12" },
        { "max=\"99\" step=\"1\" no_zero=\"1\"", 0, "1", "1", "100" },
        { "max=\"99\" step=\"1\" no_zero=\"1\"", 99, "100", "1", "100" },
        // A step of 0.05 reads as 0 (steps keep one decimal): the values count in ones.
        { "max=\"10\" step=\"0.05\" disp=\"0\"", 5, "5", "0", "10" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        auto p = makeParam (juce::String ("<param name=\"Level\" type=\"1\" ") + c.attributes + "/>", c.raw);
        auto editor = p->createEditor();
        auto& num = as<PlimParamEditorNum> (editor);
        auto& knob = num.getKnob();

        EXPECT_EQ (p->getValueText(), c.shown);
        // Building the editor must leave the stored code as it was, in the editor and in the
        // record alike.
        EXPECT_EQ (editor->getValue(), c.raw);
        EXPECT_EQ (p->getValue(), c.raw);
        EXPECT_EQ (knob.getTextFromValue (knob.getMinimum()), c.lowest);
        EXPECT_EQ (knob.getTextFromValue (knob.getMaximum()), c.highest);

        // The editor takes raw codes, and 3 lies within the range of each case, the smallest
        // maximum being 10.
        editor->setValue (3);
        EXPECT_EQ (editor->getValue(), 3);
        EXPECT_EQ (p->getValue(), 3);
    }
}

TEST_F (ParamEditors, KnobEditsWriteTheRawValueAndSendOneChangeWhileLoadingSendsNone)
{
    auto p = makeParam ("<param name=\"Time\" type=\"1\" max=\"20\" step=\"0.5\"/>", 2);
    auto editor = p->createEditor();
    ChangeCounter changes;
    editor->addChangeListener (&changes);

    editor->setValue (30); // out of range: shown and stored clamped
    EXPECT_EQ (p->getValue(), 20);
    // Rebinds the editor to a second record, whose code 4 reads 4 * 0.5 = 2.0. The first record
    // keeps its clamped 20.
    editor->setParameter (makeParam ("<param name=\"Time\" type=\"1\" max=\"20\" step=\"0.5\"/>", 4));
    EXPECT_EQ (editor->getValueText(), "2.0");
    // Pumping first gives a wrongly sent message the time to arrive; without it a count of 0 would
    // prove nothing.
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 0);

    auto& knob = as<PlimParamEditorNum> (editor).getKnob();
    // The knob takes the displayed value, so 3.5 is written as code 3.5 / 0.5 = 7, into the second
    // record only.
    knob.setValue (3.5, PlimParamNumControl::syncNotification);
    EXPECT_EQ (editor->getParameter()->getValue(), 7);
    EXPECT_NE (p->getValue(), 7) << "the editor was rebound to another record";
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 1);
    // The counter is declared after the editor and so destroyed before it; it has to be taken off
    // the editor's listeners first.
    editor->removeChangeListener (&changes);
}

TEST_F (ParamEditors, TempoParameterDragsAndWheelMoveOneCodeAboveTheFirstTempoValue)
{
    // Displayed 0..109; tempo kind 2 has ten codes, so 100..109 stand for note values.
    auto p = makeParam ("<param name=\"Time\" type=\"1\" max=\"109\" step=\"1\" tempo=\"2\"/>", 50);
    auto editor = p->createEditor();
    auto& num = as<PlimParamEditorNum> (editor);
    auto& knob = num.getKnob();
    // The knob needs a size before drag distances can mean anything.
    editor->setSize (300, 120);
    ASSERT_EQ (knob.getSyncThreshold(), 100);
    ASSERT_NE (dynamic_cast<PlimTempoSliderLabel*> (num.getValueLabel()), nullptr);

    const juce::Point<float> start (20.0f, 20.0f);
    // The distance dx is counted from the press at start, not from the previous drag event, so
    // calling this twice with the same dx repeats the same mouse position.
    const auto dragTo = [&] (float dx)
    { knob.mouseDrag (mouseAt (knob, start + juce::Point<float> (dx, 0), left, start, true)); };

    knob.mouseDown (mouseAt (knob, start, left, start));
    dragTo (400); // far past the top: stops at the first tempo value
    EXPECT_EQ (p->getValue(), 100);
    // Within the tempo range an event moves one code, whatever its distance: the same position
    // again gives 101, and one pixel more gives 102.
    dragTo (400);
    EXPECT_EQ (p->getValue(), 101);
    dragTo (401);
    EXPECT_EQ (p->getValue(), 102);
    dragTo (0); // the mouse stands for a lower value: one code down, not back to 50
    EXPECT_EQ (p->getValue(), 101);
    // Two events lead down from 101 through 100, the first tempo code, to 99.
    dragTo (-10);
    dragTo (-10);
    EXPECT_EQ (p->getValue(), 99) << "below the tempo range";
    dragTo (-20);
    EXPECT_LT (p->getValue(), 60) << "below the tempo range drags are continuous again";
    knob.mouseUp (mouseAt (knob, start, {}, start, true));

    // The wheel follows the same rule: one notch up from 104 gives 105.
    editor->setValue (104);
    juce::MouseWheelDetails up{ 0.0f, 1.0f, false, false, false };
    knob.mouseWheelMove (mouseAt (knob, start, {}, start), up);
    EXPECT_EQ (p->getValue(), 105);
    EXPECT_FALSE (editor->getValueText().isEmpty());
    EXPECT_NE (editor->getValueText(), "105") << "a tempo value shows its note";

    // Typed text is not snapped.
    knob.getValueLabel()->setText ("20", juce::sendNotificationSync);
    EXPECT_EQ (p->getValue(), 20);
}

TEST_F (ParamEditors, ListOffersNamedEntriesOnlyAndKeepsValuesItDoesNotList)
{
    // Of the four entries, the one with value -1 and the one with an empty name are left out, so
    // only Room (0) and Hall (3) are offered.
    auto p = makeParam ("<param name=\"Type\" type=\"2\" max=\"4\">"
                        "<enum val=\"0\" disp=\"Room\"/><enum val=\"-1\" disp=\"Gone\"/>"
                        "<enum val=\"2\" disp=\"\"/><enum val=\"3\" disp=\"Hall\"/></param>",
                        3);
    auto editor = p->createEditor();
    auto& list = as<PlimParamEditorEnum> (editor).getList();

    ASSERT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (list.getItemText (0), "Room");
    // Item ids are the value plus one, since a JUCE combo box keeps id 0 for no selection: value 0
    // has id 1 and value 3 has id 4.
    EXPECT_EQ (list.getItemId (0), 1);
    EXPECT_EQ (list.getItemText (1), "Hall");
    EXPECT_EQ (list.getItemId (1), 4);
    EXPECT_EQ (editor->getValueText(), "Hall");

    // Code 2 is valid but has no name. The record keeps it, while the editor reports -1 and an
    // empty text because no item is selected.
    editor->setValue (2);
    EXPECT_EQ (p->getValue(), 2);
    EXPECT_EQ (editor->getValue(), -1);
    EXPECT_EQ (editor->getValueText(), "");

    ChangeCounter changes;
    editor->addChangeListener (&changes);
    // Id 1 stands for value 0, so picking Room replaces the unlisted 2.
    list.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p->getValue(), 0);
    kz::test::pump (30);
    EXPECT_EQ (changes.count, 1);
    editor->removeChangeListener (&changes);
}

TEST_F (ParamEditors, SwitchClampsShowsValueNamesAndWritesClicks)
{
    // The start value 5 is above the maximum of 1, so the switch comes up on and the record is
    // corrected to 1.
    auto p = makeParam ("<param name=\"Mode\" type=\"3\" max=\"1\" off_on=\"1\">"
                        "<enum val=\"0\" disp=\"Mono\"/><enum val=\"1\" disp=\"Stereo\"/></param>",
                        5);
    auto editor = p->createEditor();
    auto& sw = as<PlimParamEditorBool> (editor);
    EXPECT_EQ (p->getValue(), 1);
    EXPECT_EQ (sw.getOffLabel().getText(), "Mono");
    EXPECT_EQ (sw.getOnLabel().getText(), "Stereo");
    EXPECT_EQ (editor->getValueText(), "Stereo");

    ChangeCounter changes;
    editor->addChangeListener (&changes);
    // JUCE posts a triggered click to the message loop, so the new value can be read only after
    // pumping.
    sw.getSwitch().triggerClick();
    kz::test::pump (30);
    EXPECT_EQ (p->getValue(), 0);
    EXPECT_EQ (editor->getValueText(), "Mono");
    EXPECT_EQ (changes.count, 1);
    editor->removeChangeListener (&changes);

    // With no entry for value 1, the on label and the value text stay empty; no substitute name
    // appears.
    auto one = makeParam ("<param name=\"X\" type=\"3\" max=\"1\"><enum val=\"0\" disp=\"Off\"/></param>", 1);
    auto e1 = one->createEditor();
    EXPECT_EQ (as<PlimParamEditorBool> (e1).getOnLabel().getText(), "");
    EXPECT_EQ (e1->getValueText(), "");
}

TEST_F (ParamEditors, NumericListShowsEntriesAndReadsTypedTextInAnyCaseOrAsNumbers)
{
    // The stored value is an index into the five list entries, so 9 is lowered to 4, the index of
    // 80.
    auto p = makeParam ("<param name=\"Rate\" type=\"4\" max=\"4\"><list val=\"Off, 10, 20, 40, 80\"/></param>", 9);
    auto editor = p->createEditor();
    auto& knob = as<PlimParamEditorNumList> (editor).getKnob();
    EXPECT_EQ (p->getValue(), 4) << "out of range values are stored clamped";
    EXPECT_EQ (editor->getValueText(), "80");

    // Off takes part in the number search as well: 5 passes over it to 10 at index 1, while -3
    // stops at index 0. A number above all the entries, such as 400, takes the last one.
    struct Case
    {
        const char* typed;
        int index;
    };
    // Typed text matches an entry in any letter case; a number picks the first entry at or above it.
    for (const auto& c : { Case{ "OFF", 0 }, Case{ "15", 2 }, Case{ "20", 2 }, Case{ "21", 3 }, Case{ "5", 1 },
                           Case{ "-3", 0 }, Case{ "400", 4 } })
    {
        SCOPED_TRACE (c.typed);
        // This only converts the text; the record is written further down, when text is entered in
        // the label.
        EXPECT_EQ (knob.getValueFromText (c.typed), c.index);
    }

    // Indexes outside the list are read as its nearest end: -3 as 0 and 12 as 4.
    EXPECT_EQ (knob.getTextFromValue (-3), "Off");
    EXPECT_EQ (knob.getTextFromValue (12), "80");

    knob.getValueLabel()->setText ("oFf", juce::sendNotificationSync);
    EXPECT_EQ (p->getValue(), 0);
}

TEST_F (ParamEditors, RightClickPostsTheEffectMenuCommand)
{
    // Declared before the editor so that the services are in place when it is built and still
    // there when it is destroyed.
    FakeAppServices services;
    auto p = makeParam ("<param name=\"Gain\" type=\"1\" max=\"100\"/>", 10);
    auto editor = p->createEditor();
    editor->setSize (200, 100);
    editor->mouseDown (mouseAt (*editor, { 3, 3 }, juce::ModifierKeys::rightButtonModifier, { 3, 3 }));
    // The left press follows so that the comparison, which expects exactly one command, also shows
    // that it posts none.
    editor->mouseDown (mouseAt (*editor, { 3, 3 }, left, { 3, 3 }));
    EXPECT_EQ (services.commands, juce::Array<int> ({ 10026 }));
}

TEST_F (ParamEditors, SettingsChangesRestyleOpenSwitchesAndKnobs)
{
    FakeAppServices services;
    // Set before the editors are made, so the knob has this mode from the start.
    services.settings.setValue ("change.param.on.release", true);
    auto num = makeParam ("<param name=\"Gain\" type=\"1\" max=\"100\"/>", 10)->createEditor();
    auto sw = makeParam ("<param name=\"On\" type=\"3\" max=\"1\"/>", 0)->createEditor();
    auto& knob = as<PlimParamEditorNum> (num).getKnob();
    EXPECT_FALSE (knob.flatLook);

    // Notifying only on release: a drag changes the record on the release alone.
    ChangeCounter changes;
    num->addChangeListener (&changes);
    knob.setSize (150, 60);
    const juce::Point<float> start (20.0f, 20.0f);
    knob.mouseDown (mouseAt (knob, start, left, start));
    knob.mouseDrag (mouseAt (knob, start + juce::Point<float> (60, 0), left, start, true));
    // In the middle of the drag the record still holds the old value; the release below writes it
    // and sends the single change.
    EXPECT_EQ (num->getParameter()->getValue(), 10);
    knob.mouseUp (mouseAt (knob, start + juce::Point<float> (60, 0), {}, start, true));
    kz::test::pump (30);
    EXPECT_GT (num->getParameter()->getValue(), 10);
    EXPECT_EQ (changes.count, 1);
    num->removeChangeListener (&changes);

    // The editors are already open here. A JUCE properties file announces changes through the
    // message loop, so the new look is checked after pumping.
    services.settings.setValue ("flat.effect.controls", true);
    kz::test::pump (50);
    EXPECT_TRUE (knob.flatLook);
    EXPECT_TRUE (as<PlimParamEditorBool> (sw).getSwitch().flatLook);
}

// Works out the expected bounds from the font height and compares them exactly, so the integer
// divisions and roundings here must match those of the editors.
TEST_F (ParamEditors, EachKindPlacesItsControlInTheAreaInsideTheMarginsCentredUnderTheName)
{
    // With a font height of 18, for example, m is 5 and rowH is 31, which gives a control area at
    // x = 15, y = 12 that is 280 wide and 133 high.
    const int h = PlimLayout::fontHeight();
    const int m = juce::roundToInt ((float)h / 3.3f);
    const int rowH = juce::roundToInt (1.7f * (float)h);
    const int width = 310, height = 150;

    // The control area: 2m in from the editor's sides and m from its top and bottom, a quarter row below
    // the name's top, then m more on the left and on the right.
    const int x = 3 * m, y = m + rowH / 4;
    const int w = width - 6 * m, ah = height - 2 * m - rowH / 4;
    ASSERT_EQ (PlimBaseEditor::getPanelMargin(), m);
    ASSERT_EQ (PlimLayout::rowHeight(), rowH);
    ASSERT_GE (ah, 2 * rowH + m) << "tall enough for a name row and a control row";

    // The knob's height is kept between 36 and 80, and its width grows from 3 times the height at
    // 36 to 2.5 times at 80. In the example, 133 - 5 = 128 is cut to 80, so the knob is 200 wide
    // and starts at x = 15 + (280 - 200) / 2 = 55.
    const int kh = juce::jlimit (36, 80, ah - rowH / 6);
    const int kw = juce::roundToInt (((80 - kh) * 0.5 / 44 + 2.5) * kh);
    const juce::Rectangle<int> knobBounds (x + (w - kw) / 2, y + (ah - kh) / 2, kw, kh);

    auto num = makeParam ("<param name=\"Gain\" type=\"1\" max=\"100\"/>", 10)->createEditor();
    auto numList =
        makeParam ("<param name=\"Rate\" type=\"4\" max=\"2\"><list val=\"1, 2, 4\"/></param>", 1)->createEditor();
    auto list = makeParam ("<param name=\"Type\" type=\"2\" max=\"1\"><enum val=\"0\" disp=\"A\"/>"
                           "<enum val=\"1\" disp=\"B\"/></param>",
                           0)
                    ->createEditor();
    auto sw = makeParam ("<param name=\"Mode\" type=\"3\" max=\"1\"><enum val=\"0\" disp=\"Mono\"/>"
                         "<enum val=\"1\" disp=\"Stereo\"/></param>",
                         0)
                  ->createEditor();

    for (auto* e : { num.get(), numList.get(), list.get(), sw.get() })
        e->setSize (width, height);

    EXPECT_EQ (as<PlimParamEditorNum> (num).getKnob().getBounds(), knobBounds);
    EXPECT_EQ (as<PlimParamEditorNumList> (numList).getKnob().getBounds(), knobBounds);
    // One pixel of tolerance allows for the halves lost in integer division.
    EXPECT_NEAR (knobBounds.getCentreX(), width / 2, 1) << "the knob sits in the middle of the editor";

    EXPECT_EQ (as<PlimParamEditorEnum> (list).getList().getBounds(),
               juce::Rectangle<int> (x, y + (ah - rowH) / 2, w, rowH));

    // The switch between its two value names, in the bitmap look.
    auto& boolEditor = as<PlimParamEditorBool> (sw);
    // The switch width used below holds for this look, so the test stops if the flat one is on.
    ASSERT_FALSE (boolEditor.getSwitch().flatLook);
    const int s = juce::roundToInt ((float)rowH * 3.23f), g = 6;
    const int ry = y + (ah - rowH) / 2;
    // The names share what the switch and two gaps leave: in the example (280 - 12 - 100) / 2 =
    // 84. The right-hand label is given the remainder, so an odd pixel ends up there and the row
    // still fills the area.
    const int side = (w - 2 * g - s) / 2;
    EXPECT_EQ (boolEditor.getOffLabel().getBounds(), juce::Rectangle<int> (x, ry, side, rowH));
    EXPECT_EQ (boolEditor.getSwitch().getBounds(), juce::Rectangle<int> (x + side + g, ry, s, rowH));
    EXPECT_EQ (boolEditor.getOnLabel().getBounds(),
               juce::Rectangle<int> (x + side + g + s + g, ry, w - side - g - s - g, rowH));
    EXPECT_NEAR (boolEditor.getSwitch().getBounds().getCentreX(), width / 2, 1);
}
