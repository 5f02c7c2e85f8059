#pragma once

#include "cmn/ui/BaseDockingPanel.h"
#include "zoom/views/PlimEditorViewCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PlimDevice;
class PlimDeviceManager;
class PlimEditorManager;
class PlimEffectsListEditor;
class PlimPresetListEditor;

/** What the editor view needs of the online patch browser that slides over it. The browser lives in
    the online library above the views; the application plugs a maker in through PlimEditorParts. */
class PlimOnlineBrowserPane : public juce::Component, public PlimBrowserNavigation
{
public:
    ~PlimOnlineBrowserPane() override = default;

    /** Puts back on the pedal a patch that was tried from the browser. */
    virtual void restoreDevicePatch() = 0;
    /** Shows or hides the native web view (another view covers the editor). */
    virtual void setWebBrowserVisible (bool shouldBeVisible) = 0;
};

/** The parts of the editor view that other libraries (or a later stage of this one) supply. Each
    maker may be replaced; the defaults build what this library has: the patch list's side bar, the
    right side bar with the effects list and its palette, and no online browser. Message thread only. */
class PlimEditorParts
{
public:
    using LeftSideBarMaker = std::function<std::shared_ptr<cmn::BaseDockingPanel> (
        PlimEditorManager& view, std::shared_ptr<PlimPresetListEditor> list)>;
    using RightSideBarMaker = std::function<std::shared_ptr<cmn::BaseDockingPanel> (
        PlimEditorManager& view, PlimDeviceManager* manager, const std::shared_ptr<PlimDevice>& device)>;
    using OnlineBrowserMaker =
        std::function<std::shared_ptr<PlimOnlineBrowserPane> (PlimDeviceManager* manager, PlimDevice* device)>;

    /** The maker of the left side bar (the patch list). */
    static LeftSideBarMaker& leftSideBar();
    /** The maker of the right side bar (effects list and palette). */
    static RightSideBarMaker& rightSideBar();
    /** The maker of the online browser; none by default (the online mode then shows nothing). */
    static OnlineBrowserMaker& onlineBrowser();
    /** Puts every maker back to its default. */
    static void resetToDefaults();

    /** The effects list editor among a side bar's pages; none when it holds none. */
    static PlimEffectsListEditor* findEffectsList (cmn::BaseDockingPanel* sideBar);
};
