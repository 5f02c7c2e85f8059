/*
 * Runs the lobby as a list box model whose rows mirror the pages array, one row per page in the
 * same order. setupPages lets the product fill that array, refreshes the list and selects a row.
 * Every selection ends in selectedRowsChanged, which either swaps the page shown or, for a
 * negative page id, leaves the lobby. Pages stay owned by the array while hidden, and the one
 * shown is the child that currentPage points to. Layout and painting share the same size formulas,
 * so a change to one in resized usually needs its counterpart in paint or paintSheetRow.
 */
#include "cmn/ui/LobbyViewBase.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    /** The embedded icon of the back button: an arrow in a circle. */
    constexpr int backIconId = 4;

    /** The exit page that ends every lobby's sheet list. */
    class ExitPage : public LobbyPageBase
    {
    public:
        explicit ExitPage (LobbyViewBase* owner)
            : LobbyPageBase (LobbyViewBase::quitPageId, owner, "Quit")
        {
        }
    };

    juce::Colour listBackground() { return getDefaultTheme().findColour (juce::ListBox::backgroundColourId, nullptr); }
} // namespace

//==============================================================================
LobbyPageBase::LobbyPageBase (int id, LobbyViewBase* owner, const juce::String& name)
    : juce::Component (name),
      ownerView (owner),
      pageId (id)
{
    // An opaque component has to cover its whole area itself. The paint below does that, and a
    // page that overrides it must do the same.
    setOpaque (true);
}

void LobbyPageBase::paint (juce::Graphics& g) { g.fillAll (listBackground()); }

//==============================================================================
LobbyBackButton::LobbyBackButton (juce::Colour c)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted),
      colour (c)
{
    setOpaque (false);
    rebuildImage();
}

void LobbyBackButton::rebuildImage()
{
    // An alpha of 0 stands for "no colour given" and takes the theme's text colour at alpha 0xCC,
    // which is 80 percent. The given colour is kept unchanged, so a later rebuild picks up a new
    // theme.
    imageColour = colour.getAlpha() != 0 ? colour : getDefaultTheme().textColour.withAlpha ((juce::uint8)0xCC);
    auto svg = BinResManager::getSvg (backIconId);
    image = svg != nullptr ? BinResManager::createRecolouredDrawable (svg.get(), imageColour) : nullptr;

    if (image == nullptr)
        imageColour = {};
}

void LobbyBackButton::lookAndFeelChanged()
{
    rebuildImage();
    repaint();
}

void LobbyBackButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (image == nullptr)
        return;

    // Dims to 0.5 under the pointer and to 0.2 while pressed there. A press dragged off the button
    // is drawn at full opacity.
    const float opacity = highlighted && down ? 0.2f : (highlighted ? 0.5f : 1.0f);
    const int w = getWidth(), h = getHeight();
    // Leaves a margin of an eighth on each side: a 60 pixel button has 60 / 8 = 7 pixels of margin
    // and 46 for the image. A smaller image is centred, not enlarged.
    const juce::Rectangle<float> area ((float)(w / 8), (float)(h / 8), (float)juce::jmax (0, w - 2 * (w / 8)),
                                       (float)juce::jmax (0, h - 2 * (h / 8)));
    image->drawWithin (g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                       opacity);
}

//==============================================================================
LobbySwitchButton::LobbySwitchButton (const juce::String& text, const std::function<bool()>& getter,
                                      std::function<void (bool)> s, float ratio)
    : captionRatio (ratio),
      setter (std::move (s)),
      caption ({}, text)
{
    setOpaque (false);
    caption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (caption);

    // The first state is set silently and before the listener is added, so building the row does
    // not call the setter. Without a getter the switch starts off.
    switchButton.setToggleState (getter ? getter() : false, juce::dontSendNotification);
    switchButton.setTooltip (text);
    addAndMakeVisible (switchButton);
    switchButton.addListener (this);
}

LobbySwitchButton::~LobbySwitchButton() { switchButton.removeListener (this); }

void LobbySwitchButton::resized()
{
    const int w = getWidth(), h = getHeight();
    const int captionWidth = juce::jmin (w, juce::roundToInt ((float)w * captionRatio));
    caption.setBounds (0, 0, captionWidth, h);
    // The switch is 1.75 times as wide as it is high, for example 70 by 40.
    switchButton.setBounds (captionWidth, 0, juce::jmax (0, juce::roundToInt ((double)h * 1.75)), h);
}

void LobbySwitchButton::buttonClicked (juce::Button*)
{
    if (setter)
        setter (switchButton.getToggleState());
}

//==============================================================================
LobbyViewBase::SheetListBox::SheetListBox (juce::ListBoxModel* model)
    : juce::ListBox ({}, model)
{
    // Rows are child components and receive the mouse events themselves, so the tracker also
    // listens to nested children.
    addMouseListener (&tracker, true);
}

LobbyViewBase::SheetListBox::~SheetListBox() { removeMouseListener (&tracker); }

