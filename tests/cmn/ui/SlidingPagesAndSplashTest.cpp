/*
 * Checks the sliding pages and the splash message: where they place themselves, how they react to
 * clicks, time and new windows, and how they look in both themes. The page tests give a panel
 * three named pages and watch its strip, whose x goes to minus the page number times the width as
 * the animator slides it. The splash tests replace the clock and call the timer check by hand, so
 * that hiding can be tested at exact ticks without waiting. Where the animator or the real timer
 * is involved, the message loop has to be pumped.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/SlidingPanelComponent.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "ToolkitServices.h"
#include "PeerInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using kz::test::PeerInput;
using kz::test::ScopedTheme;
using kz::test::TestWindow;

/** A page that shows its name in the middle. */
struct NamedPage : juce::Component
{
    explicit NamedPage (juce::String t)
        : text (std::move (t))
    {
    }

    void paint (juce::Graphics& g) override
    {
        // The theme is looked up at every paint, so a page follows a theme switch without being
        // rebuilt.
        auto& theme = cmn::getDefaultTheme();
        g.setColour (theme.textColour);
        g.setFont (theme.headingFont);
        g.drawText (text, getLocalBounds(), juce::Justification::centred);
    }

    juce::String text;
};

// The panel takes over the pages made with new and deletes them with itself, so the caller must
// not delete them.
void addThreePages (cmn::SlidingPanelComponent& panel)
{
    for (auto name : { "Connect the pedal", "Choose a patch", "Edit its effects" })
        panel.addPage (name, new NamedPage (name));
}

//==============================================================================
TEST (SlidingPages, DotsAndPagesStandWhereTheLayoutPutsThem)
{
    ScopedTheme theme;
    // The expected numbers below hold for a unit of 18 only: the dots are 18 wide, and for a
    // height of 200 they stand at 173, with pages 164 high.
    ASSERT_EQ (theme.get().fontHeightUnit, 18);

    struct Case
    {
        int width;
        // Three dots of 18 make a row of 54. At width 300 it starts at (300 - 54) / 2 = 123. At 40
        // it starts at -7 and ends at 47, as far over the right edge as over the left. At 41 the
        // half of -13 is cut to -6, and ending 6 past the edge, at 47, leaves the last dot 17.
        std::array<int, 3> dotX, dotWidth;
    };

    // 300 holds the row centred; 40 and 41 cannot, so the row overflows both edges, and the
    // odd width leaves the last dot what remains of the centred row.
    for (auto c : { Case{ 300, { 123, 141, 159 }, { 18, 18, 18 } }, Case{ 40, { -7, 11, 29 }, { 18, 18, 18 } },
                    Case{ 41, { -6, 12, 30 }, { 18, 18, 17 } } })
    {
        cmn::SlidingPanelComponent panel;
        addThreePages (panel);
        panel.setSize (c.width, 200);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (panel.getDot (i)->getBounds(), juce::Rectangle<int> (c.dotX[i], 173, c.dotWidth[i], 18))
                << c.width << " dot " << i;
            // Pages lie side by side in the strip, each as wide as the panel, so moving the strip
            // by whole widths shows one page at a time.
            EXPECT_EQ (panel.getPage (i)->getBounds(), juce::Rectangle<int> (i * c.width, 0, c.width, 164))
                << c.width << " page " << i;
        }

        EXPECT_EQ (panel.getStrip().getBounds(), juce::Rectangle<int> (0, 0, 3 * c.width, 200));
    }
}

TEST (SlidingPages, ADotShowsItsPageAndTellsTheOwnerTheUserChose)
{
    ScopedTheme theme;
    TestWindow window (300, 200);
    cmn::SlidingPanelComponent panel;
    addThreePages (panel);
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 300, 200);

    // The click goes to the centre of the third dot. The page number and the flag change during
    // the click itself, while the strip still has to slide to -2 * 300 = -600.
    PeerInput().click (*panel.getDot (2));
    EXPECT_EQ (panel.getCurrentPage(), 2);
    EXPECT_TRUE (panel.pageChosenByUser);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel.getStrip().getX() == -600; }, 3000));

    // The current page's dot is filled, the others are rings.
    auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    const auto accent = theme.get().accentColour;
    EXPECT_EQ (
        image.getPixelAt (panel.getDot (2)->getBounds().getCentreX(), panel.getDot (2)->getBounds().getCentreY()),
        accent);
    // The centre of a ring is empty and shows the panel's background.
    EXPECT_EQ (
        image.getPixelAt (panel.getDot (0)->getBounds().getCentreX(), panel.getDot (0)->getBounds().getCentreY()),
        theme.get().panelColour);
}

