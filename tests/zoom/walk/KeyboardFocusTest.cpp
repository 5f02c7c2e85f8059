// The main window used with the keyboard alone, against an emulated pedal: Tab walks the controls the user
// sees, and Return opens a control's list only where that control is on the screen.

#include "InProcessProgram.h"
#include "WalkSupport.h"

#include "emulated_app/EmulatedPedals.h"
#include "cmn/app/QuickStartWizard.h"
#include "cmn/core/SettingsFile.h"
#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/TabbedPages.h"
#include "zoom/app/PlimMain.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimEffectsPalette.h"
#include "zoom/editors/PlimParamNumControl.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/editors/PlimPresetVolumeEditor.h"
#include "zoom/editors/PlimRightSideBar.h"
#include "zoom/views/PlimEditorManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
struct FocusCase
{
    const char* modelId; // as KZ_EMULATED_PEDALS names it
    const char* label;   // in test and snapshot names
    bool dark;
};

void PrintTo (const FocusCase& c, std::ostream* out) { *out << c.label << (c.dark ? " dark" : " light"); }

std::string caseName (const ::testing::TestParamInfo<FocusCase>& info)
{
    return kz::test::testName (juce::String (info.param.label) + (info.param.dark ? " dark" : " light"));
}

/** A short description of a component for failure messages: its class, name and screen bounds. */
std::string describe (const juce::Component* c)
{
    if (c == nullptr)
        return "nothing";

    auto text = juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"";
    if (auto* button = dynamic_cast<const juce::Button*> (c))
        text << " \"" << button->getButtonText() << "\"";
    return (text + " at " + c->getScreenBounds().toString()).toStdString();
}

class KeyboardFocus : public ::testing::TestWithParam<FocusCase>, protected walk::InProcessProgram
{
protected:
    KeyboardFocus()
        : walk::InProcessProgram (GetParam().modelId)
    {
    }

    void SetUp() override
    {
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
            GTEST_SKIP() << "an earlier test quit this process's message loop: run one per process, as ctest does";

        startProgram (GetParam().dark);
    }

    /** Waits until the pedal is open and its patch shown, and closes the quick start guide with its button. */
    PlimEditorManager* openEditor()
    {
        auto* view = walk::InProcessProgram::openEditor ([] (int cell) { return cell >= 0; });

        // The window is the desktop's active one, as under a window manager, before the test's keys: the
        // display's news of that, come late, would put the keyboard focus on the window itself meanwhile.
        if (auto* peer = window().getPeer(); view != nullptr && peer != nullptr)
        {
            if (! peer->isFocused())
                peer->grabFocus();
            kz::test::waitUntil ([peer] { return peer->isFocused() && juce::Process::isForegroundProcess(); }, 3000);
            waitForSteadyFocus();
        }
        return view;
    }

    /** Waits until the keyboard focus has stayed where it is for a second: what the start of the program
        posted has arrived. */
    void waitForSteadyFocus()
    {
        struct Watch : juce::FocusChangeListener
        {
            void globalFocusChanged (juce::Component*) override { last = juce::Time::getMillisecondCounter(); }
            juce::uint32 last = juce::Time::getMillisecondCounter();
        } watch;

        juce::Desktop::getInstance().addFocusChangeListener (&watch);
        kz::test::waitUntil ([&] { return juce::Time::getMillisecondCounter() - watch.last > 1000; }, 10000);
        juce::Desktop::getInstance().removeFocusChangeListener (&watch);
    }

