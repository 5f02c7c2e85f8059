/*
 * Tests the help page's texts, layout, links and painting through one page that the fixture builds
 * anew for each test. Layout tests read the elements as a top to bottom list of rectangles and
 * measure them in two theme units, a gap and a side margin. The link test clicks the buttons and
 * compares what the recorder and launcher collected. Painting is judged from component snapshots,
 * by comparing pixels with a sampled background pixel.
 */
#include "ViewsTestSupport.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimLobbyPageHelp.h"

namespace
{
using editors_test::click;

class HelpPage : public views_test::ProductApp
{
protected:
    void SetUp() override
    {
        ProductApp::SetUp();
        page = std::make_unique<PlimLobbyPageHelp> (nullptr);
        page->setSize (1000, 700);
    }

    // The page leaves the desktop and is destroyed before the base fixture is taken down, so it
    // never outlives what ProductApp set up. Only the link test puts it on the desktop, hence the
    // check.
    void TearDown() override
    {
        if (page != nullptr && page->isOnDesktop())
            page->removeFromDesktop();
        page.reset();
        ProductApp::TearDown();
    }

    /** The page's elements from top to bottom. */
    std::vector<juce::Rectangle<int>> stack()
    {
        // The tests address these by index, so the order matters: 0 picture, 1 description, 2 to 5
        // the text links, 6 and 7 the product links, 8 the notices. Inserting an element means
        // adjusting the numbers used below.
        return { page->getPictureArea(),
                 page->getDescriptionArea(),
                 page->getUpdatesLink().getBounds(),
                 page->getForumLink().getBounds(),
                 page->getFeedbackLink().getBounds(),
                 page->getQuickStartLink().getBounds(),
                 page->getProductLink (0).getBounds(),
                 page->getProductLink (1).getBounds(),
                 page->getNoticeArea() };
    }

    // The gap between elements, also the top and bottom margin. A font height unit of 20 gives 8
    // pixels. It is computed on each call, so it follows a change of default theme.
    static int g() { return juce::roundToInt (0.4f * (float)cmn::getDefaultTheme().fontHeightUnit); }
    // The left and right margin, worked out the same way: a unit of 20 gives 34 pixels.
    static int r() { return juce::roundToInt (1.7f * (float)cmn::getDefaultTheme().fontHeightUnit); }

    std::unique_ptr<PlimLobbyPageHelp> page;
};

TEST_F (HelpPage, TextsOfThePage)
{
    EXPECT_EQ (page->getName(), "Help");
    EXPECT_EQ (page->getPageId(), 5);
    EXPECT_TRUE (page->getVersionLabel().getText().startsWith ("Version "));
    // "Version " is 8 characters long, so a longer text proves that something follows the prefix.
    EXPECT_GT (page->getVersionLabel().getText().length(), 8);
    EXPECT_EQ (PlimLobbyPageHelp::getDescription(),
               "Unlock the potential of your ZOOM(r) pedal with the free Kestrum Zoom application, which allows\n"
               "you to customize effects, save and load patches, create device backups, and much more.");
    EXPECT_EQ (page->getUpdatesLink().getButtonText(), "Check for updates");
    EXPECT_EQ (page->getForumLink().getButtonText(), "Kestrum Community Forum");
    EXPECT_EQ (page->getQuickStartLink().getButtonText(), "Quick Start Manual");
    EXPECT_TRUE (page->getFeedbackLink().getTooltip().isEmpty());

    for (int i : { 0, 1 })
    {
        EXPECT_TRUE (page->getProductLink (i).getButtonText().isNotEmpty());
        EXPECT_TRUE (page->getProductLink (i).getURL().toString (false).startsWith ("https://"));
        EXPECT_TRUE (page->getProductLink (i).isVisible());
    }
}

TEST_F (HelpPage, ElementsStandTopToBottomWithTheirGapsAndTheNoticesTakeTheRest)
{
    page->resized();
    const auto items = stack();
    const auto picture = page->getPictureArea();
    const auto& label = page->getVersionLabel();

    EXPECT_EQ (picture, juce::Rectangle<int> (r(), g(), 80, 80));
    // The version sits at the foot of the picture band, right of the picture; the title above it.
    EXPECT_EQ (label.getBottom(), picture.getBottom());
    EXPECT_GT (label.getX(), picture.getRight());
    EXPECT_EQ (page->getTitleArea().getX(), label.getX());
    EXPECT_EQ (page->getTitleArea().getBottom(), label.getY() - g());
    EXPECT_GT (page->getTitleArea().getHeight(), 0);

    // Everything starts at the same x, one below the other, in order and without overlap.
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].getX(), r()) << i;
        EXPECT_GT (items[i].getHeight(), 0) << i;
        if (i > 0)
        {
            EXPECT_GE (items[i].getY(), items[i - 1].getBottom()) << i;
        }
    }

    // The four links are g apart, and as wide as their texts in the bold font.
    const auto& bold = cmn::getDefaultTheme().boldFont;
    // Starting at 3 compares each link with the one before it, so the pairs are 2 and 3, 3 and 4,
    // 4 and 5. Item 2 itself follows the description and is not measured here.
    for (size_t i = 3; i <= 5; ++i)
        EXPECT_EQ (items[i].getY(), items[i - 1].getBottom() + g()) << i;
    EXPECT_EQ (page->getForumLink().getWidth(),
               (int)std::ceil (bold.getStringWidthFloat (page->getForumLink().getButtonText())));
    // The first product link stands a double gap below the last text link, which sets the two
    // groups apart.
    EXPECT_EQ (items[6].getY(), items[5].getBottom() + 2 * g());

    // The notice area takes what is left, down to the page's bottom margin, over the width.
    const auto notices = page->getNoticeArea();
    EXPECT_EQ (notices.getY(), items[7].getBottom() + g());
    EXPECT_EQ (notices.getBottom(), page->getHeight() - g());
    EXPECT_EQ (notices.getWidth(), page->getWidth() - 2 * r());
}