TEST (SlidingPages, DeletedDuringASlideTakesItsPagesAlong)
{
    ScopedTheme theme;
    TestWindow window (300, 200);
    // A SafePointer turns null when its component is deleted, which shows whether the page died
    // with the panel.
    juce::Component::SafePointer<juce::Component> first;
    {
        // The block ends the panel's life in mid-slide, while the window and the animator live on.
        cmn::SlidingPanelComponent panel;
        addThreePages (panel);
        first = panel.getPage (0);
        window.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 300, 200);
        panel.showPage (1);
        kz::test::pump (50);
        // Without a slide still running at this point, the deletion below would not test anything.
        ASSERT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&panel.getStrip()));
    }
    EXPECT_EQ (first, nullptr);
    kz::test::pump (100); // the animator holds nothing of the panel any more
}

TEST (SlidingPages, SnapshotsInBothThemes)
{
    ScopedTheme theme;
    TestWindow window (420, 260);
    cmn::SlidingPanelComponent panel;
    addThreePages (panel);
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 420, 260);
    panel.showPage (1);
    // Waits for the slide to end, so that both pictures show page 1 at rest.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel.getStrip().getX() == -420; }, 3000));

    for (bool dark : { false, true })
    {
        theme.switchTo (dark);
        window.sendLookAndFeelChange();
        EXPECT_TRUE (kz::test::saveSnapshot (panel, juce::String ("sliding-pages-") + (dark ? "dark" : "standard"))
                         .existsAsFile());
    }
}

//==============================================================================
/** A splash on a clock the test sets, with its check reachable. */
struct ClockedSplash : cmn::SplashMessageComponent
{
    // Stands in for the system's millisecond counter, so time passes only when a test changes now.
    juce::uint32 getNow() const override { return now; }
    void check() { timerCallback(); }
    // A test that leaves this alone shows its message at tick 1000, so a display time of 400 ends
    // at 1400.
    juce::uint32 now = 1000;
};

// Font and colour come from the current default theme, so a theme must be in place before the
// call. The height is the caller's choice because the splash derives its margins from it.
juce::AttributedString oneLine (const juce::String& text, float height)
{
    juce::AttributedString s;
    s.append (text, cmn::getDefaultTheme().baseFont.withHeight (height), cmn::getDefaultTheme().textColour);
    return s;
}

TEST (Splash, SizedAroundTheTextAndCentredOnTheMainWindow)
{
    kz::test::ScopedConfigHome home;
    ToolkitServices app;
    app.setTheme (0);
    // The main window at a known place.
    juce::ResizableWindow mainWindow ("Main", true);
    mainWindow.setBounds (100, 80, 800, 600);
    app.mainWindow = &mainWindow;
    // Read after setTheme, since it is that theme's font the margins are measured against.
    const float base = cmn::getDefaultTheme().baseFont.getHeight();

    struct Case
    {
        float height, margin, verticalMargin;
    };

    // Margins follow the tallest font, never less than the base font's.
    for (auto c : { Case{ base, base * 20.0f / 18.0f, base * 14.0f / 18.0f },
                    Case{ 9.0f, base * 20.0f / 18.0f, base * 14.0f / 18.0f }, Case{ 36.0f, 40.0f, 28.0f } })
    {
        ClockedSplash splash;
        splash.showMessage (oneLine ("No supported devices found!", c.height), 3000);
        EXPECT_FLOAT_EQ (splash.getMargins().x, c.margin) << c.height;
        EXPECT_FLOAT_EQ (splash.getMargins().y, c.verticalMargin) << c.height;

        const int w = (int)(splash.getLayout().getWidth() + c.margin);
        const int h = (int)(splash.getLayout().getHeight() + c.verticalMargin);
        EXPECT_EQ (splash.getTextArea(), juce::Rectangle<int> (8, 8, w, h));
        // The text area has a border of 8 on every side, hence the 16. With w 184 and h 36, for
        // example, the splash would be 200 by 52 and stand at x 100 + 600 / 2 = 400 and y 80 + 548
        // / 2 = 354.
        EXPECT_EQ (splash.getBounds(),
                   juce::Rectangle<int> (100 + (800 - w - 16) / 2, 80 + (600 - h - 16) / 2, w + 16, h + 16));
        EXPECT_LE (splash.getLayout().getWidth(), 256.0f);
    }

    // The margins above are scaled from base and would hold for other sizes too; this check pins
    // the size itself.
    EXPECT_FLOAT_EQ (base, 18.0f) << "the base font gives the round margins 20 and 14";
}