    /** Shows the "Device effects" panel with clicks on its tab, as the user opens it; the clicks leave the
        keyboard focus in the window. */
    PlimRightSideBar* showDeviceEffects (PlimEditorManager& view)
    {
        auto* panel = dynamic_cast<PlimRightSideBar*> (view.getRightSideBar());
        if (panel == nullptr || panel->getPages().getTabbedButtonBar().getTabButton (0) == nullptr)
            return nullptr;

        auto& tab = *panel->getPages().getTabbedButtonBar().getTabButton (0);
        const auto settled = [panel] (int state)
        { return kz::test::waitUntil ([=] { return panel->getState() == state && ! panel->isAnimating(); }, 30000); };
        if (settled (cmn::BaseDockingPanel::expanded))
        {
            walk::clickOn (tab);
            settled (cmn::BaseDockingPanel::collapsed);
        }
        walk::clickOn (tab);
        if (! settled (cmn::BaseDockingPanel::expanded))
            return nullptr;

        kz::test::pump (300);
        return panel;
    }

    /** Presses Tab until the control holds the keyboard focus; false when the round never reaches it. */
    bool tabTo (juce::Component& control)
    {
        for (int presses = 0; presses < 100 && ! control.hasKeyboardFocus (false); ++presses)
        {
            walk::press (window(), juce::KeyPress::tabKey);
            kz::test::pump (50);
        }
        return control.hasKeyboardFocus (false);
    }

    /** Presses a key with its modifiers and text through the window's peer. */
    void press (const juce::KeyPress& key)
    {
        if (auto* peer = window().getPeer())
            peer->handleKeyPress (key);
        kz::test::pump (150);
    }

    /** The area of the main window's picture where the user sees the control. */
    juce::Rectangle<int> areaInWindow (juce::Component& control)
    {
        return walk::visibleScreenArea (control) - window().getScreenPosition();
    }

    /** Saves the main window with whatever opened over it, named by model, step and theme. */
    void snap (const juce::String& step)
    {
        kz::test::pump (150);
        const auto name =
            juce::String ("focus-") + GetParam().label + "-" + step + "-" + (GetParam().dark ? "dark" : "light");
        EXPECT_TRUE (kz::test::saveSnapshot (walk::screenOf (window()), name).existsAsFile()) << name;
    }
};
} // namespace

