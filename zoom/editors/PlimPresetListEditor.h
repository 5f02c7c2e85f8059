#pragma once

#include "cmn/ui/AppControls.h"
#include "cmn/ui/AppToolbar.h"
#include "cmn/ui/ListBoxModelWithMenuButton.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimEditorViewHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The "Device patches" page of the left side bar: every cell of the pedal with its label and patch
    name under a toolbar of patch commands. Selecting a row tells the editor view (change message;
    the view reads getSelectedRow); a double click renames the patch in place; dragging a row onto
    another row moves that row's patch there; dragging it out of the program drops the patch as a
    file; a patch file dropped on a row is imported into that cell. Message thread only. */
class PlimPresetListEditor : public PlimBaseEditor,
                             public juce::DragAndDropContainer,
                             public juce::DragAndDropTarget,
                             public juce::FileDragAndDropTarget,
                             public cmn::ListBoxModelWithMenuButton,
                             public juce::Button::Listener
{
public:
    /** Commands the toolbar buttons post. */
    enum Command
    {
        importCommand = 10015,
        exportCommand = 10016,
        shareCommand = 10017,
        cutCommand = 10019,
        copyCommand = 10020,
        pasteCommand = 10021,
        clearCommand = 10022
    };

    /** The rows, painted over a background that shades every other bank of cells. */
    class PatchListBox : public cmn::AppListBox
    {
    public:
        explicit PatchListBox (PlimDevice* device);

        void paint (juce::Graphics&) override;
        /** Delete is left to the application's key mapping ("Clear current patch"). */
        bool keyPressed (const juce::KeyPress&) override;
        void colourChanged() override;

        /** The colour of the shaded bank bands for a list background. */
        static juce::Colour getBankShade (juce::Colour listBackground, bool dark);

    private:
        PlimDevice* device;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchListBox)
    };

    PlimPresetListEditor (PlimEditorViewHost* view, PlimDeviceManager* manager, PlimDevice* device);
    ~PlimPresetListEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTitle() override;
    void createContent() override;
    void updateContent() override;

    /** The row last selected by the user or by selectRow; -1 before the first. */
    virtual int getSelectedRow();
    /** Selects a row (scrolling it and three rows below it into view) with or without a change
        message; a row outside the list deselects every row. The row is recorded either way. */
    virtual void selectRow (int row, bool notify);

    /** Enables the toolbar buttons for a selected row. */
    void updateButtons (int row);
    /** rnd(1.8 x the list font's height). */
    int getRowHeight() const;
    /** The row under a point of this editor; -1 outside the rows. */
    int getRowAt (juce::Point<int> position) const;

    /** Opens the in-place name editor over a row. */
    void startRename (int row);
    /** The rename editor while one is open. */
    juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.getComponent(); }
    /** A typed patch name made to fit the device's name field: only its characters, at most its
        length, without surrounding blanks. */
    static juce::String limitPatchName (const PlimDevice& device, const juce::String& typed);

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
    juce::String getTooltipForRow (int row) override;
    juce::Rectangle<int> getMenuButtonBounds (juce::Rectangle<int> rowArea) override;
    void rowMenuButtonClicked (int row, juce::Component::SafePointer<juce::Component> rowComponent) override;

    //==============================================================================
    bool shouldDropFilesWhenDraggedExternally (const SourceDetails&, juce::StringArray& files,
                                               bool& canMoveFiles) override;
    void dragOperationStarted (const SourceDetails&) override;
    void dragOperationEnded (const SourceDetails&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void buttonClicked (juce::Button*) override;

    //==============================================================================
    PatchListBox& getListBox() const noexcept { return *listBox; }
    cmn::AppToolbar* getToolbar() const noexcept { return toolbar.get(); }
    int getDropRow() const noexcept { return dropRow; }
    int getDragSourceRow() const noexcept { return dragSourceRow; }
    const juce::String& getDragFile() const noexcept { return dragFile; }
    const juce::Font& getListFont() const noexcept { return listFont; }

    juce::Button* getImportButton() const noexcept { return importButton; }
    juce::Button* getExportButton() const noexcept { return exportButton; }
    juce::Button* getShareButton() const noexcept { return shareButton; }
    juce::Button* getCutButton() const noexcept { return cutButton; }
    juce::Button* getCopyButton() const noexcept { return copyButton; }
    juce::Button* getPasteButton() const noexcept { return pasteButton; }
    juce::Button* getClearButton() const noexcept { return clearButton; }

    /** The text of a row: "[ label ]    name". */
    juce::String getRowText (int row) const;

    /** How long a dropped row, or a patch file dropped on a row, waits for the pedal to be on that row's patch
        before the move or import is given up; time in which a question or box is up does not count. */
    static constexpr int moveWaitLimitMs = 5000;

    /** Why a dropped row (or a patch file dropped on a row) that waits for its patch is not moved (or imported)
        after all. */
    enum class MoveCallOff
    {
        /** The user kept the shown patch when asked about leaving it for the dragged one. */
        leaveCancelled,
        /** Another patch was chosen: in the list, with Prev or Next, or on the pedal. */
        otherPatchChosen,
        /** The pedal did not get to the dragged (or dropped-on) patch within the wait. */
        waitedTooLong,
        /** The pedal got to the dragged patch, but a row's name editor was left open past the wait. */
        nameEditorLeftOpen,
        /** The program was asked to close. */
        programClosing
    };

    /** Ends the wait of a dropped row for its patch without moving anything, and tells the user so in a short
        message; nothing when no move waits. */
    void callOffWaitingMove (MoveCallOff why);
    /** Forgets a patch file dropped on a row that waits for the pedal to reach it, without importing it, and tells
        the user so in a short message; nothing when no import waits. */
    void callOffWaitingImport (MoveCallOff why);
    /** Calls off both a waiting move and a waiting import: another patch is chosen, the program closes. */
    void callOffWaitingWork (MoveCallOff why);
    /** True while a dropped row waits for the pedal and the view to be on its patch. */
    bool isMoveWaiting() const noexcept { return moveWaiter.isWaiting(); }
    /** True while a row the user chose is highlighted and the pedal and the view are not on its patch yet. */
    bool isChoiceWaiting() const noexcept { return choiceWaiter.isWaiting(); }

private:
    class RenameItemCallback;

    /** True while a question or box is up; the list's own name editor, modal only so that a click elsewhere ends
        it, asks nothing and does not count. */
    bool isQuestionUp() const;
    /** Highlights and records a row (see selectRow) without taking it for a row the view followed the pedal to. */
    void highlightRow (int row, bool notify);
    /** Selects the row of the patch the view shows, without a change message. */
    void selectShownRow();
    /** The end of the short message that tells why a waiting move or import into a cell was called off. */
    juce::String describeCallOff (MoveCallOff why, int cell) const;

    /** Waits for the pedal to be on a row's patch before work on that row goes on: looks on a timer, never while a
        question or box is up (the time the user spends answering one is not the pedal's; a name editor left open
        is no question and stops no clock), gives up once the pedal has not got there within moveWaitLimitMs, and
        forgets the work without a word when the pedal goes (the program says so elsewhere). */
    class PatchWaiter : private juce::Timer
    {
    public:
        explicit PatchWaiter (PlimPresetListEditor& list);
        ~PatchWaiter() override;

        void cancel();
        bool isWaiting() const noexcept { return row >= 0; }
        /** The row whose patch is waited for; -1 none. */
        int getRow() const noexcept { return row; }

    protected:
        void startWaiting (int row);
        /** A look while waiting, with no question or box up and the time not out. Once the work can go on it ends
            the wait (cancel) before doing it; doing it may delete the list (and this). */
        virtual void look() = 0;
        /** The pedal did not get to the row in time: ends the wait and tells the user. */
        virtual void giveUp() = 0;
        /** The pedal went: ends the wait and forgets the work without a word. */
        virtual void forget() { cancel(); }

        PlimPresetListEditor& owner;

    private:
        void timerCallback() override;

        int row = -1;
        juce::uint32 started = 0;
    };

    /** A row dropped onto another, waiting until the drag has ended on the screen and the pedal and the
        view are on the dragged patch (the selection the press on the row made may still be on its way). */
    class MoveWaiter : public PatchWaiter
    {
    public:
        using PatchWaiter::PatchWaiter;

        void start (int from, int to);
        int getFrom() const noexcept { return getRow(); }

    private:
        void look() override;
        void giveUp() override;

        int to = -1;
    };

    /** A row the user chose, highlighted before the pedal and the view are on its patch: a pedal that does not get
        there in time (a selection missed or refused) leaves the shown patch's row highlighted again, so that the
        list never claims a patch the window does not show and a second click on the row asks for it again. */
    class ChoiceWaiter : public PatchWaiter
    {
    public:
        using PatchWaiter::PatchWaiter;

        void start (int row) { startWaiting (row); }

    private:
        void look() override;
        void giveUp() override { cancel(); }
    };

    /** A patch file dropped on a row that is not the shown one: the view imports it once it is on that row's
        patch; this waits for that and calls the import off when the pedal does not get there in time. */
    class ImportWaiter : public PatchWaiter
    {
    public:
        using PatchWaiter::PatchWaiter;

        void start (int row) { startWaiting (row); }

    private:
        void look() override;
        void giveUp() override;
        void forget() override;
    };

    void handleDragMove (const juce::StringArray& files, juce::Point<int> position, bool acceptable);
    void handleDrop (const juce::StringArray& files, juce::Point<int> position);
    void importFileToRow (const juce::StringArray& files, int row);
    /** True when the patch of a row can move now: the drag has left the screen, no question or box is up,
        and the pedal and the view are on that row's cell. */
    bool isReadyToMove (int from) const;
    /** True when the pedal and the view are on a row's cell. */
    bool isOnRow (int row) const;
    /** The view follows the pedal onto a row (a selection without notification): a row the user chose in the
        list is on its way; any other row while a dropped row waits means another patch was chosen. */
    void followedToRow (int row);
    /** Moves the shown patch (the one of row from) to another row once the view agreed (an unsaved edit asks
        first). */
    void moveShownPatch (int from, int to);
    void setDropRow (int row);
    void showPatchMenu();
    /** Applies a finished rename (posted; does nothing once the editor view is gone). */
    void renameFinished (int row, const juce::String& typed, int movesBefore);
    int numRows() const;

    /** Held weakly: posted work and late callbacks find out that the view is gone. */
    juce::WeakReference<PlimEditorViewHost> view;
    juce::Font listFont;
    int dragSourceRow = -1;
    int dropRow = -1;
    juce::String dragFile;
    std::unique_ptr<cmn::AppToolbar> toolbar;
    std::unique_ptr<PatchListBox> listBox;
    int selectedRow = -1;
    juce::Button* exportButton = nullptr;
    juce::Button* importButton = nullptr;
    juce::Button* shareButton = nullptr;
    juce::Button* cutButton = nullptr;
    juce::Button* copyButton = nullptr;
    juce::Button* pasteButton = nullptr;
    juce::Button* clearButton = nullptr;
    juce::Component::SafePointer<juce::TextEditor> renameEditor;
    MoveWaiter moveWaiter{ *this };
    ImportWaiter importWaiter{ *this };
    ChoiceWaiter choiceWaiter{ *this };
    /** Rows the user chose in the list, oldest first, that the view has not followed the pedal onto yet. */
    juce::Array<int> chosenRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimPresetListEditor)
};
