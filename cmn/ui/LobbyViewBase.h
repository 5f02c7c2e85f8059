#pragma once

#include "cmn/ui/FloatingWindow.h"
#include "cmn/ui/ViewBase.h"
#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"

#include <functional>
#include <memory>

namespace cmn
{
class ClientWndBase;
class LobbyViewBase;

/** One page of the lobby. Its component name is the text of its sheet row and of its title.
    Ids 0 and above are ordinary pages; negative ids are exit actions (-3 "Quit"). */
class LobbyPageBase : public juce::Component
{
public:
    LobbyPageBase (int pageId, LobbyViewBase* ownerView, const juce::String& name);

    int getPageId() const noexcept { return pageId; }
    LobbyViewBase* getOwnerView() const noexcept { return ownerView; }

    /** Fills the page with the theme's list background (the face colour). */
    void paint (juce::Graphics& g) override;
    void resized() override {}

protected:
    LobbyViewBase* ownerView;
    int pageId;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyPageBase)
};

/** The lobby's "Back" button: an arrow in a circle, drawn in its colour or, for a colour with
    alpha 0, in the theme's text colour. */
class LobbyBackButton : public juce::DrawableButton
{
public:
    explicit LobbyBackButton (juce::Colour colour);

    /** The colour the image is drawn in now; transparent when the icon could not be read. */
    juce::Colour getImageColour() const noexcept { return imageColour; }
    bool hasImage() const noexcept { return image != nullptr; }

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void rebuildImage();

    std::unique_ptr<juce::Drawable> image;
    juce::Colour colour, imageColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyBackButton)
};

/** A settings row: a caption and an on/off switch. The getter sets the switch once; every click
    hands the new state to the setter. */
class LobbySwitchButton : public juce::Component, private juce::Button::Listener
{
public:
    LobbySwitchButton (const juce::String& caption, const std::function<bool()>& getter,
                       std::function<void (bool)> setter, float captionRatio);
    ~LobbySwitchButton() override;

    AppLabel& getCaption() noexcept { return caption; }
    SwitchButton& getSwitch() noexcept { return switchButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    float captionRatio;
    std::function<void (bool)> setter;
    AppLabel caption;
    SwitchButton switchButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbySwitchButton)
};

/** The lobby: a column of sheet names under a back button on the left, the page of the selected
    sheet under its title on the right. The product appends its pages in createPages, ending with
    addExitPage. While the lobby exists (from setupPages on) the floating windows are hidden.

    Escape and Backspace act as "Back" unless a text editor has the focus; the lobby never
    consumes a key, so it travels on to the parents either way. */
class LobbyViewBase : public ViewBase, public juce::Button::Listener, public juce::ListBoxModel
{
public:
    /** The page id of the exit page "Quit". */
    static constexpr int quitPageId = -3;

    /** The sheet list. Tracks the row under the mouse so that rows can show it. */
    class SheetListBox : public juce::ListBox
    {
    public:
        explicit SheetListBox (juce::ListBoxModel* model);
        ~SheetListBox() override;

        /** The row under the mouse, or -1. */
        int getRowUnderMouse() const noexcept { return rowUnderMouse; }

        void paint (juce::Graphics& g) override;
        void colourChanged() override;

    private:
        struct Tracker : juce::MouseListener
        {
            explicit Tracker (SheetListBox& o)
                : owner (o)
            {
            }
            void mouseMove (const juce::MouseEvent& e) override { owner.trackMouse (e); }
            void mouseEnter (const juce::MouseEvent& e) override { owner.trackMouse (e); }
            void mouseExit (const juce::MouseEvent& e) override { owner.trackMouse (e); }
            void mouseDrag (const juce::MouseEvent& e) override { owner.trackMouse (e); }
            SheetListBox& owner;
        };

        void trackMouse (const juce::MouseEvent& e);

        Tracker tracker{ *this };
        int rowUnderMouse = -1;
        bool firstPaintDone = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SheetListBox)
    };

    LobbyViewBase();
    ~LobbyViewBase() override;

    /** Called once by the client window right after it made the view: hides the floating
        windows, makes the back button, lets the product create the pages and selects the page. */
    void setupPages (int pageId, int subPageId, ClientWndBase* client);
    /** Shows the page with the id; an unknown id shows the first page, no pages show nothing. */
    void selectPage (int pageId, int subPageId);
    /** Appends the exit page "Quit" (id -3); every createPages ends with it. */
    void addExitPage();

    /** Appends the product's pages to `pages`, in sheet order. */
    virtual void createPages (int initialPageId, ClientWndBase* client) = 0;
    /** The back button, Escape or Backspace: the product leaves the lobby here. */
    virtual void backButtonClicked() {}
    /** A sheet page's button without a handler of its own. */
    virtual bool handleSheetButton (bool, bool) { return false; }
    /** Paints the background of the sheet column (the theme's panel colour). */
    virtual void paintSheetListBackground (juce::Graphics& g, juce::Rectangle<int> area);
    /** The colour of the back button's arrow; alpha 0 takes the theme's text colour. */
    virtual juce::Colour getBackButtonColour() { return juce::Colour (0x00FFFFFF); }

    int getNumPages() const noexcept { return pages.size(); }
    LobbyPageBase* getPage (int index) const noexcept { return pages[index]; }
    /** The page shown now, or none. */
    LobbyPageBase* getCurrentPage() const noexcept { return currentPage; }
    SheetListBox& getSheetList() noexcept { return *sheetList; }
    LobbyBackButton* getBackButton() const noexcept { return backButton.get(); }
    int getSheetListWidth() const noexcept { return sheetListWidth; }
    int getBackButtonSize() const noexcept { return backButtonSize; }

    // juce::Button::Listener
    void buttonClicked (juce::Button* button) override;

    // juce::ListBoxModel
    int getNumRows() override { return pages.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int) override { return juce::MouseCursor::PointingHandCursor; }

    // juce::Component
    void resized() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void lookAndFeelChanged() override;

    // ViewBase: the lobby takes the keyboard focus when it becomes current, for Escape and Backspace.
    void becameCurrent() override;

protected:
    /** Paints one sheet row; under the mouse a highlight, selected an accent band at the left. */
    virtual void paintSheetRow (int row, juce::Graphics& g, int width, int height, bool selected, bool underMouse);
    /** The sheet rows' font: the base font 1.25 times as high. */
    static juce::Font getSheetFont();

    juce::OwnedArray<LobbyPageBase> pages;

private:
    std::unique_ptr<SheetListBox> sheetList;
    LobbyPageBase* currentPage = nullptr;
    int sheetListWidth = 240;
    int backButtonSize = 60;
    std::unique_ptr<LobbyBackButton> backButton;
    std::unique_ptr<FloatingWindow::ScopedHider> floatingGuard;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LobbyViewBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyViewBase)
};
} // namespace cmn