TEST_P (KeyboardFocus, TabReachesOnlyShownControlsAndTheirListsOpenBesideThem)
{
    auto* view = openEditor();
    ASSERT_NE (view, nullptr);
    auto* panel = view->getRightSideBar();
    ASSERT_NE (panel, nullptr);
    auto& bar = panel->getPages().getTabbedButtonBar();
    ASSERT_GT (bar.getNumTabs(), 0);
    ASSERT_NE (bar.getTabButton (0), nullptr);
    EXPECT_EQ (bar.getTabButton (0)->getButtonText(), "Device effects");

    // The "Device effects" panel collapsed: by itself in a narrow window, else with a click on its tab.
    if (! kz::test::waitUntil ([&] { return panel->getState() == cmn::BaseDockingPanel::collapsed; }, 1500))
        walk::clickOn (*bar.getTabButton (0));
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return panel->getState() == cmn::BaseDockingPanel::collapsed && ! panel->isAnimating(); }, 5000));
    kz::test::pump (300);

    // From the first control of the window round to it again with Tab; Return on each control, and
    // Escape to close what Return opened.
    auto* first = juce::Component::getCurrentlyFocusedComponent();
    if (first == nullptr || first == &window())
    {
        walk::press (window(), juce::KeyPress::tabKey);
        first = juce::Component::getCurrentlyFocusedComponent();
    }
    ASSERT_NE (first, nullptr) << "a control of the window has the keyboard focus";
    EXPECT_TRUE (walk::isOnScreen (*first))
        << "the focus starts on a control that is not on the screen: " << describe (first);

    std::vector<juce::Component::SafePointer<juce::Component>> order{ first };
    for (int presses = 0; presses < 200; ++presses)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr) << "after " << describe (order.back().getComponent());
        EXPECT_TRUE (walk::isOnScreen (*focused))
            << "the focus is on a control that is not on the screen: " << describe (focused);

        juce::Component::SafePointer<juce::Component> alive (focused);

        // Return in a text field commits its text, and the field's editor goes with the edit.
        if (dynamic_cast<juce::TextEditor*> (focused) == nullptr)
        {
            walk::press (window(), juce::KeyPress::returnKey);
            kz::test::pump (250);
            for (auto* opened : walk::findOtherWindows (window()))
            {
                EXPECT_TRUE (alive != nullptr && walk::opensBeside (*opened, *alive))
                    << "Return on " << describe (alive.getComponent()) << " opened " << describe (opened);
                juce::Component::SafePointer<juce::Component> stillOpen (opened);
                walk::press (*opened, juce::KeyPress::escapeKey);
                EXPECT_TRUE (
                    kz::test::waitUntil ([&] { return stillOpen == nullptr || ! stillOpen->isShowing(); }, 30000))
                    << "Escape closes " << describe (opened);
            }
            ASSERT_TRUE (walk::findOtherWindows (window()).empty());
            ASSERT_EQ (client()->getViewKind(), cmn::ClientWndBase::editorShown)
                << "after Return on " << describe (alive.getComponent());
            // A switch that Return flipped may take the focus along with the patch it changed; the round
            // goes on from the control where it was.
            if (alive != nullptr && juce::Component::getCurrentlyFocusedComponent() != alive)
                alive->grabKeyboardFocus();
        }

        walk::press (window(), juce::KeyPress::tabKey);
        auto* next = juce::Component::getCurrentlyFocusedComponent();
        if (next == first || first->isParentOf (next)) // a field's editor opens inside it
            break;
        order.push_back (next);
    }
    auto* last = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (last == first || first->isParentOf (last)) << "Tab goes round to the first control";
    EXPECT_EQ (panel->getState(), cmn::BaseDockingPanel::collapsed) << "nothing opened the panel";
    EXPECT_GT (order.size(), 1u);

    // Shown, the panel's category list is in the round and opens under its box.
    walk::clickOn (*bar.getTabButton (0));
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return panel->getState() == cmn::BaseDockingPanel::expanded && ! panel->isAnimating(); }, 5000));
    auto* categories = walk::findChild<juce::ComboBox> (*panel);
    ASSERT_NE (categories, nullptr);
    ASSERT_TRUE (walk::isOnScreen (*categories));
    snap ("panel-shown");

    for (int presses = 0; presses < 200 && ! categories->hasKeyboardFocus (true); ++presses)
        walk::press (window(), juce::KeyPress::tabKey);
    ASSERT_TRUE (categories->hasKeyboardFocus (true)) << "Tab reaches the category box";
    ASSERT_EQ (panel->getState(), cmn::BaseDockingPanel::expanded);
    walk::press (window(), juce::KeyPress::returnKey);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! walk::findOtherWindows (window()).empty(); }, 30000))
        << "Return opens the category list";
    auto* list = walk::findOtherWindows (window()).front();
    EXPECT_TRUE (walk::opensBeside (*list, *categories));
    EXPECT_GE (list->getScreenY(), categories->getScreenBounds().getBottom() - 2) << "the list opens under the box";
    EXPECT_EQ (panel->getState(), cmn::BaseDockingPanel::expanded);
    snap ("category-list");

    juce::Component::SafePointer<juce::Component> alive (list);
    walk::press (*list, juce::KeyPress::escapeKey);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return alive == nullptr || ! alive->isShowing(); }, 30000));
}

/** Counts the pixels of the area that differ between two pictures of the window, leaving out those of an area
    that changed for another reason. */
