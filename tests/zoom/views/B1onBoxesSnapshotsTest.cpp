// The boxes a B1on's patch exchange, a write of another row or a Revert can end with, brought up through the
// program's window as the player does (a row dragged, a row renamed, the pedal's own knob, the toolbar's Revert) and
// shown by the theme's own alert windows: each is read for the whole text inside its frame, above its button and in
// the theme's colours, and photographed in both themes.

#include "ClientOnPedal.h"
#include "PatchListInput.h"

#include "cmn/ui/Canvas.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/PeerInput.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "cmn/core/Version.h"
#include "zoom/shared/PlimSettings.h"

namespace
{
using namespace views_test;

/** The alert window on the desktop, if any. */
juce::AlertWindow* findAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return a;
    return nullptr;
}

enum class Box
{
    notMoved,     // the pedal missed the selection in the middle of an exchange: the patch is written back
    writtenAgain, // an exchange load acknowledged late, written again and confirmed
    changesUndone, // a turn on the pedal's knob undone before another row was written
    revertWrittenAgain // Revert's load of the patch as stored acknowledged late, written again and confirmed
};

struct BoxCase
{
    const char* name;
    const char* picture; // the snapshot's name, before the theme
    Box box;
    juce::MessageBoxIconType icon;
    const char* title; // empty: the product's name
};

void PrintTo (const BoxCase& c, std::ostream* os) { *os << c.name; }

// The shown patch and the row it is exchanged with or the row renamed.
constexpr int shown = 3, other = 6;

class B1onBoxes : public ClientOnPedal, public ::testing::WithParamInterface<BoxCase>
{
protected:
    void SetUp() override
    {
        ClientOnPedal::SetUp();
        auto& settings = PlimMain::getInstance()->getProperties();
        settings.setValue (PlimSettings::Keys::dontShowQuickStart, true);
        settings.setValue (PlimSettings::Keys::haveAnyBackup, true);
    }

    /** Opens the pedal in the client window, wide enough for the side bar with the patch list to stay open;
        true once the list shows. */
    bool openWithTheList()
    {
        if (! openB1onInClient())
            return false;

        client->setSize (1900, 1000);
        auto* bar = view->getLeftSideBar();
        if (view->getPresetListEditor() == nullptr || bar == nullptr || bar->isAutoCollapse())
            return false;
        if (bar->getState() != cmn::BaseDockingPanel::expanded)
            bar->setState (cmn::BaseDockingPanel::expanded, false, false);

        return kz::test::waitUntil (
            [this]
            { return view->getPresetListEditor()->getListBox().isShowing() && ! client->isViewTransitionRunning(); },
            10000);
    }

    juce::Point<int> rowCentre (PlimPresetListEditor& list, int row)
    { return views_test::rowCentreOf (list, row); }

    void dragRow (int row, int onto)
    {
        auto& list = *view->getPresetListEditor();
        views_test::dragListRow (input, list, row, onto);
    }

    void renameRow (int row, const juce::String& name)
    { views_test::renameRow (*view->getPresetListEditor(), row, name); }

    /** Brings the case's box up from the shown patch, as the player and the pedal do; returns the text it should
        hold. */
    juce::String bringUpTheBox()
    {
        if (! pressCell (shown) || ! kz::test::settle (*ports, 300))
            return {};

        const auto named = "\"" + device->getPresetName (shown).trim() + "\" (" + device->getCellLabel (shown) + ")";

        switch (GetParam().box)
        {
        case Box::notMoved:
            // The exchange's selection of the other patch goes unheard: the shown patch, already written over
            // with the other one, is written back.
            pedal->ignoreNextSelection();
            dragRow (shown, other);
            return "The patch was not moved: the pedal did not switch to patch " + device->getCellLabel (other) +
                   " during the move, so patch " + named +
                   " was written back where it was. The pedal holds both patches as before.";

        case Box::writtenAgain:
            classicProtocol->delayAcknowledgement (4000);
            dragRow (shown, other);
            return "The patches were moved. The pedal was slow to confirm one of the patches written during the "
                   "move: it was written again, and the pedal confirmed it.";

        case Box::changesUndone:
        {
            // The turn reaches the program's copy of the shown patch when the device reads the pedal's notice.
            if (! classicProtocol->turnKnob (*pedal, 30))
                return {};
            const auto turned = pedal->getEditBuffer();
            if (turned == pedal->getCellImage (shown) ||
                ! kz::test::waitUntil ([&] { return bytesOf (device->getCellData (shown)) == turned; }, 5000))
                return {};
            // A name the row does not hold yet, each round (short enough for the pedal to keep it whole).
            renameRow (other, "Slap " + juce::String (++renames));
            return "The unsaved changes to patch " + named +
                   " were undone: the pedal had to leave the patch to write another one, which would have saved "
                   "them. The pedal now plays the patch as saved.";
        }

        case Box::revertWrittenAgain:
        {
            // A turn of the pedal's knob edits the shown patch; the player clicks Revert in the toolbar, and the
            // pedal is slow to acknowledge the patch as stored, which is then written again.
            if (! classicProtocol->turnKnob (*pedal, 30) ||
                ! kz::test::waitUntil ([&] { return view->getToolbar().getRevertButton()->isShowing(); }, 5000))
                return {};
            classicProtocol->delayAcknowledgement (4000);
            auto& revert = *view->getToolbar().getRevertButton();
            input.press (revert, revert.getLocalBounds().getCentre());
            kz::test::pump (100);
            input.release (revert, revert.getLocalBounds().getCentre());
            return "The changes were discarded. The pedal was slow to confirm that it took patch " + named +
                   " back as stored: it was written again, and the pedal confirmed it.";
        }
        }
        return {};
    }