void LobbyViewBase::SheetListBox::trackMouse (const juce::MouseEvent& e)
{
    // The event may come from a row, so its position is first converted to the list's coordinates.
    // Leaving one row for another therefore yields the new row, and leaving the list yields -1.
    // Touch input gives -1 too, so it leaves no hover mark.
    const auto pos = e.getEventRelativeTo (this).getPosition();
    int row = -1;

    if (getLocalBounds().contains (pos) && e.source.isMouse())
        row = getRowContainingPosition (pos.x, pos.y);

    if (auto* model = getModel(); model == nullptr || row >= model->getNumRows())
        row = -1;

    if (row != rowUnderMouse)
    {
        rowUnderMouse = row;
        repaint();
    }
}

void LobbyViewBase::SheetListBox::paint (juce::Graphics& g)
{
    // The base class's paint is not called, so the first update of the rows has to happen here.
    if (! firstPaintDone)
    {
        firstPaintDone = true;
        updateContent();
    }

    g.fillAll (getDefaultTheme().findColour (backgroundColourId, this));
}

void LobbyViewBase::SheetListBox::colourChanged()
{
    // The sheet column's own background shows through the list.
    juce::ListBox::colourChanged();
    // The base call above sets both opacity flags from the background colour, so these lines must
    // follow it.
    setOpaque (false);
    getViewport()->setOpaque (false);
}

//==============================================================================
LobbyViewBase::LobbyViewBase()
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    sheetList = std::make_unique<SheetListBox> (this);
    sheetList->setRowHeight (juce::jmax (1, juce::roundToInt (2.8 * getDefaultTheme().fontHeightUnit)));
    addAndMakeVisible (*sheetList);
}

LobbyViewBase::~LobbyViewBase()
{
    floatingGuard.reset();
    backButton.reset();
    // The pointer refers to a page owned by the array, so it is cleared before the pages are
    // deleted.
    currentPage = nullptr;
    pages.clear();
    sheetList.reset();
}

void LobbyViewBase::setupPages (int pageId, int subPageId, ClientWndBase* client)
{
    // The new guard exists before the old one is released, so a repeated call leaves no moment
    // without a guard.
    auto guard = std::make_unique<FloatingWindow::ScopedHider>();
    floatingGuard = std::move (guard);

    if (backButton != nullptr)
        removeChildComponent (backButton.get());

    backButton = std::make_unique<LobbyBackButton> (getBackButtonColour());
    backButton->setTooltip ("Back");
    backButton->addListener (this);
    addAndMakeVisible (*backButton);

    // This is a virtual call, so it cannot move to the constructor, where the product's override
    // would not be reached. The list must then reread the row count before selectPage, because it
    // does not select rows beyond the count it knows.
    createPages (pageId, client);

    sheetList->updateContent();
    selectPage (pageId, subPageId);
    // An exit row makes selectedRowsChanged return before its layout, so the new button and the
    // column width are laid out here in any case.
    resized();
}

void LobbyViewBase::selectPage (int pageId, int)
{
    if (pages.isEmpty())
        return;

    int row = 0;

    for (int i = 0; i < pages.size(); ++i)
        if (pages[i]->getPageId() == pageId)
        {
            row = i;
            break;
        }

    // The list answers with selectedRowsChanged, which does the showing. If the row is selected
    // already there is no such call and the current page stays.
    sheetList->selectRow (row, false, true);
}

void LobbyViewBase::addExitPage() { pages.add (new ExitPage (this)); }

void LobbyViewBase::buttonClicked (juce::Button* button)
{
    // Before setupPages there is no back button, and without the first test a null argument would
    // match it.
    if (button != nullptr && button == backButton.get())
        backButtonClicked();
}

void LobbyViewBase::selectedRowsChanged (int row)
{
    // Clearing the selection reports -1, which leaves the current page in place.
    if (! juce::isPositiveAndBelow (row, pages.size()))
        return;

    auto* page = pages[row];
    const int id = page->getPageId();

    if (id == quitPageId)
    {
        // Leaves the lobby once the click is handled, then quits when the client has finished
        // the switch away from the lobby.
        juce::Component::SafePointer<LobbyViewBase> self (this);
        // Leaving may delete this view, and the list is still inside its selection callback.
        // Posting the work lets that callback finish first.
        juce::MessageManager::callAsync (
            [self]
            {
                if (self == nullptr)
                    return;

                self->backButtonClicked();

                // The view is tested again because backButtonClicked may have deleted it. The host
                // is looked up from the view, so the view must still be inside it at this point.
                if (self != nullptr)
                    if (auto* host = self->findParentComponentOfClass<ViewHost>())
                        host->scheduleQuit();
            });
        return;
    }

    if (id < 0)
    {
        // The other exit ids only leave the lobby.
        juce::Component::SafePointer<LobbyViewBase> self (this);
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->backButtonClicked();
            });
        return;
    }

    if (currentPage != nullptr && currentPage != page)
    {
        // The old page is only taken out of the view. It keeps its state and returns when its row
        // is selected again.
        currentPage->setVisible (false);
        removeChildComponent (currentPage);
    }

    currentPage = page;
    addAndMakeVisible (page);
    page->toFront (false);
    // The page has just become a child and needs bounds, and the view must repaint because it
    // draws the page's title itself.
    resized();
    repaint();
}

