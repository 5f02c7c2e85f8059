/*
 * Lets the user pick one of the device's cells from a list and reports the choice to the
 * listeners. The constructor copies labels, names and loaded marks under the device's lock, so
 * painting and choosing later work without the device. OK, Cancel and a double click all end in
 * choose, which posts the report and then dismisses the hosting window. A cancelled choice is
 * reported as cell -1, together with the request code given at construction.
 */
#include "zoom/editors/PlimCellSelector.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/editors/PlimBasePopup.h"

PlimCellSelector::PlimCellSelector (PlimDeviceManager& manager, int code)
    : list (std::make_unique<cmn::AppListBox>()),
      cancelButton (std::make_unique<juce::TextButton> ("Cancel Button")),
      okButton (std::make_unique<juce::TextButton> ("OK Button")),
      requestCode (code)
{
    const auto& theme = cmn::getDefaultTheme();
    const int h = theme.fontHeightUnit;
    int preselected = -1;

    if (auto device = manager.getDevice())
    {
        // Held until the current cell has been read, so that rows, marks and preselection describe
        // the same state of the device.
        const juce::ScopedLock sl (device->getLock());

        for (int i = 0; i < device->getNumCells(); ++i)
        {
            // Rows and marks grow together and row i is cell i; choose relies on this when it
            // reports a row number as the cell.
            rows.add ("[ " + device->getCellLabel (i) + " ]  " + device->getPresetName (i));
            unloadedMarks.push_back (! device->isCellLoaded (i));
        }

        const int current = device->getCurrentCell();

        // Extra cells are listed like the others, but a current extra cell is not preselected.
        if (current >= 0 && current < rows.size() && ! device->isExtraCell (current))
            preselected = current;
    }

    setOpaque (true);
    list->setModel (this);
    list->setOutlineThickness (1);
    list->setRowHeight (juce::roundToInt (1.8f * theme.baseFont.getHeight()));
    list->setMultipleSelectionEnabled (false);
    list->updateContent();

    addAndMakeVisible (*list);

    // With h = 16, b is 29 and each button 87 x 29. The buttons need their size before the setSize
    // below, because resized reads their widths to place them.
    const int b = juce::roundToInt (1.8f * (float)h);
    okButton->setButtonText ("OK");
    cancelButton->setButtonText ("Cancel");

    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        addAndMakeVisible (*button);
        button->setSize (3 * b, b);
        button->addListener (this);
    }

    // Sized before the preselection scrolls, so that the scrolling works on the list's real height.
    setSize (24 * theme.letterWidthUnit, 24 * h);

    if (preselected >= 0)
    {
        list->selectRow (preselected);
        // The row above the current cell stays in sight as well.
        list->scrollToEnsureRowIsOnscreen (juce::jmax (preselected - 1, 0));
    }
}

PlimCellSelector::~PlimCellSelector()
{
    // The buttons and the list hold plain pointers to this object, so they are detached before the
    // members are destroyed.
    okButton->removeListener (this);
    cancelButton->removeListener (this);
    list->setModel (nullptr);
}

void PlimCellSelector::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    // A listener added twice is kept once, so it hears of a choice only once.
    for (auto& l : listeners)
        if (l.get() == listener)
            return;

    listeners.emplace_back (listener);
}

bool PlimCellSelector::isRowUnloaded (int row) const
{
    return row >= 0 && row < (int)unloadedMarks.size() && unloadedMarks[(size_t)row];
}

void PlimCellSelector::paint (juce::Graphics& g)
{
    g.fillAll (cmn::getDefaultTheme().findColour (juce::ResizableWindow::backgroundColourId, this));
}

void PlimCellSelector::resized()
{
    const int h = cmn::getDefaultTheme().fontHeightUnit;
    const int m = juce::roundToInt (0.6f * (float)h);
    auto area = getLocalBounds();
    area = { area.getX() + m, area.getY() + m, juce::jmax (0, area.getWidth() - 2 * m),
             juce::jmax (0, area.getHeight() - 2 * m) };
    // A second margin below the buttons: with h = 16, m is 10, which leaves 20 pixels under them.
    // The button row then takes 29 pixels and the space above it 13, and the list gets the rest.
    // Each cut is limited to the height still left.
    area.removeFromBottom (juce::jmin (m, area.getHeight()));

    auto buttonRow = area.removeFromBottom (juce::jmin (juce::roundToInt (1.8f * (float)h), area.getHeight()));
    area.removeFromBottom (juce::jmin (juce::roundToInt (1.7f * (float)h) / 2, area.getHeight()));
    list->setBounds (area);

    const int okWidth = okButton->getWidth(), cancelWidth = cancelButton->getWidth();
    // The free width is split into three equal gaps: left of OK, between the buttons and right of
    // Cancel. A row of 340 with two buttons of 87 leaves 166, so each gap is 55. In a row too
    // narrow for both the gap turns negative and is limited to 0 below.
    const int gap = (buttonRow.getWidth() - cancelWidth - okWidth) / 3;
    buttonRow.removeFromLeft (juce::jlimit (0, buttonRow.getWidth(), gap));
    okButton->setBounds (buttonRow.removeFromLeft (juce::jmin (okWidth, buttonRow.getWidth())));
    buttonRow.removeFromLeft (juce::jlimit (0, buttonRow.getWidth(), gap));
    cancelButton->setBounds (buttonRow.removeFromLeft (juce::jmin (cancelWidth, buttonRow.getWidth())));
}

int PlimCellSelector::getNumRows() { return rows.size(); }

void PlimCellSelector::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= rows.size())
        return;

    auto& theme = cmn::getDefaultTheme();
    theme.drawListRowBackground (g, 0, 0, width, height, selected, false);
    g.setFont (theme.baseFont);
    // Cells that are not loaded are drawn at half opacity but can still be chosen.
    g.setColour (theme.textColour.withMultipliedAlpha (isRowUnloaded (row) ? 0.5f : 1.0f));
    g.drawText (rows[row], 4, 0, juce::jmax (width - 8, 0), height, juce::Justification::centredLeft, true);
}

// Takes the OK path, which reads the list's selection instead of the row passed in.
void PlimCellSelector::listBoxItemDoubleClicked (int, const juce::MouseEvent&) { buttonClicked (okButton.get()); }

void PlimCellSelector::buttonClicked (juce::Button* button)
{
    // With no row selected the list gives -1, so OK then reports the same as Cancel.
    if (button == okButton.get())
        choose (list->getSelectedRow());
    else if (button == cancelButton.get())
        choose (-1);
}

void PlimCellSelector::choose (int cell)
{
    // Posted before the window is asked to close, so the report runs while the chooser still exists;
    // a chooser deleted before it runs reports nothing.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<PlimCellSelector> (this), cell]
        {
            if (self == nullptr)
                return;

            const auto code = self->requestCode;
            const auto targets = self->listeners; // a listener may add another while it is told

            // The listener added last is told first. An entry whose pointer has become null is
            // skipped, which also covers a listener that goes away while the others are being
            // told.
            for (auto it = targets.rbegin(); it != targets.rend(); ++it)
                if (auto* l = it->get())
                    l->userChooseByCellSelector (cell, code);
        });

    PlimBasePopup::dismissEnclosingWindow (this);
}
