/*
 * Checks the quick-start wizard in its two modes, 0 for the editor guide and 1 for the online
 * guide: page texts and pictures, titles, closing callbacks, the "don't show" setting and the
 * drawn result. Some tests build a wizard directly and add its pages by hand, while others go
 * through the static show call and then ask for the shown wizard. One wizard is registered as
 * shown at a time, but its call-out can stay on the desktop for a while after closing, so the
 * tests count call-outs and wait for the number to settle.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "cmn/app/QuickStartWizardPage.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/app/PlimMain.h"
#include "zoom/views/PlimQuickStartWizard.h"

namespace
{
const juce::StringArray editorHints{
    "Click the patch that you want to edit.",
    "Edit the patch name and description on the 'Patch' panel.",
    "Drag and drop the effect that you want from the 'Available effects' panel to the 'Effects chain' panel.",
    "Specify the placement of the effects on the 'Effects chain' panel by dragging and dropping existing effects.",
    "Remove effects by dragging them outside 'Effects chain' panel.",
    "Click the ON / OFF button to toggle the effect activity.",
    "Edit the selected effect settings.",
};

const juce::StringArray onlineHints{
    "Choose a topic you are interested in.",
    "If the selected topic contains a compatible patch the 'Patch Panel' will appear.",
    "Click 'Sound Check' button to load a patch into the device's memory to check the sound through the connected "
    "device.",
    "Click 'Load to Device' button to install the patch to your device.",
    "Press 'Device Patch Editor' toolbar button to return to the patch editor mode.",
};

// Looks only at components placed directly on the desktop; a call-out nested inside another
// component would not be counted.
int countCallOuts()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += dynamic_cast<cmn::CallOutDialog*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return n;
}

class Guides : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlimMain::getInstance()->initialise();
        parent.setSize (1366, 768);
    }

    // Closing does not remove the call-out at once, so the message loop runs until none is left,
    // and only then is the application object deleted. A test that stopped at a failed assertion
    // is cleaned up here too.
    void TearDown() override
    {
        cmn::QuickStartWizard::closeWizard();
        kz::test::waitUntil ([] { return countCallOuts() == 0; }, 2000);
        PlimMain::deleteInstance();
    }

    // Dereferences without creating, so it is valid only between SetUp and TearDown.
    PlimMain& app() { return *PlimMain::getInstanceWithoutCreating(); }

    juce::File settingsFile() const
    {
        return config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg");
    }

    kz::test::ScopedConfigHome config;
    juce::Component parent;
};

TEST_F (Guides, EachModeAddsItsPagesInOrderWithTheirPictures)
{
    const struct
    {
        int mode;
        // Refers to the arrays above, which live as long as the program, so no list is copied.
        const juce::StringArray& hints;
    } modes[] = { { PlimQuickStartWizard::editorGuide, editorHints },
                  { PlimQuickStartWizard::onlineGuide, onlineHints } };

    for (auto& m : modes)
    {
        // Built directly and never shown, so no pages exist until addPages is called.
        PlimQuickStartWizard wizard (m.mode, nullptr);
        wizard.addPages();
        auto& pages = wizard.getPages();
        // Seven pages for the editor guide and five for the online one. This has to be an
        // assertion that stops the test, because the loop below indexes the hints by page number.
        ASSERT_EQ (pages.getNumPages(), m.hints.size());

        for (int i = 0; i < pages.getNumPages(); ++i)
        {
            auto* page = dynamic_cast<cmn::QuickStartWizardPage*> (pages.getPage (i));
            ASSERT_NE (page, nullptr);
            // Page names count from one: the page at index 0 is named "1".
            EXPECT_EQ (pages.getPageName (i), juce::String (i + 1));
            EXPECT_EQ (page->getText(), m.hints[i]);
            EXPECT_EQ (page->getPicture().getBounds(), juce::Rectangle<int> (620, 360)) << m.hints[i];
        }
    }

    // A mode without a guide yields an empty wizard.
    PlimQuickStartWizard other (2, nullptr);
    other.addPages();
    EXPECT_EQ (other.getPages().getNumPages(), 0);
}

TEST_F (Guides, TitlesNameTheProduct)
{
    EXPECT_EQ (PlimQuickStartWizard::getTitle (0), "How to use \"Kestrum Zoom\" editor");
    EXPECT_EQ (PlimQuickStartWizard::getTitle (1), "How to use \"Kestrum Zoom Patch Sharing Service\"");
}

TEST_F (Guides, UnknownModeShowsNothingAndDropsTheCallback)
{
    int closed = 0;
    PlimQuickStartWizard::show (5, &parent, [&] { ++closed; });
    // Gives a callback that was posted for later the time to arrive; without it the zero below
    // would prove little.
    kz::test::pump (100);
    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr);
    EXPECT_EQ (closed, 0);
}

TEST_F (Guides, TooSmallAParentShowsNothingButStillRunsTheCallback)
{
    juce::Component small;
    // Smaller than the 620 by 360 picture of a page, so the guide cannot fit.
    small.setSize (300, 200);
    int closed = 0;
    PlimQuickStartWizard::show (0, &small, [&] { ++closed; });
    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr);
    EXPECT_EQ (countCallOuts(), 0);
    // Unlike an unknown mode, this case still reports back, so whoever waits for the guide to
    // close can go on. The wait allows the call to arrive through the message loop, and it must
    // end before the captured counter goes out of scope.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return closed == 1; }, 1000));
}

TEST_F (Guides, OpeningTheOnlineGuideClosesTheEditorGuideWithoutItsCallback)
{
    int editorClosed = 0;
    PlimQuickStartWizard::show (0, &parent, [&] { ++editorClosed; });
    auto* editor = dynamic_cast<PlimQuickStartWizard*> (cmn::QuickStartWizard::getShownWizard());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getMode(), 0);

    // From here on the editor pointer is not used again, since showing the second guide closes the
    // first.
    PlimQuickStartWizard::show (1, &parent, nullptr);
    auto* online = dynamic_cast<PlimQuickStartWizard*> (cmn::QuickStartWizard::getShownWizard());
    ASSERT_NE (online, nullptr);
    EXPECT_EQ (online->getMode(), 1);
    // The old call-out may still be on the desktop beside the new one, so the count can be two for
    // a moment. The pump after it leaves time for a late callback of the editor guide.
    ASSERT_TRUE (kz::test::waitUntil ([] { return countCallOuts() == 1; }, 2000));
    kz::test::pump (100);
    EXPECT_EQ (editorClosed, 0);
}

TEST_F (Guides, TheToggleWritesOnlyItsOwnSettingAndSavesAtOnce)
{
    auto& settings = app().getProperties();
    settings.setValue ("plim.dont.show.quick.start", false);

    PlimQuickStartWizard::show (1, &parent, nullptr);
    auto* online = cmn::QuickStartWizard::getShownWizard();
    ASSERT_NE (online, nullptr);

    // triggerClick posts the click to the message loop, so the setting changes only once messages
    // are handled.
    online->getDontShowToggle().triggerClick();
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return settings.getBoolValue ("plim.dont.show.online.guide", false); }, 1000));
    // The fallback is the opposite of the expected value, here and in the waits, so a missing key
    // cannot pass for a stored one.
    EXPECT_FALSE (settings.getBoolValue ("plim.dont.show.quick.start", true));

    // Read back from disk with no explicit save, so the toggle itself must have caused the write.
    auto stored = juce::parseXML (settingsFile());
    ASSERT_NE (stored, nullptr);
    // Starts as false, so a file without this entry fails the check just as one with another value
    // does.
    bool onlineStored = false;
    for (auto* e : stored->getChildWithTagNameIterator ("VALUE"))
        if (e->getStringAttribute ("name") == "plim.dont.show.online.guide")
            onlineStored = e->getStringAttribute ("val") == "1";
    EXPECT_TRUE (onlineStored) << "saved at once";

    // A second click clears the setting again, and the editor guide's own key must still be
    // untouched.
    online->getDontShowToggle().triggerClick();
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return ! settings.getBoolValue ("plim.dont.show.online.guide", true); }, 1000));
    EXPECT_FALSE (settings.getBoolValue ("plim.dont.show.quick.start", true));
}

TEST_F (Guides, SnapshotsOfEveryPageInBothThemes)
{
    // Two themes times twelve pages, seven and five, give 24 snapshots. The theme is set before
    // the wizard is created.
    for (int theme : { 0, 1 })
    {
        app().setTheme (theme);

        for (int mode : { 0, 1 })
        {
            PlimQuickStartWizard::show (mode, &parent, nullptr);
            auto* wizard = cmn::QuickStartWizard::getShownWizard();
            ASSERT_NE (wizard, nullptr);
            auto& pages = wizard->getPages();

            for (int i = 0; i < pages.getNumPages(); ++i)
            {
                pages.showPage (i);
                // Showing a page slides the strip sideways. Cancelling with true jumps to the end
                // position, so the snapshot does not catch two pages halfway: at index 2 the strip
                // lies two page widths to the left.
                juce::Desktop::getInstance().getAnimator().cancelAnimation (&pages.getStrip(), true);
                ASSERT_EQ (pages.getStrip().getX(), -i * pages.getWidth());

                // The first page of mode 0 in theme 0 becomes "guide-editor-1-light".
                const auto name = juce::String (mode == 0 ? "guide-editor-" : "guide-online-") + juce::String (i + 1) +
                                  (theme == 0 ? "-light" : "-dark");
                EXPECT_TRUE (kz::test::saveSnapshot (*wizard, name).existsAsFile());

                // The hint is drawn over the picture, in the darkened accent colour.
                auto image = wizard->createComponentSnapshot (wizard->getLocalBounds());
                auto* page = dynamic_cast<cmn::QuickStartWizardPage*> (pages.getPage (i));
                // Only pixels of exactly this colour count. Smoothed glyph edges blend with the
                // picture and are missed, so the check asks for just over 20 matches, not for a
                // full text area.
                const auto textColour = page->getTextColour();
                int textPixels = 0;
                const auto area = page->getTextArea();
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        textPixels += image.getPixelAt (x, y).getARGB() == textColour.getARGB() ? 1 : 0;
                EXPECT_GT (textPixels, 20) << name;
            }

            // The next guide starts on a desktop without call-outs, so wizards of two modes never
            // overlap here.
            cmn::QuickStartWizard::closeWizard();
            ASSERT_TRUE (kz::test::waitUntil ([] { return countCallOuts() == 0; }, 2000));
        }
    }
}
} // namespace