juce::Font LobbyViewBase::getSheetFont()
{
    const auto& base = getDefaultTheme().baseFont;
    return base.withHeight (base.getHeight() * 1.25f);
}

void LobbyViewBase::resized()
{
    auto& theme = getDefaultTheme();
    const int w = getWidth(), h = getHeight();
    const int unit = theme.fontHeightUnit;

    // The column fits the widest name plus two font units and two scroll bar widths. With a name
    // of 100, a unit of 16 and a scroll bar of 12 it is 100 + 32 + 24 = 156 wide. Until pages
    // exist the preset width stays.
    if (! pages.isEmpty())
    {
        const auto font = getSheetFont();
        float widest = 0.0f;

        for (auto* page : pages)
            widest = juce::jmax (widest, font.getStringWidthFloat (page->getName()) + 2.0f * (float)unit);

        const int scrollBar = theme.getDefaultScrollbarWidth();
        sheetListWidth = juce::jmax (backButtonSize, juce::roundToInt (2.0f * (float)scrollBar + widest));
    }

    const int listWidth = juce::jmin (w, sheetListWidth);
    const int top = juce::jmin (h, backButtonSize / 4);

    if (backButton != nullptr)
        backButton->setBounds ((sheetListWidth - backButtonSize) / 3, top, backButtonSize, backButtonSize);

    // The list and the page start at the same height: for a button size of 60 the list is at 15 +
    // 75 = 90 and the page at 60 * 6 / 4 = 90. The limits keep sizes from going negative in a
    // small window.
    const int gap = juce::jmin (h - top, backButtonSize * 5 / 4);
    sheetList->setBounds (0, top + gap, sheetListWidth, h - top - gap);

    if (currentPage != nullptr)
    {
        const int pageTop = juce::jmin (h, backButtonSize * 6 / 4);
        const int inset = juce::jmin (w - listWidth, juce::roundToInt (0.75 * theme.letterWidthUnit));
        currentPage->setBounds (listWidth + inset, pageTop, w - listWidth - inset, h - pageTop);
    }
}

void LobbyViewBase::paintSheetListBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (getDefaultTheme().panelColour);
    g.fillRect (area);
}

void LobbyViewBase::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    const int w = getWidth(), h = getHeight();
    const int listWidth = juce::jmin (w, sheetListWidth);

    paintSheetListBackground (g, { 0, 0, listWidth, h });
    g.setColour (listBackground());
    g.fillRect (listWidth, 0, w - listWidth, h);

    if (currentPage != nullptr)
    {
        // The same height as the page's top in resized, so the title ends where the page begins. A
        // size of 60 gives a band of 90 and a font height of 36.
        const int band = juce::jmin (h, backButtonSize * 6 / 4);
        const int inset = juce::jmin (w - listWidth, backButtonSize / 4);
        g.setColour (theme.textColour.withAlpha ((juce::uint8)0xBF));
        g.setFont (theme.boldFont.withHeight (0.4f * (float)band));
        g.drawText (currentPage->getName(), listWidth + inset, 0, w - listWidth - inset, band,
                    juce::Justification::centredLeft, true);
    }
}

void LobbyViewBase::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintSheetRow (row, g, width, height, selected, sheetList != nullptr && sheetList->getRowUnderMouse() == row);
}

void LobbyViewBase::paintSheetRow (int row, juce::Graphics& g, int width, int height, bool selected, bool underMouse)
{
    auto& theme = getDefaultTheme();
    const int band = juce::roundToInt (0.6 * theme.fontHeightUnit);

    if (underMouse)
    {
        g.setColour (theme.highlightColour);
        g.fillRect (0, 0, width, height);
    }

    if (selected)
    {
        g.setColour (theme.accentColour.withAlpha ((juce::uint8)0xBF));
        g.fillRect (0, 0, band, height);
    }

    // A list box may ask for rows past the end, which have no page to name.
    if (row < getNumRows())
    {
        g.setColour (theme.textColour);
        g.setFont (getSheetFont());
        g.drawText (pages[row]->getName(), 2 * band, 0, juce::jmax (0, width - 4 * band), juce::jmax (0, height),
                    juce::Justification::centredLeft, true);
    }
}

bool LobbyViewBase::keyPressed (const juce::KeyPress& key)
{
    // While text is being edited, Backspace belongs to the editor and must not leave the lobby.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey || code == juce::KeyPress::backspaceKey)
        backButtonClicked();

    return false;
}

void LobbyViewBase::lookAndFeelChanged()
{
    // Pages not shown now are not children, so they are told here.
    for (auto* page : pages)
        if (page != currentPage)
            page->sendLookAndFeelChange();

    repaint();
}

void LobbyViewBase::becameCurrent()
{
    // Focus already held by a child, such as a field on the page, is not taken away. A component
    // can take the focus only while it is showing.
    if (! hasKeyboardFocus (true) && isShowing())
        grabKeyboardFocus();
}
} // namespace cmn
