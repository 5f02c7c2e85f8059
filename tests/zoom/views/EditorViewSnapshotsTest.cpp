/*
 * Photographs the editor view on emulated pedals, and the leave question box on its own, in the
 * standard and the dark theme, and checks a few measurable facts along the way. Each pedal test
 * hands a function that opens the pedal to photographInBothThemes, which opens it in the first
 * pass and builds a new window on the same device in the second. Each pass takes one window
 * through four states in a fixed order: as opened, with a turned knob, with the effect menu open,
 * and narrowed until the side bars collapse. The free functions find the menu's window, merge its
 * picture into the editor's and gather the effect blocks from the component tree.
 */
#include "cmn/ui/Canvas.h"
#include "EditorViewSupport.h"

#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <functional>
#include <typeinfo>

namespace
{
using namespace views_test;

using kz::test::countMagenta;

/** The open popup menu's window, if any. */
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    // Runs from the last desktop component, the frontmost, to the first. JUCE keeps the menu's
    // window class to itself, so it is recognised by its runtime type name; the null check must
    // come first because typeid on a dereferenced null pointer throws.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i);
            c != nullptr && c->isShowing() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}

/** Saves the window's picture with the open menu drawn where it stands on the screen. */
juce::File saveWithMenu (juce::Component& window, juce::Component& menu, const juce::String& name)
{
    auto image = window.createComponentSnapshot (window.getLocalBounds());
    const auto menuImage = menu.createComponentSnapshot (menu.getLocalBounds());
    // Both positions are in screen coordinates, so their difference is the menu's place inside the
    // window: a window at (100, 50) and a menu at (740, 430) give (640, 380). Parts of the menu
    // beyond the window's edge are cut off.
    const auto at = menu.getScreenPosition() - window.getScreenPosition();
    {
        // The inner block ends the Graphics object, and with it the drawing, before the image is
        // used again.
        juce::Graphics g (image);
        g.drawImageAt (menuImage, at.x, at.y);
    }

    juce::Component holder;
    holder.setSize (image.getWidth(), image.getHeight());
    // saveSnapshot takes a component, so the merged image is wrapped in one. The holder does not
    // own its child; picture is declared after holder and so is destroyed first, taking itself out
    // of its parent.
    struct Picture : juce::Component
    {
        juce::Image image;
        void paint (juce::Graphics& g) override { g.drawImageAt (image, 0, 0); }
    } picture;
    picture.image = image;
    picture.setBounds (holder.getLocalBounds());
    holder.addAndMakeVisible (picture);
    return kz::test::saveSnapshot (holder, name);
}

// Depth first, a parent before its children, also looking inside blocks. It appends without
// clearing, and the pointers stay owned by the component tree, so they must not be used after the
// window is gone.
void collectBlocks (juce::Component& root, std::vector<PlimEffectComp*>& blocks)
{
    for (auto* child : root.getChildren())
    {
        if (auto* block = dynamic_cast<PlimEffectComp*> (child))
            blocks.push_back (block);
        collectBlocks (*child, blocks);
    }
}

class EditorViewSnapshots : public EditorViewOnPedal
{
protected:
    void SetUp() override
    {
        EditorViewOnPedal::SetUp();
        // The families' blocks with their pictures, as the program installs them at start.
        ZoomEffect::installMaker();
        ZxNEffect::installMaker();
    }

    void TearDown() override
    {
        EditorViewOnPedal::TearDown();
        // The makers are set through static functions and would outlast this test. They are
        // cleared after the base TearDown, which has destroyed the window by then.
        zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
        ZxNEffectFactory::setEffectCompMaker (nullptr);
    }