int changedPixels (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area,
                   juce::Rectangle<int> leftOut)
{
    int changed = 0;
    area = area.getIntersection (before.getBounds()).getIntersection (after.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! leftOut.contains (x, y) && before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++changed;
    return changed;
}

TEST_P (KeyboardFocus, EveryTabStopWithThePanelShownShowsItHasTheFocus)
{
    auto* view = openEditor();
    ASSERT_NE (view, nullptr);
    auto* panel = showDeviceEffects (*view);
    ASSERT_NE (panel, nullptr);
    auto& categories = panel->getListEditor()->getCategoryBox();
    ASSERT_TRUE (tabTo (categories)) << "Tab reaches the category box";

    // Round the window from the category box back to it: every control Tab stops at changes its look where
    // the user sees it (the one it comes from, which changes too, left out).
    auto before = walk::screenOf (window());
    juce::Rectangle<int> previous = areaInWindow (categories);
    std::vector<std::string> round;
    for (int stop = 1; stop < 100; ++stop)
    {
        walk::press (window(), juce::KeyPress::tabKey);
        kz::test::pump (200);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr) << "Tab after " << round.size() << " stops leaves nothing focused";
        ASSERT_TRUE (walk::isOnScreen (*focused)) << describe (focused);
        round.push_back (describe (focused));

        const auto after = walk::screenOf (window());
        const auto area = areaInWindow (*focused);
        // (A stop inside the one before, as a box inside its panel, is seen whole.)
        EXPECT_GT (changedPixels (before, after, area, previous.contains (area) ? juce::Rectangle<int>() : previous), 0)
            << "stop " << stop << " shows nothing of its focus: " << describe (focused);
        snap ("stop-" + juce::String (stop).paddedLeft ('0', 2));

        if (focused == &categories)
            break;
        before = after;
        previous = area;
    }

    EXPECT_TRUE (categories.hasKeyboardFocus (false)) << "Tab goes round to the category box";
    EXPECT_GT (round.size(), 3u);
    EXPECT_EQ (panel->getState(), cmn::BaseDockingPanel::expanded);
}

TEST_P (KeyboardFocus, TheFocusedCategoryBoxOpensItsListAndStepsItsChoiceFromTheKeyboard)
{
    auto* view = openEditor();
    ASSERT_NE (view, nullptr);
    auto* panel = showDeviceEffects (*view);
    ASSERT_NE (panel, nullptr);
    auto& list = *panel->getListEditor();
    auto& categories = list.getCategoryBox();
    ASSERT_TRUE (tabTo (categories));
    ASSERT_GT (categories.getNumItems(), 2);

    const struct
    {
        const char* name;
        juce::KeyPress key;
    } opening[] = {
        { "Return", juce::KeyPress (juce::KeyPress::returnKey, {}, '\r') },
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ') },
        { "Alt+Down", juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0) },
    };
    for (const auto& k : opening)
    {
        SCOPED_TRACE (k.name);
        press (k.key);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return ! walk::findOtherWindows (window()).empty(); }, 30000))
            << k.name << " opens the category list";
        auto* opened = walk::findOtherWindows (window()).front();
        EXPECT_TRUE (walk::opensBeside (*opened, categories));
        EXPECT_GE (opened->getScreenY(), categories.getScreenBounds().getBottom() - 2) << "under the box";
        if (k.key.getKeyCode() == juce::KeyPress::returnKey)
        {
            snap ("category-list-from-keys");
        }

        juce::Component::SafePointer<juce::Component> alive (opened);
        walk::press (*opened, juce::KeyPress::escapeKey);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return alive == nullptr || ! alive->isShowing(); }, 30000));
        kz::test::pump (150);
        EXPECT_TRUE (kz::test::waitUntil (
            [&] { return categories.hasKeyboardFocus (false) && ! categories.isPopupActive(); }, 30000))
            << "the box keeps the focus once its list closes";
    }

    // Down and Up step the choice, and the palette shows the chosen category.
    const int first = categories.getSelectedItemIndex();
    ASSERT_GE (first, 0);
    const int step = first + 1 < categories.getNumItems() ? 1 : -1;
    press (juce::KeyPress (step > 0 ? juce::KeyPress::downKey : juce::KeyPress::upKey));
    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            return categories.getSelectedItemIndex() == first + step && list.getPalette() != nullptr &&
                   list.getPalette()->getCategoryId() == categories.getSelectedId();
        },
        3000))
        << "the category is " << categories.getText() << ", the palette shows "
        << (list.getPalette() != nullptr ? list.getPalette()->getCategoryId() : -1);
    EXPECT_TRUE (walk::findOtherWindows (window()).empty()) << "stepping opens no list";
    snap ("category-stepped");

    press (juce::KeyPress (step > 0 ? juce::KeyPress::upKey : juce::KeyPress::downKey));
    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            return categories.getSelectedItemIndex() == first && list.getPalette() != nullptr &&
                   list.getPalette()->getCategoryId() == categories.getSelectedId();
        },
        3000));
}

