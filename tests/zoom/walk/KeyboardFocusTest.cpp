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
        return walk::InProcessProgram::openEditor ([] (int cell) { return cell >= 0; });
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
                    kz::test::waitUntil ([&] { return stillOpen == nullptr || ! stillOpen->isShowing(); }, 3000))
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
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! walk::findOtherWindows (window()).empty(); }, 3000))
        << "Return opens the category list";
    auto* list = walk::findOtherWindows (window()).front();
    EXPECT_TRUE (walk::opensBeside (*list, *categories));
    EXPECT_GE (list->getScreenY(), categories->getScreenBounds().getBottom() - 2) << "the list opens under the box";
    EXPECT_EQ (panel->getState(), cmn::BaseDockingPanel::expanded);
    snap ("category-list");

    juce::Component::SafePointer<juce::Component> alive (list);
    walk::press (*list, juce::KeyPress::escapeKey);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return alive == nullptr || ! alive->isShowing(); }, 3000));
}

INSTANTIATE_TEST_SUITE_P (G3nAndB1onBothThemes, KeyboardFocus,
                          ::testing::Values (FocusCase{ "zg3n", "g3n", true }, FocusCase{ "zg3n", "g3n", false },
                                             FocusCase{ "B1on", "b1on", true }, FocusCase{ "B1on", "b1on", false }),
                          caseName);
