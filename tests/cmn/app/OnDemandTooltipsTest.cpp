#include <gtest/gtest.h>

#include "cmn/app/OnDemandTooltips.h"
#include "support/TestSupport.h"

namespace
{
/** A window on the desktop holding a button with a tip. */
struct TipWindow : juce::Component
{
    explicit TipWindow (juce::Rectangle<int> area)
    {
        button.setTooltip ("Apply changes");
        addAndMakeVisible (button);
        setBounds (area);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~TipWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    void resized() override { button.setBounds (100, 100, 200, 100); }

    juce::TextButton button{ "Apply" };
};

/** The pointer moves to a point of the window (outside it for a point outside its bounds), as the
    system reports it to the window: JUCE works out the component under it, with its enter and exit
    events. */
void movePointer (juce::Component& window, juce::Point<float> at)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    kz::test::pump (30);
}
} // namespace

TEST (OnDemandTooltips, TheTooltipWindowExistsOnlyWhileThePointerMovesOverTheProgramsWindows)
{
    TipWindow window ({ 200, 200, 400, 300 });
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    cmn::OnDemandTooltips tooltips (100, 600);
    tooltips.watchDesktopWindows();
    kz::test::pump (100);
    EXPECT_EQ (tooltips.getWindow(), nullptr) << "nothing moved over the program's windows yet";

    // The pointer moves over the button: the tooltip window appears (and shows tips as JUCE's does).
    movePointer (window, { 150.0f, 130.0f });
    movePointer (window, { 200.0f, 150.0f });
    ASSERT_NE (tooltips.getWindow(), nullptr);

    // Leaving the program's windows ends it.
    movePointer (window, { -300.0f, -300.0f });
    EXPECT_TRUE (kz::test::waitUntil ([&] { return tooltips.getWindow() == nullptr; }, 3000));

    // So does a pointer that stops moving over a window.
    movePointer (window, { 50.0f, 50.0f });
    movePointer (window, { 60.0f, 55.0f });
    ASSERT_NE (tooltips.getWindow(), nullptr);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return tooltips.getWindow() == nullptr; }, 5000));

    // A window that opens later is watched once the owner looks at the desktop again.
    TipWindow later ({ 700, 200, 400, 300 });
    ASSERT_TRUE (kz::test::waitUntil ([&] { return later.isShowing() && later.getPeer() != nullptr; }));
    tooltips.watchDesktopWindows();
    movePointer (later, { 50.0f, 50.0f });
    movePointer (later, { 60.0f, 55.0f });
    EXPECT_NE (tooltips.getWindow(), nullptr);
}