TEST_P (KeyboardFocus, ReturnOrEscapeInATextFieldLeavesTheKeyboardWorking)
{
    auto* view = openEditor();
    ASSERT_NE (view, nullptr);
    auto* info = view->getInfoEditor();
    ASSERT_NE (info, nullptr);

    // The patch's own fields, and the value boxes the user types numbers into.
    std::vector<std::pair<std::string, juce::Label*>> fields{ { "name", &info->getNameField() },
                                                              { "description", &info->getDescriptionField() } };
    if (auto* volume = view->getVolumeEditor())
        if (auto* box = walk::findChild<juce::Label> (volume->getSlider()))
            fields.emplace_back ("patch volume", box);
    if (auto* effects = view->getEffectsEditor())
        if (auto* box = walk::findChild<SPPlimParamNumControlLabel> (*effects); box != nullptr && box->isShowing())
            fields.emplace_back ("knob value", box);

    // A first click into the window lets what it starts settle (on a busy machine the window could otherwise
    // take the focus back from under the first field).
    walk::clickOn (info->getNameField());
    walk::press (window(), juce::KeyPress::escapeKey);
    waitForSteadyFocus();

    for (const auto& [name, field] : fields)
    {
        for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
        {
            SCOPED_TRACE (name + (key == juce::KeyPress::returnKey ? " Return" : " Escape"));
            const auto stored = field->getText();
            walk::clickOn (*field);
            ASSERT_TRUE (kz::test::waitUntil ([&] { return field->isBeingEdited(); }, 30000)) << "a click edits";
            const bool typed = name == "name" || name == "description";
            if (typed)
                walk::type (window(), "Ab");

            walk::press (window(), key);
            kz::test::pump (200);
            EXPECT_FALSE (field->isBeingEdited());
            if (typed)
            {
                EXPECT_EQ (field->getText(), key == juce::KeyPress::returnKey ? "Ab" : stored)
                    << "Return keeps the typed text, Escape the text before";
            }

            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_EQ (focused, field) << "the field keeps the focus, not " << describe (focused);
            snap ("after-" + juce::String (name).replaceCharacter (' ', '-') +
                  (key == juce::KeyPress::returnKey ? "-return" : "-escape"));

            walk::press (window(), juce::KeyPress::tabKey);
            kz::test::pump (150);
            auto* next = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_TRUE (next != nullptr && next != field && ! field->isParentOf (next))
                << "Tab moves on from the field to " << describe (next);

            // Whatever Tab opened ends as the user leaves it.
            if (next != nullptr && dynamic_cast<juce::TextEditor*> (next) != nullptr)
            {
                walk::press (window(), juce::KeyPress::escapeKey);
                kz::test::pump (150);
            }
        }
    }

    // The window's shortcuts work after Return as after a click: F2 opens the options.
    walk::clickOn (info->getNameField());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return info->getNameField().isBeingEdited(); }, 30000));
    walk::press (window(), juce::KeyPress::returnKey);
    kz::test::pump (200);
    walk::press (window(), juce::KeyPress::F2Key);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return client()->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 30000))
        << "F2 after Return opens the options";
    kz::test::pump (300);
    snap ("f2-after-return");
}

INSTANTIATE_TEST_SUITE_P (G3nAndB1onBothThemes, KeyboardFocus,
                          ::testing::Values (FocusCase{ "zg3n", "g3n", true }, FocusCase{ "zg3n", "g3n", false },
                                             FocusCase{ "B1on", "b1on", true }, FocusCase{ "B1on", "b1on", false }),
                          caseName);
