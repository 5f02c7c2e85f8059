#include "zoom/editors/PlimPresetListEditor.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/FileURL.h"
#include "cmn/ui/AppButtons.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimEditorViewHost.h"

namespace
{
void postCommand (int commandId)
{
    if (auto* services = cmn::AppServices::get())
        services->postCommand (commandId);
}

/** The list font: the theme's base font at 1.1 times its height. */
juce::Font makeListFont()
{
    const auto& theme = cmn::getDefaultTheme();
    return theme.baseFont.withHeight (theme.baseFont.getHeight() * 1.1f);
}
} // namespace

//==============================================================================
/** Owns the in-place name editor laid over a row while it is modal; the modal component manager
    owns the callback and deletes it when the modal state ends. */
class PlimPresetListEditor::RenameItemCallback : public juce::ModalComponentManager::Callback
{
public:
    /** The name editor: Return keeps the name, Escape, a loss of focus or a click outside it drops it. */
    class RenameEditor : public juce::TextEditor
    {
    public:
        RenameEditor() = default;

        void inputAttemptWhenModal() override { exitModalState (0); }
    };

    RenameItemCallback (PlimPresetListEditor& list, int r, juce::Component& parent, juce::Rectangle<int> bounds)
        : owner (&list),
          row (r)
    {
        auto* device = list.getDevice();
        movesBefore = device != nullptr ? device->getFinishedMoveCount() : 0;
        editor.setMultiLine (false);
        editor.setSelectAllWhenFocused (true);
        editor.setFont (list.getListFont());
        editor.setIndents (
            4, juce::jmax (0, (bounds.getHeight() - juce::roundToInt (list.getListFont().getHeight())) / 2));

        // The pedal keeps only the characters and the length of its name field: the editor takes no
        // more, so the list shows what the pedal will hold.
        if (device != nullptr)
            editor.setInputRestrictions (juce::jmax (0, device->getMaxPresetNameLength()),
                                         device->getPresetNameCharacters());

        editor.setText (device != nullptr ? device->getPresetName (row) : juce::String(), false);
        editor.setBounds (bounds);
        editor.onReturnKey = [this] { editor.exitModalState (1); };
        editor.onEscapeKey = [this] { editor.exitModalState (0); };
        editor.onFocusLost = [this] { editor.exitModalState (0); };
        parent.addAndMakeVisible (editor);
        list.renameEditor = &editor;
        editor.enterModalState (true, this, false);
        editor.grabKeyboardFocus();
    }

    void modalStateFinished (int result) override
    {
        editor.setVisible (false);

        if (result == 1 && owner != nullptr)
            owner->renameFinished (row, editor.getText(), movesBefore);
    }

    RenameEditor editor;

private:
    juce::Component::SafePointer<PlimPresetListEditor> owner;
    int row;
    /** The moves that had ended when the row was chosen: one more, and another patch may be at that row. */
    int movesBefore = 0;
};

//==============================================================================
PlimPresetListEditor::PatchListBox::PatchListBox (PlimDevice* d)
    : device (d)
{
    // A finger or pen sweeping over the list scrolls or selects; it never moves a patch.
    allowTouchDrag = false;
}

juce::Colour PlimPresetListEditor::PatchListBox::getBankShade (juce::Colour background, bool dark)
{
    const auto scale = [] (juce::uint8 c) { return (juce::uint8) (c * 0.8333); };
    return juce::Colour (scale (background.getRed()), scale (background.getGreen()), scale (background.getBlue()),
                         dark ? (juce::uint8)0xFF : (juce::uint8)0x26);
}

void PlimPresetListEditor::PatchListBox::paint (juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    const auto& theme = cmn::getDefaultTheme();
    const auto background = theme.findColour (juce::ListBox::backgroundColourId, this);
    g.fillAll (background);

    const int perBank = device != nullptr ? device->getCellsPerBank() : 1;
    const int r = getRowHeight();
    auto* viewport = getViewport();

    if (perBank <= 1 || r <= 0 || viewport == nullptr)
        return;

    // Banks 0, 2, 4 ... are shaded, so that the banks of the pedal read as groups of rows.
    const auto view = viewport->getViewArea();
    const auto origin = viewport->getPosition();
    const auto visible = viewport->getBounds();
    g.setColour (getBankShade (background, theme.isDarkScheme()));

    for (int y = 0; y < view.getBottom(); y += 2 * perBank * r)
    {
        const juce::Rectangle<int> band (origin.x, origin.y + y - view.getY(), view.getWidth(), perBank * r);

        if (band.intersects (visible))
            g.fillRect (band.getIntersection (visible));
    }
}