    /** The box shows its title and whole text inside its frame, above its button, in the theme's colours. */
    static void expectWholeTextInTheTheme (juce::AlertWindow& alert, const cmn::BaseLookAndFeel& theme)
    {
        const auto image = alert.createComponentSnapshot (alert.getLocalBounds());
        EXPECT_EQ (kz::test::countMagenta (image), 0);

        const auto background = image.getPixelAt (image.getWidth() - 5, 5);
        EXPECT_EQ (background, theme.findColour (juce::AlertWindow::backgroundColourId, &alert));
        EXPECT_EQ (background.getPerceivedBrightness() < 0.5f, theme.isDarkScheme()) << "the theme's background";

        juce::TextButton* button = nullptr;
        for (auto* child : alert.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                button = b;
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getButtonText(), "Ok");
        EXPECT_TRUE (alert.getLocalBounds().reduced (1).contains (button->getBounds()));

        // The ink of the title and the message, right of the icon and above the button.
        constexpr int iconSpace = 80;
        int right = -1, bottom = -1, top = image.getHeight();
        for (int y = 2; y < button->getY(); ++y)
            for (int x = iconSpace + 10; x < image.getWidth() - 2; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getPerceivedBrightness() - background.getPerceivedBrightness()) > 0.25f)
                {
                    right = juce::jmax (right, x);
                    bottom = juce::jmax (bottom, y);
                    top = juce::jmin (top, y);
                }
            }
        ASSERT_GT (bottom, top + 3 * (int)theme.baseFont.getHeight()) << "a title and lines of text";
        EXPECT_LT (right, image.getWidth() - 10) << "no line runs into the frame";
        EXPECT_LT (bottom, button->getY() - 8) << "the text ends above the button";

        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_TRUE (screen.contains (alert.getScreenBounds())) << alert.getScreenBounds().toString();
    }

    kz::test::PeerInput input;
    int renames = 0;
};
} // namespace

TEST_P (B1onBoxes, ShowTheirWholeTextInBothThemes)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;
    ASSERT_TRUE (openWithTheList());
    ASSERT_TRUE (kz::test::settle (*ports, 300));
    // The theme's own alert windows from now on.
    cmn::MessageBoxPresenter::set (nullptr);
    // The toolbar's buttons post their commands; the client window carries them out, as the main window does.
    PlimMain::getInstance()->getCommandManager().setFirstCommandTarget (client.get());

    for (auto* theme : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        SCOPED_TRACE (theme->isDarkScheme() ? "dark" : "light");
        editors_test::DefaultTheme asDefault (*theme);

        const auto expected = bringUpTheBox();
        ASSERT_TRUE (expected.isNotEmpty());
        ASSERT_TRUE (kz::test::waitUntil ([] { return findAlert() != nullptr; }, 15000));
        auto* alert = findAlert();
        kz::test::pump (200);
        const juce::String title (GetParam().title);
        EXPECT_EQ (alert->getName(), title.isNotEmpty() ? title : cmn::Version::current().getProductName());
        EXPECT_EQ (alert->getAlertType(), GetParam().icon);
        EXPECT_EQ (alert->getDescription(), alert->getName() + ". " + expected);

        expectWholeTextInTheTheme (*alert, *theme);
        EXPECT_TRUE (kz::test::saveSnapshot (*alert, juce::String (GetParam().picture) + "-" +
                                                         (theme->isDarkScheme() ? "dark" : "light"))
                         .existsAsFile());

        alert->exitModalState (0);
        ASSERT_TRUE (kz::test::waitUntil ([] { return findAlert() == nullptr; }, 5000));
        // Late answers arrive before the next round.
        kz::test::pump (1500);
        ASSERT_TRUE (kz::test::settle (*ports, 300));
    }
}

// A move that did not happen is an error; a move or a Revert done slowly is news; changes given up are a warning.
INSTANTIATE_TEST_SUITE_P (B1onBoxes, B1onBoxes,
                          ::testing::Values (BoxCase{ "NotMoved", "b1on-box-not-moved", Box::notMoved,
                                                      juce::MessageBoxIconType::WarningIcon, "Error" },
                                             BoxCase{ "WrittenAgain", "b1on-box-written-again", Box::writtenAgain,
                                                      juce::MessageBoxIconType::InfoIcon, "" },
                                             BoxCase{ "ChangesUndone", "b1on-box-changes-undone", Box::changesUndone,
                                                      juce::MessageBoxIconType::InfoIcon, "Warning" },
                                             BoxCase{ "RevertWrittenAgain", "b1on-box-revert-written-again",
                                                      Box::revertWrittenAgain, juce::MessageBoxIconType::InfoIcon, "" }),
                          [] (const auto& info) { return std::string (info.param.name); });
