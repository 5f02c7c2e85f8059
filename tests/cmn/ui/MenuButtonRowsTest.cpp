/*
 * Checks that a list whose model gives its rows a menu button shows the button on the selected row
 * alone, and that a click on it reaches the model later, from the message loop. Tests select a row
 * through the fixture's list, fetch that row's component, click its button and pump; RowsModel
 * records what arrived. The delay matters because the list may be gone by the time the posted call
 * runs.
 */
#include "PeerInput.h"
#include "cmn/ui/AppControls.h"
#include "cmn/ui/ListBoxModelWithMenuButton.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::PeerInput;
using kz::test::ScopedTheme;

struct RowsModel : cmn::ListBoxModelWithMenuButton
{
    int getNumRows() override { return 4; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

    void rowMenuButtonClicked (int row, juce::Component::SafePointer<juce::Component> rowComponent) override
    {
        rows.push_back (row);
        lastRowComponent = rowComponent.getComponent();
        if (auto* rc = dynamic_cast<ListBoxRowComponent*> (rowComponent.getComponent()))
            buttonStateWhenCalled = rc->getMenuButton()->getState();
    }

    std::vector<int> rows;
    juce::Component* lastRowComponent = nullptr;
    // Starts at buttonDown, a value the tests do not expect, so that buttonNormal can only come
    // from the call itself.
    juce::Button::ButtonState buttonStateWhenCalled = juce::Button::buttonDown;
};

TEST (MenuButtonRows, ButtonBounds)
{
    RowsModel model;

    struct Case
    {
        juce::Rectangle<int> row, button;
    };
    // The button is a square of the row's height less 2 on each side, placed 2 from the right: 100
    // - 2 - 16 = 82. In a row 10 wide it narrows to 10 - 4 = 6, and in a 3 x 3 row its size stops
    // at 0.
    const Case cases[] = {
        { { 0, 0, 100, 20 }, { 82, 2, 16, 16 } },
        { { 0, 0, 10, 20 }, { 2, 2, 6, 16 } },
        { { 5, 7, 100, 20 }, { 87, 9, 16, 16 } },
        { { 0, 0, 3, 3 }, { 2, 2, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (model.getMenuButtonBounds (c.row), c.button) << c.row.toString();
}

struct Fixture
{
    Fixture()
    {
        list = std::make_unique<cmn::AppListBox>();
        list->setModel (&model);
        list->setRowHeight (20);
        list->setBounds (0, 0, 100, 100);
        window.addAndMakeVisible (*list);
        list->updateContent();
    }

    // One test deletes the list itself, hence the check for null.
    ~Fixture()
    {
        if (list != nullptr)
            list->setModel (nullptr);
    }

    cmn::ListBoxModelWithMenuButton::ListBoxRowComponent* rowComponent (int row)
    {
        return dynamic_cast<cmn::ListBoxModelWithMenuButton::ListBoxRowComponent*> (
            list->getComponentForRowNumber (row));
    }

    bool buttonShown (int row)
    {
        auto* rc = rowComponent (row);
        return rc != nullptr && rc->getMenuButton()->isVisible();
    }

    ScopedTheme theme;
    kz::test::TestWindow window{ 120, 120 };
    RowsModel model;
    std::unique_ptr<cmn::AppListBox> list;
};

TEST (MenuButtonRows, OnlyTheSelectedRowShowsItsButton)
{
    Fixture f;
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE (f.buttonShown (r)) << r;

    f.list->selectRow (1);
    EXPECT_TRUE (f.buttonShown (1));
    EXPECT_FALSE (f.buttonShown (0));

    f.list->selectRow (3);
    EXPECT_TRUE (f.buttonShown (3));
    EXPECT_FALSE (f.buttonShown (1));

    auto* rc = f.rowComponent (3);
    ASSERT_NE (rc, nullptr);
    EXPECT_EQ (rc->getRow(), 3);
    EXPECT_EQ (rc->getMenuButton()->getBounds(), juce::Rectangle<int> (82, 2, 16, 16));
    // Both start at the opposite of the expected value, so the call must write them. The row lets
    // clicks through and only its children, the button among them, take them.
    bool self = true, children = false;
    rc->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
}

TEST (MenuButtonRows, AClickReachesTheModelOnceAfterItReturnsWithTheButtonUnhighlighted)
{
    Fixture f;
    f.list->selectRow (2);
    auto* rc = f.rowComponent (2);
    ASSERT_NE (rc, nullptr);

    PeerInput mouse;
    // Moving first highlights the button, which gives the later check for buttonNormal its
    // meaning.
    mouse.move (*rc->getMenuButton(), { 8, 8 });
    mouse.click (*rc->getMenuButton(), { 8, 8 });
    EXPECT_TRUE (f.model.rows.empty()) << "called before the click returned";

    kz::test::pump (30);
    EXPECT_EQ (f.model.rows, std::vector<int> ({ 2 }));
    EXPECT_EQ (f.model.lastRowComponent, rc);
    EXPECT_EQ (f.model.buttonStateWhenCalled, juce::Button::buttonNormal);
}

TEST (MenuButtonRows, ARowDeletedBeforeThePostedCallRunsCallsNothing)
{
    Fixture f;
    f.list->selectRow (0);
    auto* rc = f.rowComponent (0);
    ASSERT_NE (rc, nullptr);

    PeerInput mouse;
    mouse.click (*rc->getMenuButton(), { 8, 8 });
    // The click has posted its call by now, so it is still pending when the row is destroyed.
    f.list.reset(); // the list closes, taking its rows with it
    kz::test::pump (30);
    EXPECT_TRUE (f.model.rows.empty());
}
} // namespace
