#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimDevice;
class PlimEffectInfo;
class PlimPresetListEditor;

/** What the editor view offers the patch editors it hosts (the patch list, the name and volume
    editors, the effect property sheet). The editors keep a plain pointer to it for direct calls; work
    that runs later (a posted rename, a property-sheet action after its call-out closed) holds a
    juce::WeakReference to it and does nothing once the view is gone.

    Everything here runs on the message thread. */
class PlimEditorViewHost
{
public:
    virtual ~PlimEditorViewHost() = default;

    /** The device whose patches the view edits; none once the view has let it go. */
    virtual PlimDevice* getEditedDevice() = 0;

    //==============================================================================
    // Patch list

    /** The view's patch list; none when the view has none. */
    virtual PlimPresetListEditor* getPresetListEditor() = 0;

    /** Selects the patch list row of a cell with notification, so that the list's own selection
        handling takes the user to that patch (the leaving question included). Does nothing without a
        patch list. */
    virtual void selectPatchRow (int row) = 0;

    /** Records a patch file dropped on a cell that is not the current one; the view imports it into
        that cell once the cell has become current, and forgets it when leaving the shown patch is
        refused. A cell of -1 with an empty path clears it. */
    virtual void setPendingImport (const juce::String& path, int cell) = 0;

    /** The cell a dropped patch file waits to be imported into; -1 when none waits. */
    virtual int getPendingImportCell() const = 0;

    /** The cell whose patch the view shows, the one a leaving question is about; -1 none. It follows the
        pedal's current cell once the pedal has reported it. */
    virtual int getShownCell() const = 0;

    /** Asked before the shown patch moves to another cell (a row dragged within the patch list). An edit
        of it that is not stored yet is stored only when the user says so: the view asks as before the
        patch is left, storing the edit first or putting the stored patch back as answered. False when
        the user cancelled; nothing may move then. */
    virtual bool confirmShownPatchMove() = 0;

    /** Whether the view holds a copied patch that Paste can put into a cell. */
    virtual bool hasClipboardPatch() const = 0;

    /** Gives the shown patch a new name as if it had been typed into the name editor, so that it
        travels the normal edit road (edit buffer, modified state). Returns false when the view has no
        name editor; the caller then writes the name into the cell itself. */
    virtual bool renameCurrentCell (const juce::String& name) = 0;

    //==============================================================================
    // Menus and the effect property sheet

    /** Opens the patch context menu; the entries depend on whether the pedal has an expression pedal
        and whether it only has an edit buffer (no sharing then). */
    virtual void showPatchMenu (bool withExpressionPedal, bool hideShare) = 0;

    /** Opens the property sheet of an effect in a call-out pointing at the area (top-level window
        coordinates; an empty area centres it). */
    virtual void showEffectProperties (std::shared_ptr<PlimEffectInfo> effect, juce::Rectangle<int> targetArea) = 0;

    /** Installs (true) or removes (false) an effect module in the pedal's memory; the view reports the
        end of the operation and shows its error, if any. */
    virtual void setEffectInstalled (int effectId, bool install) = 0;

    /** Makes an effect a favourite when it is none, else takes the mark away; the palette is rebuilt. */
    virtual void toggleFavourite (int effectId) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimEditorViewHost)
};
