/*
 * Checks the program's buttons in three ways: by the fill colour of the picture a button holds, by
 * the pixels of a snapshot, and by mouse input sent to a button in a test window. A theme is put
 * in place before any button is made, since the expected colours come from it, and so it also
 * outlasts the buttons. Some buttons finish their work in a task posted by the click; those tests
 * run the message loop before they check the outcome, or delete the button or group first to see
 * that the task then does nothing.
 */
#include "Canvas.h"
#include "PeerInput.h"
#include "cmn/ui/AppButtons.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;
using kz::test::PeerInput;
using kz::test::ScopedTheme;
using kz::test::TestWindow;

/** The fill colour of the first shape in a drawable, or transparent black when it has none. */
juce::Colour iconColour (const juce::Drawable* drawable)
{
    // Also ends the recursion for a child that is not a Drawable, whose cast below gives null.
    if (drawable == nullptr)
        return {};

    if (auto* shape = dynamic_cast<const juce::DrawableShape*> (drawable))
        return shape->getFill().colour;

    // Goes depth first and passes over transparent results, so a group with an invisible shape in
    // front still answers with the first colour that shows.
    for (auto* child : drawable->getChildren())
        if (auto c = iconColour (dynamic_cast<const juce::Drawable*> (child)); ! c.isTransparent())
            return c;

    return {};
}

// Compares red, green and blue only; alpha is left out because the icon's opacity changes it. With
// the default tolerance, 100 matches 98 to 102.
bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs ((int)a.getRed() - (int)b.getRed()) <= tolerance &&
           std::abs ((int)a.getGreen() - (int)b.getGreen()) <= tolerance &&
           std::abs ((int)a.getBlue() - (int)b.getBlue()) <= tolerance;
}

/** The picture the button shows while on. */
juce::Colour onIconColour (cmn::SvgDrawableButton& button)
{
    // getCurrentImage follows the toggle state, so the button has to be on while it is read. It is
    // switched back to off, and neither change tells a listener.
    button.setToggleState (true, juce::dontSendNotification);
    const auto c = iconColour (button.getCurrentImage());
    button.setToggleState (false, juce::dontSendNotification);
    return c;
}

// The resource number of a picture that exists, used wherever a test needs a real icon.
const int menuIcon = 21;