TEST (Splash, WithoutAMainWindowTheBoundsStay)
{
    ToolkitServices app;
    ScopedTheme theme;
    ClockedSplash fresh, placed;
    placed.setBounds (5, 6, 70, 80);
    fresh.showMessage (oneLine ("Hello", 18.0f), 3000);
    placed.showMessage (oneLine ("Hello", 18.0f), 3000);
    EXPECT_TRUE (fresh.getBounds().isEmpty());
    EXPECT_EQ (placed.getBounds(), juce::Rectangle<int> (5, 6, 70, 80));
    // The text is laid out even with no window to centre on, which the snapshot test relies on
    // when it sizes its splashes.
    EXPECT_FALSE (placed.getTextArea().isEmpty());
}

TEST (Splash, HidesAtItsTimeEvenWhenTheCounterWrapsAndNeverWithTimeZero)
{
    ScopedTheme theme;
    TestWindow parent (400, 300);

    struct Case
    {
        // The message starts at start, must still show at before and must be gone at at. Unsigned
        // addition wraps, so 0xFFFFFF00 + 0x200 gives 0x100, and at 0xFFFFFFF0 only 240 of the 512
        // ticks have passed.
        juce::uint32 start;
        int displayTime;
        juce::uint32 before, at;
    };

    for (auto c : { Case{ 1000, 500, 1499, 1500 },
                    // the end lies past the wrap: a plain comparison would hide at once
                    Case{ 0xFFFFFF00u, 0x200, 0xFFFFFFF0u, 0x100 },
                    // the end wraps to exactly 0, which must not mean "never"
                    Case{ 0xFFFFFF00u, 0x100, 0xFFFFFFFFu, 0 } })
    {
        ClockedSplash splash;
        // Added without being made visible, so it is showMessage that has to show it.
        parent.addChildComponent (splash);
        // The clock must be set before showMessage, because the display time counts from that
        // moment.
        splash.now = c.start;
        splash.showMessage (oneLine ("Patch stored", 18.0f), c.displayTime);
        splash.now = c.before;
        splash.check();
        EXPECT_TRUE (splash.isVisible()) << c.start << "+" << c.displayTime;
        splash.now = c.at;
        splash.check();
        EXPECT_FALSE (splash.isVisible()) << c.start << "+" << c.displayTime;
    }

    ClockedSplash forever;
    parent.addChildComponent (forever);
    forever.showMessage (oneLine ("Reading the patches", 18.0f), 0);
    // Takes the clock to the largest signed value, to the last tick before the wrap and to 0,
    // points where a mistaken end time could be taken as reached.
    for (juce::uint32 now : { 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0u })
    {
        forever.now = now;
        forever.check();
        EXPECT_TRUE (forever.isVisible()) << now;
    }

    forever.hideMessage (false);
    EXPECT_FALSE (forever.isVisible());
}