bool PlimPresetListEditor::PatchListBox::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::deleteKey)
        return false;

    return juce::ListBox::keyPressed (key);
}

void PlimPresetListEditor::PatchListBox::colourChanged()
{
    if (auto* viewport = getViewport())
        viewport->setOpaque (false);
}

//==============================================================================
PlimPresetListEditor::PlimPresetListEditor (PlimEditorViewHost* v, PlimDeviceManager* manager, PlimDevice* device)
    : PlimBaseEditor (manager, device),
      view (v),
      listFont (makeListFont()),
      listBox (std::make_unique<PatchListBox> (device))
{
    setOpaque (true);
    listBox->setOutlineThickness (1);
    listBox->colourChanged();
}

PlimPresetListEditor::~PlimPresetListEditor()
{
    // A rename still open ends without a result (its callback no longer finds this editor).
    if (auto* editor = renameEditor.getComponent())
        editor->exitModalState (0);

    if (dragFile.isNotEmpty())
    {
        const juce::File file (dragFile);

        if (! file.isDirectory())
            file.deleteFile();
    }

    listBox->setModel (nullptr);
    listBox.reset();
    toolbar.reset();
}

juce::String PlimPresetListEditor::getTitle() { return "Device patches"; }

void PlimPresetListEditor::createContent()
{
    toolbar = std::make_unique<cmn::AppToolbar> (1.0f);

    const auto addButton = [this] (int command, int svg, const char* tooltip)
    {
        auto* button = toolbar->addIconButton (tooltip, svg, 0.15f);
        button->setComponentID (juce::String (command));
        button->addListener (this);
        return button;
    };

    toolbar->addFlexibleSpace();
    importButton = addButton (importCommand, 119, "Import the patch data from a file");
    toolbar->addFlexibleSpace();
    exportButton = addButton (exportCommand, 118, "Export the patch data to a file");
    shareButton = addButton (shareCommand, 155, "Share the patch online");
    toolbar->addFlexibleSpace();
    toolbar->addFlexibleSpace();
    cutButton = addButton (cutCommand, 107, "Cut the patch data and put it on the Clipboard");
    toolbar->addFlexibleSpace();
    copyButton = addButton (copyCommand, 105, "Copy the patch data and put it on the Clipboard");
    toolbar->addFlexibleSpace();
    pasteButton = addButton (pasteCommand, 136, "Paste the contents of the Clipboard");
    toolbar->addFlexibleSpace();
    toolbar->addFlexibleSpace();
    clearButton = addButton (clearCommand, 104, "Clear current patch");

    pasteButton->setEnabled (false);
    addAndMakeVisible (*toolbar);

    listBox->setModel (this);
    listBox->setRowHeight (getRowHeight());
    listBox->setMultipleSelectionEnabled (false);
    listBox->updateContent();
    addAndMakeVisible (*listBox);

    updateButtons (listBox->getSelectedRow());
    resized();
}

void PlimPresetListEditor::updateContent() { listBox->updateContent(); }

int PlimPresetListEditor::getSelectedRow() { return selectedRow; }

void PlimPresetListEditor::selectRow (int row, bool notify)
{
    if (! notify)
        followedToRow (row);

    highlightRow (row, notify);
}

void PlimPresetListEditor::highlightRow (int row, bool notify)
{
    const bool wasSuppressed = areNotificationsSuppressed();
    setNotificationsSuppressed (! notify);

    if (row != selectedRow)
    {
        const int n = numRows();

        if (row >= 0 && row < n)
        {
            listBox->selectRow (row, false, true);
            listBox->scrollToEnsureRowIsOnscreen (juce::jmin (n - 1, row + 3));
        }
        else
        {
            listBox->deselectAllRows();
        }

        selectedRow = row;
    }

    setNotificationsSuppressed (wasSuppressed);
}

void PlimPresetListEditor::updateButtons (int row)
{
    const bool inList = row >= 0 && row < numRows();

    for (auto* b : { exportButton, importButton })
        if (b != nullptr)
            b->setEnabled (true);

    for (auto* b : { shareButton, cutButton, copyButton, clearButton })
        if (b != nullptr)
            b->setEnabled (inList);

    if (pasteButton != nullptr)
        pasteButton->setEnabled (inList && view != nullptr && view->hasClipboardPatch());
}

