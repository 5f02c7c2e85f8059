/*
 * Checks the base editor's change reporting, panel drawing, rounding and right-click menu without
 * a real device behind it. Most editor tests build the Editor fixture, change its state and let
 * the message loop run before they read how many change messages reached a counting listener. The
 * drawing and row-height helpers are called without an editor, but under a default theme whose
 * font height the test sets first, because their results depend on it.
 */
#include "EditorsTestSupport.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimBaseEditor.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    int messages = 0;
};

// Declaration order matters here: the base class installs the theme before the editor is built,
// and the device comes before the editor that receives its address. The counter is destroyed
// before the editor, so the destructor unregisters it first.
struct Editor : StandardTheme
{
    Editor() { editor.addChangeListener (&counter); }
    ~Editor() { editor.removeChangeListener (&counter); }

    // The result is a running total since construction, not the number since the last call. The
    // loop has to run first because change messages arrive asynchronously.
    int delivered()
    {
        kz::test::pump (30);
        return counter.messages;
    }

    QuietDevice device;
    PlimBaseEditor editor{ nullptr, &device };
    Counter counter;
};
} // namespace

TEST (PlimBaseEditor, SuppressedNotificationsMarkChangedButSendNothing)
{
    Editor e;
    e.editor.setNotificationsSuppressed (true);
    e.editor.notifyChanged();
    EXPECT_TRUE (e.editor.isChanged());
    EXPECT_EQ (e.delivered(), 0);

    e.editor.setNotificationsSuppressed (false);
    e.editor.notifyChanged();
    EXPECT_EQ (e.delivered(), 1);
}

TEST (PlimBaseEditor, SetChangedSendsOnlyWhenBecomingTrueEvenWhileSuppressed)
{
    Editor e;
    // Suppression holds back notifyChanged() but not setChanged(), so the count still reaches 1.
    e.editor.setNotificationsSuppressed (true);
    e.editor.setChanged (true);
    EXPECT_EQ (e.delivered(), 1);
    e.editor.setChanged (true); // the same value again
    EXPECT_EQ (e.delivered(), 1);
    e.editor.setChanged (false);
    EXPECT_FALSE (e.editor.isChanged());
    EXPECT_EQ (e.delivered(), 1);
}

TEST (PlimBaseEditor, PanelOutlineForFontHeight18AndTooSmallPanels)
{
    cmn::StandardLookAndFeel theme;
    DefaultTheme asDefault (theme);
    theme.fontHeightUnit = 18;
    EXPECT_EQ (PlimBaseEditor::getPanelMargin(), 5);

    EXPECT_EQ (PlimBaseEditor::getOutlineRect ({ 0, 0, 100, 50 }), juce::Rectangle<int> (3, 3, 94, 44));
    // The outline lies 3 pixels inside each edge. Here the width is 6 - 6 = 0 and the height 5 - 6
    // = -1, which is held at 0, while the position still moves to 13, 23.
    EXPECT_EQ (PlimBaseEditor::getOutlineRect ({ 10, 20, 6, 5 }), juce::Rectangle<int> (13, 23, 0, 0));

    // Painted: background everywhere, the outline 3 pixels in, rounded with corner 10.
    juce::Image image (juce::Image::ARGB, 100, 50, true);
    {
        juce::Graphics g (image);
        PlimBaseEditor::paintPanelArea (g, { 0, 0, 100, 50 }, true);
    }
    EXPECT_EQ (image.getPixelAt (1, 1), theme.windowBackgroundColour);
    // A 1-pixel line on the edge y = 3 covers half of rows 2 and 3.
    EXPECT_NE (image.getPixelAt (50, 3), theme.windowBackgroundColour);
    EXPECT_NE (image.getPixelAt (50, 2), theme.windowBackgroundColour);
    EXPECT_EQ (image.getPixelAt (50, 1), theme.windowBackgroundColour);
    EXPECT_EQ (image.getPixelAt (50, 10), theme.windowBackgroundColour);
    EXPECT_NE (image.getPixelAt (96, 25), theme.windowBackgroundColour); // right edge at x = 97
    // The corner's centre is at 13, 13 and this pixel's at 4.5, 4.5, about 12 pixels away, so the
    // line of radius 10 misses it.
    EXPECT_EQ (image.getPixelAt (4, 4), theme.windowBackgroundColour);   // inside the rounded corner

    // A panel of 6 pixels or less: no outline to see, and nothing drawn outside it.
    juce::Image small (juce::Image::ARGB, 6, 6, true);
    {
        juce::Graphics g (small);
        PlimBaseEditor::paintPanelArea (g, { 0, 0, 6, 6 }, true);
    }
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (small.getPixelAt (x, y), theme.windowBackgroundColour) << x << "," << y;
}

