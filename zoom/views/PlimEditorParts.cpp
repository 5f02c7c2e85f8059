/*
 * Keeps the replaceable makers of three editor parts, each in a function-local static handed out
 * by reference, so a caller can either assign a new maker or call the present one. Resetting
 * assigns the built-in makers again, and a lookup finds the effects list inside a finished side
 * bar.
 */
#include "zoom/views/PlimEditorParts.h"

#include "cmn/ui/TabbedPages.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimLeftSideBar.h"
#include "zoom/editors/PlimPresetListEditor.h"
#include "zoom/editors/PlimRightSideBar.h"
#include "zoom/views/PlimEditorManager.h"

namespace
{
PlimEditorParts::LeftSideBarMaker defaultLeftSideBar()
{
    return [] (PlimEditorManager& view,
               std::shared_ptr<PlimPresetListEditor> list) -> std::shared_ptr<cmn::BaseDockingPanel>
    { return std::make_shared<PlimLeftSideBar> (&view, std::move (list)); };
}

PlimEditorParts::RightSideBarMaker defaultRightSideBar()
{
    return [] (PlimEditorManager& view, PlimDeviceManager* manager,
               const std::shared_ptr<PlimDevice>& device) -> std::shared_ptr<cmn::BaseDockingPanel>
    { return std::make_shared<PlimRightSideBar> (&view, manager, device.get()); };
}
} // namespace

PlimEditorParts::LeftSideBarMaker& PlimEditorParts::leftSideBar()
{
    static LeftSideBarMaker maker = defaultLeftSideBar();
    return maker;
}

PlimEditorParts::RightSideBarMaker& PlimEditorParts::rightSideBar()
{
    static RightSideBarMaker maker = defaultRightSideBar();
    return maker;
}

PlimEditorParts::OnlineBrowserMaker& PlimEditorParts::onlineBrowser()
{
    // Starts empty, unlike the two side bar makers. Calling an empty std::function throws
    // std::bad_function_call, so test it before the call.
    static OnlineBrowserMaker maker;
    return maker;
}

void PlimEditorParts::resetToDefaults()
{
    leftSideBar() = defaultLeftSideBar();
    rightSideBar() = defaultRightSideBar();
    onlineBrowser() = nullptr;
}

PlimEffectsListEditor* PlimEditorParts::findEffectsList (cmn::BaseDockingPanel* sideBar)
{
    if (sideBar == nullptr)
        return nullptr;

    auto& pages = sideBar->getPages();

    // The first page of the matching type wins. A dynamic_cast of null gives null, so a tab
    // without content is passed over.
    for (int i = 0; i < pages.getNumTabs(); ++i)
        if (auto* list = dynamic_cast<PlimEffectsListEditor*> (pages.getTabContentComponent (i)))
            return list;

    return nullptr;
}