int PlimPresetListEditor::getRowHeight() const { return PlimLayout::rnd (1.8f * listFont.getHeight()); }

void PlimPresetListEditor::paint (juce::Graphics& g) { paintPanelBackground (g, *this, false); }

void PlimPresetListEditor::resized()
{
    const int m = getPanelMargin();
    auto inner = juce::Rectangle<int> (m, m, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * m));

    if (toolbar != nullptr)
    {
        const int t = toolbar->getThickness();
        toolbar->setBounds (m, m, inner.getWidth(), juce::jmax (0, t));
        inner.removeFromTop (juce::jmin (inner.getHeight(), t));
        inner.removeFromTop (juce::jmin (inner.getHeight(), 4));
    }

    listBox->setBounds (inner);
}

int PlimPresetListEditor::numRows() const
{
    auto* device = getDevice();
    return device != nullptr ? juce::jmax (0, device->getNumCells()) : 0;
}

int PlimPresetListEditor::getRowAt (juce::Point<int> position) const
{
    if (! listBox->getBounds().contains (position))
        return -1;

    auto* viewport = listBox->getViewport();
    const int r = getRowHeight();

    if (viewport == nullptr || r <= 0)
        return -1;

    const int y = position.y - listBox->getY() - viewport->getY() + viewport->getViewPositionY();

    if (y < 0)
        return -1;

    const int row = y / r;
    return row < numRows() ? row : -1;
}

juce::String PlimPresetListEditor::getRowText (int row) const
{
    auto* device = getDevice();

    if (device == nullptr)
        return {};

    return "[ " + device->getCellLabel (row) + " ]    " + device->getPresetName (row);
}

juce::String PlimPresetListEditor::limitPatchName (const PlimDevice& device, const juce::String& typed)
{
    auto name = typed;
    const auto allowed = device.getPresetNameCharacters();

    if (allowed.isNotEmpty())
        name = name.retainCharacters (allowed);

    if (const int maxLength = device.getMaxPresetNameLength(); maxLength > 0)
        name = name.substring (0, maxLength);

    return name.trim();
}

//==============================================================================
int PlimPresetListEditor::getNumRows() { return numRows(); }

void PlimPresetListEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* device = getDevice();

    if (device == nullptr || row < 0 || row >= numRows())
        return;

    auto& theme = cmn::getDefaultTheme();
    theme.drawListRowBackground (g, 0, 0, width, height, selected, false);

    auto colour = theme.textColour;

    if (! device->isCellLoaded (row))
        colour = colour.withAlpha ((juce::uint8)0xA6);

    g.setColour (colour);
    g.setFont (listFont);
    g.drawText (getRowText (row), 4, 0, juce::jmax (0, width - 8), juce::jmax (0, height),
                juce::Justification::centredLeft, true);

    if (row == dropRow)
    {
        g.setColour (juce::Colour (0xFFFF0000).withAlpha ((juce::uint8)0xBF));
        g.drawRect (2, 2, juce::jmax (0, width - 4), juce::jmax (0, height - 4), 2);
    }
}

void PlimPresetListEditor::showPatchMenu()
{
    if (auto* device = getDevice(); device != nullptr && view != nullptr)
        view->showPatchMenu (device->hasExpressionPedal(), device->isEditBufferOnly());
}

void PlimPresetListEditor::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showPatchMenu();
}

void PlimPresetListEditor::backgroundClicked (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showPatchMenu();
}

void PlimPresetListEditor::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { startRename (row); }

void PlimPresetListEditor::selectedRowsChanged (int lastRowSelected)
{
    updateButtons (lastRowSelected);

    // The view's own selections, made as the pedal passes other patches, come with notifications suppressed;
    // the others are the user's.
    if (! areNotificationsSuppressed())
    {
        if (juce::isPositiveAndBelow (lastRowSelected, numRows()))
        {
            chosenRows.add (lastRowSelected);
            choiceWaiter.start (lastRowSelected);

            // Only the latest few can still be on their way to the pedal.
            if (chosenRows.size() > 16)
                chosenRows.remove (0);
        }

        // The user chose another patch while a dropped row waited for the pedal: that row's move is off.
        if (moveWaiter.isWaiting() && lastRowSelected != moveWaiter.getFrom())
            callOffWaitingMove (MoveCallOff::otherPatchChosen);

        // Likewise a file dropped on a row the pedal has not reached yet: it is not imported into another.
        if (view != nullptr && view->getPendingImportCell() >= 0 && lastRowSelected != view->getPendingImportCell())
            callOffWaitingImport (MoveCallOff::otherPatchChosen);
    }

    if (lastRowSelected >= 0 && lastRowSelected < numRows())
    {
        selectedRow = lastRowSelected;
        notifyChanged();
    }
}