//==============================================================================
TEST (SvgDrawableButton, OffIsTextColourOnIsAccentOrWhiteOnABackgroundInBothThemes)
{
    for (bool dark : { false, true })
    {
        // Made anew on each pass and declared before the buttons, so they are gone before the
        // theme is.
        ScopedTheme theme (dark);

        cmn::SvgDrawableButton fitted (menuIcon, 0.25f, juce::DrawableButton::ImageFitted, 1.0f);
        EXPECT_TRUE (sameRgb (iconColour (fitted.getNormalImage()), theme.get().textColour));
        EXPECT_EQ (iconColour (fitted.getNormalImage()).getAlpha(), 255);
        EXPECT_TRUE (sameRgb (onIconColour (fitted), theme.get().accentColour));

        cmn::SvgDrawableButton onFace (menuIcon, 0.25f, juce::DrawableButton::ImageOnButtonBackground, 1.0f);
        EXPECT_TRUE (sameRgb (onIconColour (onFace), juce::Colours::white));

        // Framing switches to the button face and the on picture to white.
        fitted.setFramedBackgroundStyle();
        EXPECT_TRUE (fitted.isFramed());
        EXPECT_EQ (fitted.getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_TRUE (sameRgb (onIconColour (fitted), juce::Colours::white));
    }
}

TEST (SvgDrawableButton, ThemeSwitchRecoloursHiddenButtons)
{
    ScopedTheme theme (false);
    TestWindow window (100, 60);

    cmn::SvgDrawableButton hidden (menuIcon, 0.25f, juce::DrawableButton::ImageFitted, 1.0f);
    hidden.setBounds (10, 10, 24, 24);
    // addChildComponent leaves the button invisible, unlike addAndMakeVisible. It is in the
    // window, yet nothing paints it, so new colours cannot come from a repaint.
    window.addChildComponent (hidden);
    ASSERT_FALSE (hidden.isVisible());

    // Copied now, because theme.get() answers with the other theme's colours after the switch.
    const auto light = theme.get().textColour;
    EXPECT_TRUE (sameRgb (iconColour (hidden.getNormalImage()), light));

    theme.switchTo (true);
    // If both themes had the same text colour, the check that follows would pass without any
    // recolouring.
    ASSERT_NE (theme.get().textColour, light);
    EXPECT_TRUE (sameRgb (iconColour (hidden.getNormalImage()), theme.get().textColour));
    EXPECT_TRUE (sameRgb (onIconColour (hidden), theme.get().accentColour));
}

TEST (SvgDrawableButton, OpacityIsClampedAndAnUnchangedOpacityKeepsThePictures)
{
    ScopedTheme theme;
    cmn::SvgDrawableButton button (menuIcon, 0.25f, juce::DrawableButton::ImageFitted, 0.5f);
    EXPECT_EQ (iconColour (button.getNormalImage()).getAlpha(), 127); // 0.5 x 255.996, truncated

    button.setIconOpacity (1.5f);
    EXPECT_EQ (button.getIconOpacity(), 1.0f);
    EXPECT_EQ (iconColour (button.getNormalImage()).getAlpha(), 255);

    // The pointer identifies the picture object. The opacity was already limited from 1.5 to 1, so
    // setting 1 again is no change and must leave the object alone.
    const auto* before = button.getNormalImage();
    button.setIconOpacity (1.0f);
    EXPECT_EQ (button.getNormalImage(), before) << "the same opacity rebuilt the pictures";

    button.setIconOpacity (-2.0f);
    EXPECT_EQ (button.getIconOpacity(), 0.0f);
    EXPECT_NE (button.getNormalImage(), before);
}

TEST (SvgDrawableButton, PictureAreaForEachPlacement)
{
    ScopedTheme theme;

    // One button to lay out and the picture area it should give, in the button's own coordinates.
    struct Case
    {
        juce::DrawableButton::ButtonStyle style;
        int w, h;
        // The part of each side left free around the picture: 0.25 of 20 pixels is 5 on either
        // side, which leaves 10.
        float margin;
        juce::Rectangle<float> expected;
    };

    const Case cases[] = {
        { juce::DrawableButton::ImageFitted, 20, 20, 0.25f, { 5, 5, 10, 10 } },
        { juce::DrawableButton::ImageOnButtonBackground, 20, 20, 0.25f, { 5, 5, 10, 10 } },
        { juce::DrawableButton::ImageStretched, 20, 20, 0.25f, { 0, 0, 20, 20 } },
        // A small margin on a button background still leaves a quarter on each side.
        { juce::DrawableButton::ImageOnButtonBackground, 40, 20, 0.1f, { 10, 5, 20, 10 } },
        // The caption's strip comes off the bottom first.
        { juce::DrawableButton::ImageAboveTextLabel, 40, 40, 0.25f, { 10, 10, 20, 16 } },
        // A wide margin is limited to 30 % of each side; nothing goes negative.
        { juce::DrawableButton::ImageFitted, 10, 40, 0.5f, { 3, 12, 4, 16 } },
        { juce::DrawableButton::ImageFitted, 0, 0, 0.5f, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // For the 10 x 40 button a margin of 0.5 would leave nothing. Limited to 0.3 it takes 3
        // and 12 from each side, leaving 4 x 16 at (3, 12).
        cmn::SvgDrawableButton button (menuIcon, c.margin, c.style, 1.0f);
        button.setSize (c.w, c.h);
        EXPECT_EQ (button.getImageBounds(), c.expected) << c.w << "x" << c.h << " style " << (int)c.style;
    }
}

TEST (SvgDrawableButton, UnknownResourceDrawsOnlyTheBackground)
{
    ScopedTheme theme;
    // No picture has this number. The style with a button background is used so that there is
    // still a face to look at when the picture is missing.
    cmn::SvgDrawableButton button (99999, 0.25f, juce::DrawableButton::ImageOnButtonBackground, 1.0f);
    button.setSize (24, 24);
    EXPECT_EQ (button.getNormalImage(), nullptr);

    button.setToggleState (false, juce::dontSendNotification);
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    // One even face: the middle is the same as a point near the edge.
    EXPECT_EQ (image.getPixelAt (12, 12), image.getPixelAt (4, 4));
}

TEST (ContextMenuButton, IsNeitherHighlightedNorPressedWhenItsListenerRunsAMenu)
{
    ScopedTheme theme;
    TestWindow window (100, 60);

    cmn::ContextMenuButton button;
    button.setBounds (10, 10, 24, 24);
    window.addAndMakeVisible (button);
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    // Notes the state inside the callback, because that is when a listener would open its menu,
    // and the button would keep that look for as long as the menu is up.
    struct Recorder : juce::Button::Listener
    {
        void buttonClicked (juce::Button* b) override
        {
            ++clicks;
            stateWhenClicked = b->getState();
        }
        int clicks = 0;
        // Starts as down, so a callback that never came cannot pass for the normal state.
        juce::Button::ButtonState stateWhenClicked = juce::Button::buttonDown;
    } recorder;
    button.addListener (&recorder);

    PeerInput mouse;
    mouse.move (button, { 12, 12 });
    // Without a highlight to begin with, finding the button normal in the callback would prove
    // nothing.
    ASSERT_TRUE (button.isOver()) << "the synthetic pointer did not reach the button";
    mouse.click (button);

    EXPECT_EQ (recorder.clicks, 1);
    EXPECT_EQ (recorder.stateWhenClicked, juce::Button::buttonNormal);
    // The recorder is declared after the button and is destroyed first, so it is taken off the
    // list before that.
    button.removeListener (&recorder);
}

TEST (ResetButtonHoverState, DropsTheHighlightAndIgnoresNull)
{
    ScopedTheme theme;
    TestWindow window (100, 60);
    juce::TextButton button ("Load");
    button.setBounds (10, 10, 60, 24);
    window.addAndMakeVisible (button);

    PeerInput mouse;
    mouse.move (button, { 20, 12 });
    ASSERT_EQ (button.getState(), juce::Button::buttonOver);

    cmn::resetButtonHoverState (&button);
    // The pointer has not moved: it is still over the button, and the highlight is gone all the
    // same.
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal);
    // Passes by returning, as there is no button to look at.
    cmn::resetButtonHoverState (nullptr);
}

//==============================================================================
/** The columns of an image in which some pixel differs from the face colour. */
juce::Range<int> markedColumns (const juce::Image& image, juce::Colour face, int y0, int y1)
{
    // Leaves out two columns at either side, where the button's border would count as a mark. The
    // comparison is exact, so a faintly blended pixel counts too. One differing pixel is enough
    // for a column.
    int first = -1, last = -1;
    for (int x = 2; x < image.getWidth() - 2; ++x)
        for (int y = y0; y < y1; ++y)
            if (image.getPixelAt (x, y) != face)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }

    // The end is one past the last marked column: marks in columns 26 to 33 give 26 to 34. No
    // marks give an empty range.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

TEST (PopupMenuButton, ChevronCentredWithoutTextAtTheRightWithTextNoneWhenDisabled)
{
    ScopedTheme theme;
    const auto face = theme.get().faceColour;

    cmn::PopupMenuButton bare ({});
    bare.setSize (60, 20);
    auto image = bare.createComponentSnapshot (bare.getLocalBounds());
    auto marks = markedColumns (image, face, 3, 17);
    ASSERT_FALSE (marks.isEmpty());
    // Half of the 60 pixel width; the tolerance allows for the chevron's blended edges.
    EXPECT_NEAR ((marks.getStart() + marks.getEnd()) / 2.0, 30.0, 1.5);

    cmn::PopupMenuButton withText ("Load");
    withText.setSize (100, 20);
    image = withText.createComponentSnapshot (withText.getLocalBounds());
    // The chevron square is (80, 0, 17, 20): its marks lie right of the caption.
    marks = markedColumns (image, face, 3, 17);
    ASSERT_FALSE (marks.isEmpty());
    // The marks must reach at least the middle of the chevron square, 80 + 8 = 88 in whole
    // numbers.
    EXPECT_GE (marks.getEnd(), 80 + 17 / 2);
    EXPECT_LE (marks.getEnd(), 98);

    // The face is drawn differently when disabled, so the reference colour is taken from the image
    // itself, at a point left of where the chevron would be.
    bare.setEnabled (false);
    image = bare.createComponentSnapshot (bare.getLocalBounds());
    EXPECT_TRUE (markedColumns (image, image.getPixelAt (5, 10), 3, 17).isEmpty())
        << "a disabled button drew a chevron";
}

TEST (PopupMenuButton, ClickBringsTheLookUpToDateAfterTheOwnerHandledItAndSurvivesDeletion)
{
    ScopedTheme theme;
    TestWindow window (200, 60);

    // Held by pointer so that the click handler further down can delete it.
    auto button = std::make_unique<cmn::PopupMenuButton> ("Load to device");
    button->setBounds (10, 10, 150, 24);
    window.addAndMakeVisible (*button);

    PeerInput mouse;
    mouse.move (*button, { 20, 12 });
    mouse.click (*button);
    // The pointer is still over the button once the posted task has run.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return button->getState() == juce::Button::buttonOver; }));

    // A button deleted by its owner's click handling leaves a task that does nothing.
    button->onClick = [&] { button.reset(); };
    // The handler deletes the button in the middle of its own click. The pump then runs what the
    // click posted, which would touch freed memory if it relied on the bare button.
    mouse.click (*button);
    kz::test::pump (20);
    EXPECT_EQ (button, nullptr);
}

//==============================================================================
TEST (SwitchButton, TogglesOnClickAndDrawsTheThemeSwitch)
{
    ScopedTheme theme;
    TestWindow window (200, 60);
    cmn::SwitchButton sw ("Auto-save");
    sw.setBounds (10, 10, 160, 32);
    window.addAndMakeVisible (sw);

    // Taken before the click, to compare the two states at the same point below.
    const auto offImage = sw.createComponentSnapshot (sw.getLocalBounds());
    PeerInput mouse;
    mouse.click (sw);
    EXPECT_TRUE (sw.getToggleState());

    // On, the track at the knob's far side takes the accent colour.
    const auto onImage = sw.createComponentSnapshot (sw.getLocalBounds());
    bool accent = false;
    // Row 16 is the middle of the 32 pixel height and so runs through the track. The wide
    // tolerance allows for blending with what lies around it.
    for (int x = 0; x < 160; ++x)
        accent = accent || sameRgb (onImage.getPixelAt (x, 16), theme.get().accentColour, 40);
    EXPECT_TRUE (accent);
    EXPECT_NE (onImage.getPixelAt (120, 16), offImage.getPixelAt (120, 16));
}

//==============================================================================
struct GroupRecorder : cmn::TextButtonsGroup::Listener
{
    // Recorders share one log, so the order among several listeners can be seen. An entry is the
    // name followed by the id, such as b9. The log is held by reference and must outlive them.
    GroupRecorder (std::vector<juce::String>& log, juce::String n)
        : calls (log),
          name (std::move (n))
    {
    }
    void textButtonsGroupChanged (int id) override { calls.push_back (name + juce::String (id)); }
    std::vector<juce::String>& calls;
    juce::String name;
};

TEST (TextButtonsGroup, ReportsTheIdAfterTheClickLastListenerFirst)
{
    ScopedTheme theme;
    TestWindow window (320, 60);
    cmn::TextButtonsGroup group;
    // The ids differ from the positions 0 to 2, so a group that reported the position would be
    // noticed: the button at 1 must report 9.
    group.addButton ("Patches", 7);
    group.addButton ("Effects", 9);
    group.addButton ("Backup", 11);
    group.setBounds (10, 10, 301, 24);
    window.addAndMakeVisible (group);

    // 301 / 3 = 100 each; the last one gets what is left.
    EXPECT_EQ (group.getButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 100, 24));
    EXPECT_EQ (group.getButton (1)->getBounds(), juce::Rectangle<int> (100, 0, 100, 24));
    EXPECT_EQ (group.getButton (2)->getBounds(), juce::Rectangle<int> (200, 0, 100, 24));

    std::vector<juce::String> calls;
    GroupRecorder first (calls, "a"), second (calls, "b");
    group.addListener (&first);
    group.addListener (&second);

    PeerInput mouse;
    mouse.click (*group.getButton (1));
    EXPECT_TRUE (calls.empty()) << "told before the click returned";
    kz::test::pump (20);
    // The listener added last is told first.
    EXPECT_EQ (calls, (std::vector<juce::String>{ "b9", "a9" }));
}

TEST (TextButtonsGroup, AGroupDeletedBeforeThePostedTaskRunsTellsNobody)
{
    ScopedTheme theme;
    TestWindow window (320, 60);
    auto group = std::make_unique<cmn::TextButtonsGroup>();
    group->addButton ("Patches", 7);
    group->setBounds (10, 10, 300, 24);
    window.addAndMakeVisible (*group);

    std::vector<juce::String> calls;
    GroupRecorder listener (calls, "a");
    group->addListener (&listener);

    PeerInput mouse;
    mouse.click (*group->getButton (0));
    // Deleted after the click has posted its task and before the loop runs it. The listener is
    // still alive, so an empty log means the task itself did nothing.
    group.reset();
    kz::test::pump (20);
    EXPECT_TRUE (calls.empty());
}
} // namespace