TEST (PlimLayout, RoundsSinglePrecisionHalvesToEven)
{
    struct Case
    {
        float x;
        int expected;
    };

    for (const auto& c : { Case{ 2.5f, 2 }, Case{ 3.5f, 4 }, Case{ -2.5f, -2 }, Case{ 5.45f, 5 }, Case{ 0.5f, 0 } })
        EXPECT_EQ (PlimLayout::rnd (c.x), c.expected) << c.x;

    // Margins and row heights for a few font heights.
    EXPECT_EQ (PlimLayout::marginFor (18), 5);
    EXPECT_EQ (PlimLayout::marginFor (33), 10);
    EXPECT_EQ (PlimLayout::marginFor (15), 5);

    cmn::StandardLookAndFeel theme;
    DefaultTheme asDefault (theme);
    theme.fontHeightUnit = 15;
    // Both heights fit 1.7 times the font height: 15 gives 25.5 and 5 gives 8.5.
    EXPECT_EQ (PlimLayout::rowHeight(), 26); // 25.5: halves to even
    theme.fontHeightUnit = 5;
    EXPECT_EQ (PlimLayout::rowHeight(), 8); // 8.5
}

TEST (PlimBaseEditor, RightClickOpensThePatchMenuWithTheDeviceFlags)
{
    Editor e;
    e.editor.setSize (100, 100);
    juce::Array<std::pair<bool, bool>> opened;
    PlimBaseEditor::patchMenuHook = [&] (bool pedal, bool bufferOnly) { opened.add ({ pedal, bufferOnly }); };

    const juce::Point<float> p (10, 10);
    e.editor.mouseDown (mouseAt (e.editor, p, juce::ModifierKeys::leftButtonModifier, p));
    EXPECT_TRUE (opened.isEmpty());

    // The flags are changed between clicks on one editor, so they must be read at each click.
    e.device.pedal = true;
    e.editor.mouseDown (mouseAt (e.editor, p, juce::ModifierKeys::rightButtonModifier, p));
    e.device.pedal = false;
    e.device.editBufferOnly = true;
    e.editor.mouseDown (mouseAt (e.editor, p, juce::ModifierKeys::rightButtonModifier, p));
    // The hook is static and its lambda refers to the local array, so it is cleared before the
    // assertion below can leave the test early.
    PlimBaseEditor::patchMenuHook = nullptr;

    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], std::make_pair (true, false));
    EXPECT_EQ (opened[1], std::make_pair (false, true));

    // Without a menu installed a right click does nothing.
    e.editor.mouseDown (mouseAt (e.editor, p, juce::ModifierKeys::rightButtonModifier, p));
}

TEST (PlimBaseEditor, BaseTitleIsEmptyAndTheEditorIsOpaque)
{
    Editor e;
    EXPECT_TRUE (e.editor.getTitle().isEmpty());
    EXPECT_TRUE (e.editor.isOpaque());
    EXPECT_FALSE (e.editor.isChanged());
    EXPECT_FALSE (e.editor.areNotificationsSuppressed());
}