juce::var PlimPresetListEditor::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    if (! listBox->dragMayStart())
        return {};

    juce::StringArray numbers;

    for (int i = 0; i < rows.size(); ++i)
        numbers.add (juce::String (rows[i]));

    return numbers.joinIntoString (", ");
}

juce::String PlimPresetListEditor::getTooltipForRow (int row)
{
    auto* device = getDevice();
    return device != nullptr && row >= 0 && row < numRows() ? device->getPresetDescription (row) : juce::String();
}

juce::Rectangle<int> PlimPresetListEditor::getMenuButtonBounds (juce::Rectangle<int> rowArea)
{
    const int d = juce::jmin (rowArea.getHeight(), PlimLayout::rnd (2.0f * listFont.getHeight()));
    const int s = juce::jmin (rowArea.getWidth(), d);
    return { rowArea.getRight() - s + 2, rowArea.getY() + (rowArea.getHeight() - d) / 2 + 2, juce::jmax (0, s - 4),
             juce::jmax (0, d - 4) };
}

void PlimPresetListEditor::rowMenuButtonClicked (int, juce::Component::SafePointer<juce::Component>)
{
    showPatchMenu();
}

//==============================================================================
void PlimPresetListEditor::startRename (int row)
{
    if (row < 0 || row >= numRows() || renameEditor != nullptr)
        return;

    const int r = getRowHeight();
    auto* viewport = listBox->getViewport();
    const int viewY = viewport != nullptr ? viewport->getViewPositionY() : 0;
    const auto vp = viewport != nullptr ? viewport->getBounds() : listBox->getLocalBounds();
    const int rowsWidth = viewport != nullptr ? viewport->getViewWidth() : listBox->getWidth();
    const juce::Rectangle<int> bounds (vp.getX() + 1, row * r + vp.getY() - viewY + 1, juce::jmax (0, rowsWidth - 2),
                                       juce::jmax (0, r - 2));

    new RenameItemCallback (*this, row, *listBox, bounds);
}

void PlimPresetListEditor::renameFinished (int row, const juce::String& typed, int movesBefore)
{
    auto* device = getDevice();

    if (device == nullptr || row < 0 || row >= numRows())
        return;

    const auto name = limitPatchName (*device, typed);

    if (name == device->getPresetName (row))
        return;

    // Applied from the message loop, after the modal state has fully ended; the editor view or its
    // device may be gone by then.
    juce::MessageManager::callAsync (
        [host = view, list = juce::Component::SafePointer<PlimPresetListEditor> (this), row, name, movesBefore]
        {
            if (host == nullptr || list == nullptr)
                return;

            auto* d = host->getEditedDevice();

            if (d == nullptr || row >= d->getNumCells())
                return;

            // A move (or a dropped row waiting for the pedal to reach it) rewrites the cells it passes and keeps
            // the pedal busy with its selection and stores; one that ended since the row was chosen may have put
            // another patch there. The name goes nowhere rather than onto a patch the user did not choose or into
            // the middle of the move.
            if (list->moveWaiter.isWaiting() || d->isMoveUnderway() || d->getFinishedMoveCount() != movesBefore)
            {
                if (auto* services = cmn::AppServices::get())
                    services->showMessageSplash ("The patch was not renamed: a patch was being moved.", 1.0f);
                list->getListBox().repaint();
                return;
            }

            // The shown patch takes its new name through the name editor, so that it reaches the
            // pedal's edit buffer and marks the patch edited; another cell is renamed in place.
            if (row == d->getCurrentCell() && host->renameCurrentCell (name))
            {
                list->getListBox().repaint();
                return;
            }

            // Any other cell is renamed here and written into the same cell of the pedal.
            std::shared_ptr<PlimRawPresetData> before;
            {
                const juce::ScopedLock sl (d->getLock());
                if (const auto& data = d->getCellData (row); data != nullptr)
                    before = data->copy();
            }

            d->setPresetName (row, name);

            if (row != d->getCurrentCell())
            {
                d->storePresetToCell (row);

                // A cell the pedal refused (the device has said why) keeps, in the list too, what the pedal holds.
                if (d->getLastStoreError().isNotEmpty() && before != nullptr)
                {
                    const juce::ScopedLock sl (d->getLock());
                    d->setCellData (row, before);
                }
            }

            list->getListBox().repaint();
        });
}

