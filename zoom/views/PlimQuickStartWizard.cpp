/*
 * Runs either of two picture guides, chosen by a mode fixed at construction. show turns away
 * unknown modes, then creates the wizard and hands it to the common showWizard with its title. The
 * same mode later decides which pages addPages creates and which setting setDontShowAgain writes.
 */
#include "zoom/views/PlimQuickStartWizard.h"

#include "cmn/core/Version.h"
#include "cmn/core/AppServices.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/views/PlimQuickStartPages.h"

PlimQuickStartWizard::PlimQuickStartWizard (int m, std::function<void()> onClose)
    : cmn::QuickStartWizard (std::move (onClose)),
      mode (m)
{
}

juce::String PlimQuickStartWizard::getTitle (int mode)
{
    juce::String title;

    if (mode == editorGuide)
        title = "How to use \"123\" editor";
    else if (mode == onlineGuide)
        title = "How to use \"123 Patch Sharing Service\"";

    // "123" stands for the product name in both titles: a product called Abc gives How to use
    // "Abc" editor. An empty title has nothing to replace and stays empty.
    return title.replace ("123", cmn::Version::current().getProductName());
}

void PlimQuickStartWizard::show (int mode, juce::Component* parent, std::function<void()> onClose)
{
    if (mode != editorGuide && mode != onlineGuide)
        return;

    cmn::QuickStartWizard::showWizard (getTitle (mode), new PlimQuickStartWizard (mode, std::move (onClose)), parent);
}

void PlimQuickStartWizard::addPages()
{
    // The order in this list is the order of the pages; an unknown mode leaves it empty, and the
    // loop below then adds nothing.
    std::vector<juce::Component*> list;

    if (mode == editorGuide)
        list = { new PlimSelectPatchPage(),      new PlimEditNamePage(),     new PlimAddEffectPage(),
                 new PlimPlacementEffectsPage(), new PlimRemoveEffectPage(), new PlimOnOffEffectPage(),
                 new PlimEffectSettingsPage() };
    else if (mode == onlineGuide)
        list = { new PlimOnlineChooseTopicPage(), new PlimOnlinePatchPanelPage(), new PlimOnlineSoundCheckPage(),
                 new PlimOnlineLoadToDevicePage(), new PlimOnlineReturnToEditorPage() };

    // Pages are named by their position counted from 1, so the editor guide gets "1" to "7" and
    // the online guide "1" to "5".
    for (size_t i = 0; i < list.size(); ++i)
        getPages().addPage (juce::String ((int)i + 1), list[i]);
}

void PlimQuickStartWizard::setDontShowAgain (bool dontShow)
{
    auto* services = cmn::AppServices::get();
    auto* settings = services != nullptr ? services->getSettings() : nullptr;

    if (settings == nullptr)
        return;

    if (mode == editorGuide)
        settings->setValue (PlimSettings::Keys::dontShowQuickStart, dontShow);
    else if (mode == onlineGuide)
        settings->setValue (PlimSettings::Keys::dontShowOnlineGuide, dontShow);
    else
        return;

    // services cannot be null here, as settings could only have come from it.
    services->saveSettings();
}