TEST (Splash, ANewTopLevelWindowHidesItAtOnceUnlessItWasNotShowing)
{
    ScopedTheme theme;
    ClockedSplash splash;
    splash.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    splash.showMessage (oneLine ("Hello", 18.0f), 0);
    // No other window has opened since the message was shown, and the splash's own window must not
    // count as a new one.
    splash.check();
    EXPECT_TRUE (splash.isVisible());

    // A splash inside a window that is not on screen keeps its message when others open.
    juce::Component hiddenParent;
    ClockedSplash unseen;
    // The child has its visible flag set but is not showing, since its parent is never put on the
    // desktop.
    hiddenParent.addAndMakeVisible (unseen);
    unseen.showMessage (oneLine ("Hello", 18.0f), 400);

    {
        // The TestWindow constructor puts the window on the desktop and shows it, so it counts as
        // newly opened at the next check.
        TestWindow menu (200, 100);
        splash.check();
        EXPECT_FALSE (splash.isVisible()) << "hidden without a fade";
        EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&splash));

        unseen.check();
        EXPECT_TRUE (unseen.isVisible());
        // Moves the clock from 1000 to 1400, exactly the end of the 400 given above.
        unseen.now += 400;
        unseen.check();
        EXPECT_FALSE (unseen.isVisible()) << "it still ends at its time";
    }

    // Through the real timer too.
    splash.showMessage (oneLine ("Hello", 18.0f), 0);
    // Here check is not called by hand, so the timer must run on its own. With no new window it
    // must leave the message up.
    kz::test::pump (200);
    EXPECT_TRUE (splash.isVisible());
    // The display time is 0 and the clock stands still, so only this window can be the reason for
    // the message to go.
    TestWindow dialog (200, 100);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! splash.isVisible(); }, 2000));
}

TEST (Splash, SnapshotsInBothThemes)
{
    ScopedTheme theme;

    for (bool dark : { false, true })
    {
        theme.switchTo (dark);
        // Fetched again in each round, because switchTo destroys the theme an earlier reference
        // points to.
        auto& t = cmn::getDefaultTheme();
        ClockedSplash splash;
        juce::AttributedString text;
        text.setJustification (juce::Justification::centred);
        text.append ("Patch A1 stored\n", t.boldFont, t.textColour);
        text.append ("The pedal holds your changes now.", t.baseFont, t.textColour);
        splash.showMessage (text, 0);
        // Without a main window to centre on, the test gives the splash its size.
        splash.setSize (splash.getTextArea().getWidth() + 16, splash.getTextArea().getHeight() + 16);

        EXPECT_TRUE (kz::test::saveSnapshot (splash, juce::String ("splash-message-") + (dark ? "dark" : "standard"))
                         .existsAsFile());

        // The longest messages in one font, as the program shows them, wrap within the panel: a rename that did not
        // take, a dropped patch file whose import was given up, and a dropped row whose move a name editor held.
        const std::pair<const char*, const char*> longMessages[] = {
            { "long", "The patch was not renamed: the pedal went to another patch before it took the name." },
            { "import-given-up", "The patch file was not imported: the pedal did not switch to patch 007 in time." },
            { "move-given-up", "The patch was not moved: a patch name was being edited." },
        };

        for (const auto& [name, message] : longMessages)
        {
            // Adds the message's short name to any failure in this round, as the checks themselves
            // do not say which message they measured.
            SCOPED_TRACE (name);
            ClockedSplash longSplash;
            juce::AttributedString longText;
            longText.setJustification (juce::Justification::centred);
            longText.append (message, t.baseFont, t.textColour);
            longSplash.showMessage (longText, 0);
            longSplash.setSize (longSplash.getTextArea().getWidth() + 16, longSplash.getTextArea().getHeight() + 16);
            // Two lines or more prove that the message was wrapped; the next check proves that the
            // wrapped lines fit the text area.
            EXPECT_GE (longSplash.getLayout().getNumLines(), 2);
            EXPECT_LE (longSplash.getLayout().getWidth(), (float)longSplash.getTextArea().getWidth());
            EXPECT_TRUE (kz::test::saveSnapshot (longSplash, juce::String ("splash-message-") + name + "-" +
                                                                 (dark ? "dark" : "standard"))
                             .existsAsFile());
        }

        // The panel in the window colour, the margin around it left to the shadow.
        auto image = splash.createComponentSnapshot (splash.getLocalBounds());
        const auto area = splash.getTextArea();
        // Four pixels inside the left edge lies the panel's plain background. Two pixels outside
        // it is the 8-pixel border, where the shadow must not be fully opaque.
        EXPECT_EQ (image.getPixelAt (area.getX() + 4, area.getCentreY()), t.windowBackgroundColour);
        EXPECT_NE (image.getPixelAt (area.getX() - 2, area.getCentreY()).getAlpha(), 0xFF);
    }
}
} // namespace