//==============================================================================
bool PlimPresetListEditor::shouldDropFilesWhenDraggedExternally (const SourceDetails&, juce::StringArray& files,
                                                                 bool& canMoveFiles)
{
    // Without a patch file there is nothing to offer the other program: the drag stays inside.
    if (dragFile.isEmpty() || ! juce::File (dragFile).existsAsFile())
        return false;

    files.add (dragFile);
    canMoveFiles = true;
    return true;
}

void PlimPresetListEditor::dragOperationEnded (const SourceDetails&)
{
    // However the drag ended (dropped on a row, let go elsewhere in the window or outside it, or given up with
    // Escape), nothing of it is left behind: a patch file dropped later is an import, not this row's move.
    if (! isDragAndDropActive())
    {
        dragSourceRow = -1;
        setDropRow (-1);
    }
}

void PlimPresetListEditor::dragOperationStarted (const SourceDetails& details)
{
    // The row under the press, which the description names; the list's selection is the same row but may be
    // moved by the pedal while the drag runs.
    const auto first = details.description.toString().upToFirstOccurrenceOf (",", false, false).trim();
    dragSourceRow =
        first.isNotEmpty() && first.containsOnly ("0123456789") ? first.getIntValue() : listBox->getSelectedRow();
    moveWaiter.cancel();

    // The file offered to other programs holds the dragged row's patch, which need not be the pedal's current
    // one yet after a quick click and drag.
    if (auto* device = getDevice())
        if (auto manager = device->getFileManager())
            dragFile = manager->writePatchToTempFile (dragSourceRow);
}

bool PlimPresetListEditor::isInterestedInDragSource (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    return source != nullptr && isParentOf (source);
}

void PlimPresetListEditor::itemDragEnter (const SourceDetails& details)
{
    handleDragMove ({}, details.localPosition, isInterestedInDragSource (details));
}

void PlimPresetListEditor::itemDragMove (const SourceDetails& details)
{
    handleDragMove ({}, details.localPosition, isInterestedInDragSource (details));
}

void PlimPresetListEditor::itemDragExit (const SourceDetails&) { setDropRow (-1); }

void PlimPresetListEditor::itemDropped (const SourceDetails& details) { handleDrop ({}, details.localPosition); }

bool PlimPresetListEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    auto* device = getDevice();
    return device != nullptr && ! files.isEmpty() && device->getFileManager()->isPatchFile (files[0]);
}

void PlimPresetListEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    handleDragMove (files, { x, y }, isInterestedInFileDrag (files));
}

void PlimPresetListEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    handleDragMove (files, { x, y }, isInterestedInFileDrag (files));
}

void PlimPresetListEditor::fileDragExit (const juce::StringArray&) { setDropRow (-1); }

void PlimPresetListEditor::filesDropped (const juce::StringArray& files, int x, int y) { handleDrop (files, { x, y }); }

void PlimPresetListEditor::setDropRow (int row)
{
    if (row == dropRow)
        return;

    dropRow = row;
    listBox->repaint();
}

void PlimPresetListEditor::handleDragMove (const juce::StringArray&, juce::Point<int> position, bool acceptable)
{
    juce::Desktop::getInstance().beginDragAutoRepeat (100);

    if (auto* viewport = listBox->getViewport())
    {
        const auto inViewport = viewport->getLocalPoint (this, position);
        viewport->autoScroll (inViewport.x, inViewport.y, 20, getRowHeight());
    }

    const int row = getRowAt (position);
    setDropRow (row >= 0 && acceptable ? row : -1);
}

void PlimPresetListEditor::handleDrop (const juce::StringArray& files, juce::Point<int> position)
{
    setDropRow (-1);
    const int row = getRowAt (position);

    if (row >= 0)
    {
        // Files come from the desktop, never from a row's drag: they are imported even while a row let go
        // elsewhere moments ago still has its drag winding up (its picture going back, its end not yet told).
        if (! files.isEmpty())
        {
            importFileToRow (files, row);
        }
        else if (getDevice() != nullptr && juce::isPositiveAndBelow (dragSourceRow, numRows()) && dragSourceRow != row)
        {
            // The question and the move come once the drag has ended (its picture gone from the screen) and
            // the pedal is on the dragged patch.
            moveWaiter.start (dragSourceRow, row);
        }
    }

    dragSourceRow = -1;
}