    /** Every effect block shown (chain and palette) whose effect the catalogue knows carries its own picture,
        not the blank stand-in. */
    void expectPicturesOnEveryBlock (const juce::String& suffix)
    {
        std::vector<PlimEffectComp*> blocks;
        collectBlocks (*window, blocks);
        int known = 0;
        for (auto* block : blocks)
        {
            const auto& effect = block->getEffectInfo();
            // Skips blocks without an effect, with id 0, or with an id the device's factory does
            // not know.
            if (effect == nullptr || effect->getId() == 0 ||
                device->getEffectFactory()->getEffectInfo (effect->getId()) == nullptr)
                continue;
            ++known;
            EXPECT_EQ (block->getPicture().getHeight(), 96) << suffix << " " << effect->getName();
            // A one-slot effect needs a picture of 128 by 96, a two-slot effect 256 by 96.
            EXPECT_EQ (block->getPicture().getWidth(), 128 * effect->getSlots()) << suffix << " " << effect->getName();
        }
        // Without this the check would pass when no block was found or all were skipped.
        EXPECT_GT (known, 0) << suffix;
    }

    /** Photographs the editor view of the open pedal: as opened, modified, narrow, with the effect menu. */
    void photograph (const juce::String& model, bool dark)
    {
        // For "g3n" in the dark theme the suffix is "g3n-dark", giving names such as
        // "editor-view-modified-g3n-dark".
        const juce::String suffix = model + (dark ? "-dark" : "-standard");
        // Done before the first picture, because the search may select another effect of the
        // chain.
        auto* knob = findKnob();
        ASSERT_NE (knob, nullptr);
        kz::test::pump (400);

        auto normal = window->createComponentSnapshot (window->getLocalBounds());
        EXPECT_EQ (countMagenta (normal), 0) << suffix;
        EXPECT_TRUE (kz::test::saveSnapshot (*window, "editor-view-" + suffix).existsAsFile());
        expectPicturesOnEveryBlock (suffix);

        // waitForLoads counts over the whole traffic log, so an earlier load left in it would end
        // the wait before this turn's own load was sent.
        pedal->getTraffic().clear();
        turn (*knob);
        ASSERT_TRUE (waitForLoads (1));
        kz::test::pump (400);
        ASSERT_TRUE (view->getToolbar().getApplyButton()->isShowing());
        EXPECT_TRUE (kz::test::saveSnapshot (*window, "editor-view-modified-" + suffix).existsAsFile());

        // The effect menu, opened as a right click does: at the mouse, over the selected effect's panel.
        PlimPopupMenus::setMenuShower (nullptr);
        auto* effects = view->getEffectsEditor();
        const auto at = effects->getScreenBounds().getCentre();
        juce::Desktop::setMousePosition (at);
        view->showEffectMenu (effects->getSelectedEffect());
        // The fixture's menu shower only records menus; with it removed, a real menu window
        // appears.
        ASSERT_TRUE (kz::test::waitUntil ([] { return findMenuWindow() != nullptr; }, 5000));
        kz::test::pump (100);
        // Looked up afresh, since the window seen by the wait may have closed during the pump.
        auto* menu = findMenuWindow();
        ASSERT_NE (menu, nullptr) << "the menu stays open";
        EXPECT_TRUE (saveWithMenu (*window, *menu, "editor-view-effect-menu-" + suffix).existsAsFile());
        juce::PopupMenu::dismissAllActiveMenus();
        kz::test::pump (300);

        view->revertChanges();
        auto* left = view->getLeftSideBar();
        auto* right = view->getRightSideBar();
        const int bars = left->getCurrentThickness() + right->getCurrentThickness();
        // Leaves the centre 120 pixels less than its minimum: with bars of 420 together and a
        // minimum of 600, the window is 900 wide and the centre would get 480.
        window->setSize (bars + PlimEditorManager::minimumCentreWidth - 120, 700);
        kz::test::pump (100);
        ASSERT_TRUE (left->isAutoCollapse());

        // They collapse once the keyboard focus is elsewhere.
        if (! kz::test::waitUntil (
                [&]
                {
                    return left->getState() == cmn::BaseDockingPanel::collapsed &&
                           right->getState() == cmn::BaseDockingPanel::collapsed;
                },
                3000))
            view->collapseSideBars();
        // A bar can report its collapsed state while still moving, and the width check below needs
        // the final sizes.
        ASSERT_TRUE (kz::test::waitUntil ([&] { return ! left->isAnimating() && ! right->isAnimating(); }, 3000));
        kz::test::pump (400);
        EXPECT_TRUE (kz::test::saveSnapshot (*window, "editor-view-narrow-" + suffix).existsAsFile());
        EXPECT_EQ (view->getEffectsEditor()->getWidth(),
                   window->getWidth() - 2 * cmn::BaseDockingPanel::getCollapsedThickness());
    }