TEST_F (HelpPage, OnAShortPageTheLowerElementsShrinkToNothingFirst)
{
    for (int height : { 0, 5, 40, 120, 200, 300, 400 })
    {
        page->setSize (1000, height);
        const auto items = stack();
        // Becomes true once an element reaches the bottom limit, height - g(). From then on each
        // later element must have no height at all, so space is given out strictly from the top.
        bool cutSeen = false;

        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_GE (items[i].getHeight(), 0) << height << " " << i;
            // The limit never drops below the top margin. At height 0, height - g() would be
            // negative, while empty elements may still sit at y = g().
            EXPECT_LE (items[i].getBottom(), juce::jmax (height - g(), g())) << height << " " << i;

            if (cutSeen)
            {
                EXPECT_EQ (items[i].getHeight(), 0) << "below a shrunk element, at height " << height << " item " << i;
            }

            // The notice area has no height of its own to ask for; every other element does.
            if (i + 1 < items.size() && items[i].getBottom() >= height - g())
                cutSeen = true;
        }

        EXPECT_GE (page->getTitleArea().getHeight(), 0);
        EXPECT_GE (page->getVersionLabel().getHeight(), 0);
    }

    // With room for the band only, the band is whole and nothing below it shows.
    page->setSize (1000, 80 + 2 * g());
    EXPECT_EQ (page->getPictureArea().getHeight(), 80);
    EXPECT_EQ (page->getDescriptionArea().getHeight(), 0);
    EXPECT_EQ (page->getNoticeArea().getHeight(), 0);
}

TEST_F (HelpPage, ANarrowPageSetsTheGeneralNoticeInThreeLines)
{
    page->setSize (1400, 700);
    EXPECT_EQ (page->getGeneralNoticeLineCount(), 2);
    page->setSize (500, 700);
    EXPECT_EQ (page->getGeneralNoticeLineCount(), 3);

    // In three lines the notice stands a line higher than in two: its first line of ink moves up.
    auto inkTop = [&]
    {
        const auto image = page->createComponentSnapshot (page->getLocalBounds());
        // The bottom left corner lies in the margins outside the notice area, so it shows the bare
        // background.
        const auto background = image.getPixelAt (1, page->getHeight() - 1);
        const auto area = page->getNoticeArea();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != background)
                    return y;
        return -1;
    };

    // The page is still 500 wide from the check above, which is the three line layout.
    const int threeLines = inkTop();
    page->setSize (1400, 700);
    const int twoLines = inkTop();
    const int lineH = juce::roundToInt (0.8f * cmn::getDefaultTheme().baseFont.getHeight());
    // Rules out the -1 for an area without ink, which would make the difference below meaningless.
    ASSERT_GT (twoLines, 0);
    // One extra line moves the first ink up by one line height; the tolerance of 1 absorbs
    // rounding to whole pixels.
    EXPECT_NEAR (twoLines - threeLines, lineH, 1);
}