bool PlimPresetListEditor::isReadyToMove (int from) const
{
    auto* device = getDevice();

    if (device == nullptr || isDragAndDropActive() || juce::Desktop::getInstance().getAnimator().isAnimating() ||
        juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    return isOnRow (from);
}

bool PlimPresetListEditor::isOnRow (int row) const
{
    auto* device = getDevice();

    if (device == nullptr)
        return false;

    const juce::ScopedLock sl (device->getLock());
    return device->getCurrentCell() == row && (view == nullptr || view->getShownCell() == row);
}

bool PlimPresetListEditor::isQuestionUp() const
{
    const bool nameEditorOpen = renameEditor != nullptr && renameEditor->isCurrentlyModal (false);
    return juce::Component::getNumCurrentlyModalComponents() > (nameEditorOpen ? 1 : 0);
}

void PlimPresetListEditor::followedToRow (int row)
{
    // A row the user chose is reached in turn: it and the ones chosen before it are no longer on their way.
    if (const int chosen = chosenRows.indexOf (row); chosen >= 0)
        chosenRows.removeRange (0, chosen + 1);
    else
    {
        // The pedal's own footswitch, Prev, Next, a command took it elsewhere.
        if (moveWaiter.isWaiting() && row != moveWaiter.getFrom())
            callOffWaitingMove (MoveCallOff::otherPatchChosen);
        if (view != nullptr && view->getPendingImportCell() >= 0 && row != view->getPendingImportCell())
            callOffWaitingImport (MoveCallOff::otherPatchChosen);
    }
}

void PlimPresetListEditor::callOffWaitingMove (MoveCallOff why)
{
    if (! moveWaiter.isWaiting())
        return;

    const int from = moveWaiter.getFrom();
    moveWaiter.cancel();

    if (auto* services = cmn::AppServices::get())
        services->showMessageSplash ("The patch was not moved: " + describeCallOff (why, from), 1.0f);
}

void PlimPresetListEditor::callOffWaitingImport (MoveCallOff why)
{
    const int cell = view != nullptr ? view->getPendingImportCell() : -1;

    importWaiter.cancel();

    if (cell < 0)
        return;

    view->setPendingImport ({}, -1);

    if (auto* services = cmn::AppServices::get())
        services->showMessageSplash ("The patch file was not imported: " + describeCallOff (why, cell), 1.0f);
}

void PlimPresetListEditor::callOffWaitingWork (MoveCallOff why)
{
    callOffWaitingMove (why);
    callOffWaitingImport (why);
}

void PlimPresetListEditor::selectShownRow()
{
    // The view has not moved: work waiting for another row is not overtaken by this.
    if (view != nullptr && juce::isPositiveAndBelow (view->getShownCell(), numRows()))
        highlightRow (view->getShownCell(), false);
}

juce::String PlimPresetListEditor::describeCallOff (MoveCallOff why, int cell) const
{
    switch (why)
    {
    case MoveCallOff::leaveCancelled:
        return "the change of patch was cancelled.";
    case MoveCallOff::otherPatchChosen:
        return "another patch was selected.";
    case MoveCallOff::programClosing:
        return "the program is closing.";
    case MoveCallOff::nameEditorLeftOpen:
        return "a patch name was being edited.";
    case MoveCallOff::waitedTooLong:
        break;
    }

    auto* device = getDevice();
    return "the pedal did not switch to patch " +
           (device != nullptr ? device->getCellLabel (cell) : juce::String (cell + 1)) + " in time.";
}

void PlimPresetListEditor::moveShownPatch (int from, int to)
{
    auto* device = getDevice();

    if (device == nullptr)
        return;

    // The move writes the current patch at its new place: an edit not stored yet goes with it only when
    // the user says so. The question runs a modal loop, in which the view (and this list) may go.
    const juce::Component::SafePointer<PlimPresetListEditor> alive (this);

    if (view != nullptr && ! view->confirmShownPatchMove())
        return;

    // Moved only as asked: the same device still on the dragged patch.
    if (alive != nullptr && getDevice() == device && device->getCurrentCell() == from)
        device->insertCellToCurrentCellPos (to);
}

//==============================================================================
PlimPresetListEditor::PatchWaiter::PatchWaiter (PlimPresetListEditor& list)
    : owner (list)
{
}

PlimPresetListEditor::PatchWaiter::~PatchWaiter() { stopTimer(); }

void PlimPresetListEditor::PatchWaiter::startWaiting (int waitedRow)
{
    row = waitedRow;
    started = juce::Time::getMillisecondCounter();
    startTimer (20);
}

void PlimPresetListEditor::PatchWaiter::cancel()
{
    stopTimer();
    row = -1;
}

void PlimPresetListEditor::PatchWaiter::timerCallback()
{
    auto* device = owner.getDevice();

    // A pedal that went takes its patches with it; the program says so elsewhere.
    if (device == nullptr || ! device->isConnected())
    {
        forget();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();

    // The work's question never opens inside another question or box; the time the user spends answering one is
    // not the pedal's. A name editor the user leaves open holds the work too, but only as long as the wait lasts.
    if (owner.isQuestionUp())
    {
        started = now;
        return;
    }

    // A pedal that never gets to the row's patch (a selection refused, missed or overtaken): nothing is done, and
    // the list shows the patch the pedal is on again rather than the row it never got to.
    if (now - started > (juce::uint32)moveWaitLimitMs)
    {
        giveUp();
        owner.selectShownRow();
        return;
    }

    look(); // may delete the list (and this)
}

void PlimPresetListEditor::MoveWaiter::start (int fromRow, int toRow)
{
    to = toRow;
    startWaiting (fromRow);
}

void PlimPresetListEditor::MoveWaiter::look()
{
    const int from = getFrom();

    if (! owner.isReadyToMove (from))
        return;

    const int t = to;
    auto& list = owner;
    cancel();
    list.moveShownPatch (from, t); // may delete the list (and this)
}

void PlimPresetListEditor::MoveWaiter::giveUp()
{
    // The pedal may have got there in time and an open name editor held the move since: the user is told that.
    const bool heldByNameEditor = owner.renameEditor != nullptr && owner.isOnRow (getFrom());
    owner.callOffWaitingMove (heldByNameEditor ? MoveCallOff::nameEditorLeftOpen : MoveCallOff::waitedTooLong);
}

void PlimPresetListEditor::ChoiceWaiter::look()
{
    // Done once the view shows the chosen patch, or once the list highlights another row (another choice, the view
    // following the pedal elsewhere, the shown patch kept at the question on leaving it).
    const auto* host = owner.view.get();

    if (host == nullptr || host->getShownCell() == getRow() || owner.listBox->getSelectedRow() != getRow())
        cancel();
}

void PlimPresetListEditor::ImportWaiter::look()
{
    // The view imports the file itself once it is on the row's patch; a drop it forgot (called off, imported) is
    // waited for no more.
    auto* host = owner.view.get();

    if (host == nullptr || host->getPendingImportCell() != getRow())
        cancel();
}

void PlimPresetListEditor::ImportWaiter::giveUp() { owner.callOffWaitingImport (MoveCallOff::waitedTooLong); }

void PlimPresetListEditor::ImportWaiter::forget()
{
    auto* host = owner.view.get();

    if (host != nullptr && host->getPendingImportCell() == getRow())
        host->setPendingImport ({}, -1);

    cancel();
}

void PlimPresetListEditor::importFileToRow (const juce::StringArray& files, int row)
{
    auto* device = getDevice();

    if (device == nullptr || row < 0 || row >= numRows())
        return;

    const auto file = files.isEmpty() ? juce::String() : files[0];
    auto fileManager = device->getFileManager();

    if (! fileManager->isPatchFile (file))
        return;

    auto* list = view != nullptr ? view->getPresetListEditor() : nullptr;

    if (list != nullptr && row < list->getNumRows() && row != list->getSelectedRow())
    {
        // The view imports the file once it has switched to the cell (after the leaving question); a pedal that
        // does not get there in time has the import called off, as a dropped row's move is.
        view->setPendingImport (file, row);
        list->importWaiter.start (row);
        list->selectRow (row, true);
        return;
    }

    fileManager->importPatch (cmn::FileURL (file));
}

//==============================================================================
void PlimPresetListEditor::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getComponentID().isNotEmpty())
        postCommand (button->getComponentID().getIntValue());
}
