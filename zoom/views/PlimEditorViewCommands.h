#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimPresetInfo;

/** Navigation of the online patch browser as the application commands drive it. The browser goes
    away when the editor view leaves its online mode, so posted navigation holds a
    juce::WeakReference to it. */
class PlimBrowserNavigation
{
public:
    virtual ~PlimBrowserNavigation() = default;

    /** The forum page of the open pedal. */
    virtual void showStartPage() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void refresh() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimBrowserNavigation)
};

/** What the client window's commands ask of the editor view of a pedal, besides what every editor
    view offers (cmn::EditorViewBase). A view that does not offer it makes these commands do
    nothing. Message thread only. */
class PlimEditorViewCommands
{
public:
    enum Mode
    {
        editorMode = 0,
        onlineMode = 1
    };

    virtual ~PlimEditorViewCommands() = default;

    /** editorMode while the patch editors are shown, onlineMode while the online browser is. */
    virtual int getMode() const = 0;
    /** Slides the patch editors or the online browser in. */
    virtual void setMode (int mode) = 0;

    /** The online browser while the view holds one, else none. */
    virtual PlimBrowserNavigation* getBrowserNavigation() = 0;

    /** The effects chain's rhythm block, where the drums pop-up points; none without one. */
    virtual juce::Component* findRhythmBlock() = 0;
    /** Hides the effects chain's "Append an effect" button (an effect drag started). */
    virtual void hideAppendButton() = 0;
    /** Shows the "Append an effect" button again while the chain has room (the drag ended). */
    virtual void updateAppendButton() = 0;

    /** Installs a patch downloaded from the forum into a cell of the pedal: at once when the cell is
        the shown one, else once the pedal reports that cell as current. The cell is valid here. */
    virtual void installDownloadedPatch (int cell, std::shared_ptr<PlimPresetInfo> patch) = 0;
};