    /** Opens the pedal with the first theme, then photographs the view in the standard and the dark
        theme, each starting with the side bars as on a fresh installation. */
    void photographInBothThemes (const juce::String& model, const std::function<bool()>& openPedal)
    {
        for (const bool dark : { false, true })
        {
            SCOPED_TRACE (dark ? "dark" : "standard");
            std::unique_ptr<cmn::BaseLookAndFeel> theme;
            if (dark)
                theme = std::make_unique<cmn::DarkGrayLookAndFeel>();
            else
                theme = std::make_unique<cmn::StandardLookAndFeel>();
            // Declared after theme, so it is destroyed first, while the look and feel still
            // exists.
            editors_test::DefaultTheme asDefault (*theme);

            // Removed before the view is built, so that the bars collapsed for the previous pass's
            // narrow picture do not carry over.
            for (auto* key : { "left.sidebar.state", "right.sidebar.state" })
                PlimMain::getInstance()->getProperties().removeValue (key);

            // The open functions set pedal, so it is null only in the first pass; later the pedal
            // is still plugged in and open.
            if (pedal == nullptr)
            {
                ASSERT_TRUE (openPedal());
            }
            else
            {
                window.reset();
                ASSERT_TRUE (showEditor (1366, 768));
            }

            // A failed ASSERT in photograph leaves only that method, so the window is still closed
            // here and the next theme still gets its turn.
            photograph (model, dark);
            window.reset();
            kz::test::pump (100);
        }
    }
};
} // namespace

TEST_F (EditorViewSnapshots, G3nInBothThemes)
{
    // The lambda keeps openG3n's default size, 1366 by 768, the same as the second pass gives
    // showEditor.
    photographInBothThemes ("g3n", [this] { return openG3n(); });
}

TEST_F (EditorViewSnapshots, Ms50gInBothThemes)
{
    photographInBothThemes ("ms50g", [this] { return openMs50g(); });
}

TEST_F (EditorViewSnapshots, B1xFourInBothThemes)
{
    photographInBothThemes ("b1xfour", [this] { return openB1xFour(); });
}

TEST_F (EditorViewSnapshots, B1onInBothThemes)
{
    photographInBothThemes ("b1on", [this] { return openB1on(); });
}

TEST (LeaveQuestionBox, ShowsTheMessageTheToggleAndTheButtonsInBothThemes)
{
    for (const bool dark : { false, true })
    {
        std::unique_ptr<cmn::BaseLookAndFeel> theme;
        if (dark)
            theme = std::make_unique<cmn::DarkGrayLookAndFeel>();
        else
            theme = std::make_unique<cmn::StandardLookAndFeel>();
        editors_test::DefaultTheme asDefault (*theme);

        PlimEditorManager::LeaveQuestion question;
        question.title = " ";
        question.message = "Do you want to save changes to patch \"012\"?";
        question.toggleText = "Don't show this message again (Auto-save)";
        question.buttons = { "Save", "Discard changes", "Cancel" };

        // The second argument is the toggle's initial state, read back below.
        auto box = PlimEditorManager::makeLeaveQuestionBox (question, true);
        EXPECT_EQ (box->getNumButtons(), 3);
        EXPECT_TRUE (box->isAutoSaveTicked());

        auto& toggle = box->getToggle();
        // A base font 15 high gives a toggle 27 high.
        EXPECT_EQ (toggle.getHeight(), juce::roundToInt (cmn::getDefaultTheme().baseFont.getHeight() * 1.8f));
        EXPECT_TRUE (box->getLocalBounds().contains (toggle.getBoundsInParent()));
        const auto textWidth = cmn::getDefaultTheme().baseFont.getStringWidth (question.toggleText);
        EXPECT_GT (toggle.getWidth(), textWidth) << "the toggle fits its text";

        EXPECT_TRUE (kz::test::saveSnapshot (*box, juce::String ("leave-question-") + (dark ? "dark" : "standard"))
                         .existsAsFile());
    }
}