TEST_F (HelpPage, CommandLinksPostTheirCommandsAndAddressLinksOpenTheirPages)
{
    page->addToDesktop (0);
    page->setVisible (true);

    struct Case
    {
        juce::Button* link;
        juce::CommandID command; // 0: opens an address instead
    };
    const Case cases[] = {
        { &page->getUpdatesLink(), CommandIDs::checkForUpdates },
        { &page->getForumLink(), CommandIDs::showCommunityForum },
        { &page->getFeedbackLink(), 0 },
        { &page->getQuickStartLink(), 0 },
        { &page->getProductLink (0), 0 },
        { &page->getProductLink (1), 0 },
    };

    for (auto& c : cases)
    {
        // Both lists are compared whole after each click, so entries left from the previous link
        // would fail the next one.
        recorder.performed.clear();
        launcher->opened.clear();
        click (*c.link);
        EXPECT_TRUE (recorder.performed.isEmpty()) << "nothing runs inside the click: " << c.link->getButtonText();
        // The command is expected only after messages have been pumped, as the check above found
        // none straight after the click.
        kz::test::pump (50);

        if (c.command != 0)
        {
            EXPECT_EQ (recorder.performed, juce::Array<juce::CommandID> ({ c.command }));
            EXPECT_TRUE (launcher->opened.isEmpty());
        }
        else
        {
            auto* hyperlink = dynamic_cast<juce::HyperlinkButton*> (c.link);
            ASSERT_NE (hyperlink, nullptr);
            // The address is compared with its query parameters included, which is what passing
            // true to toString asks for.
            EXPECT_EQ (launcher->opened, juce::StringArray (hyperlink->getURL().toString (true)));
            EXPECT_TRUE (recorder.performed.isEmpty());
        }
    }
}

TEST_F (HelpPage, SnapshotsInBothThemes)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (auto* theme : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        editors_test::DefaultTheme asDefault (*theme);
        const juce::String suffix (theme->isDarkScheme() ? "dark" : "light");

        // Spelling out the pair type in the first element fixes the type of the list, so the
        // second can be plain braces.
        for (auto [w, name] : { std::pair<int, const char*> (1000, "help-page-"), { 560, "help-page-narrow-" } })
        {
            // The page was built in SetUp before these themes existed, so it and its children have
            // to be told that the look has changed.
            page->sendLookAndFeelChange();
            page->setSize (w, 640);
            page->resized();
            kz::test::saveSnapshot (*page, name + suffix);

            const auto image = page->createComponentSnapshot (page->getLocalBounds());
            // Samples every fifth pixel in both directions, 200 by 128 points on the wide page.
            // The assertion ends the test at the first hit instead of reporting thousands.
            for (int y = 0; y < image.getHeight(); y += 5)
                for (int x = 0; x < image.getWidth(); x += 5)
                {
                    const auto p = image.getPixelAt (x, y);
                    ASSERT_FALSE (p == juce::Colours::magenta || p == juce::Colours::red) << x << "," << y;
                }

            // Nothing runs past the right margin: the texts wrap or end in an ellipsis there.
            for (auto* child : page->getChildren())
                EXPECT_LE (child->getRight(), w - r()) << child->getName() << " " << w;
            // The description is read as a rectangle rather than through the child list, so it
            // gets its own margin check.
            EXPECT_LE (page->getDescriptionArea().getRight(), w - r());

            // The title is drawn: its area holds ink of the text colour's kind.
            const auto title = page->getTitleArea();
            const auto background = image.getPixelAt (1, 1);
            bool ink = false;
            // Both loop conditions test ink, so the scan stops at the first pixel that differs
            // from the background.
            for (int y = title.getY(); y < title.getBottom() && ! ink; ++y)
                for (int x = title.getX(); x < title.getRight() && ! ink; ++x)
                    ink = image.getPixelAt (x, y) != background;
            EXPECT_TRUE (ink) << suffix;
        }
    }
}
} // namespace
