/*
 * Supplies the hint and picture of each guide page. Each concrete page only passes its own two
 * values to PlimQuickStartPage, which stores them in the members inherited from the common wizard
 * page. The order in which pages appear is not set here but by the lists in
 * PlimQuickStartWizard::addPages.
 */
#include "zoom/views/PlimQuickStartPages.h"

#include "cmn/core/BinResManager.h"
#include "zoom/shared/PlimResources.h"

PlimQuickStartPage::PlimQuickStartPage (const juce::String& hint, int pictureId)
{
    // The hint and the picture belong to the base class, so they are assigned in the body; a
    // member initialiser list cannot name inherited members.
    text = hint;
    // The image is written into the inherited member passed as the first argument; no result of
    // the lookup is checked here.
    cmn::BinResManager::getImage (picture, pictureId);
}

// The seven pages from here to PlimEffectSettingsPage make up the editor guide.
PlimSelectPatchPage::PlimSelectPatchPage()
    : PlimQuickStartPage ("Click the patch that you want to edit.", PlimResources::guideSelectPatch)
{
}

PlimEditNamePage::PlimEditNamePage()
    : PlimQuickStartPage ("Edit the patch name and description on the 'Patch' panel.", PlimResources::guideEditName)
{
}

PlimAddEffectPage::PlimAddEffectPage()
    : PlimQuickStartPage (
          "Drag and drop the effect that you want from the 'Available effects' panel to the 'Effects chain' panel.",
          PlimResources::guideAddEffect)
{
}

// The compiler joins the adjacent literals into one hint, so the space before the first closing
// quote is what separates "dropping" from "existing".
PlimPlacementEffectsPage::PlimPlacementEffectsPage()
    : PlimQuickStartPage ("Specify the placement of the effects on the 'Effects chain' panel by dragging and dropping "
                          "existing effects.",
                          PlimResources::guidePlacement)
{
}

PlimRemoveEffectPage::PlimRemoveEffectPage()
    : PlimQuickStartPage ("Remove effects by dragging them outside 'Effects chain' panel.",
                          PlimResources::guideRemoveEffect)
{
}

PlimOnOffEffectPage::PlimOnOffEffectPage()
    : PlimQuickStartPage ("Click the ON / OFF button to toggle the effect activity.", PlimResources::guideOnOff)
{
}

PlimEffectSettingsPage::PlimEffectSettingsPage()
    : PlimQuickStartPage ("Edit the selected effect settings.", PlimResources::guideEffectSettings)
{
}

// The five pages from here on make up the online guide; their hints follow one task from choosing
// a topic to returning to the editor.
PlimOnlineChooseTopicPage::PlimOnlineChooseTopicPage()
    : PlimQuickStartPage ("Choose a topic you are interested in.", PlimResources::guideChooseTopic)
{
}

PlimOnlinePatchPanelPage::PlimOnlinePatchPanelPage()
    : PlimQuickStartPage ("If the selected topic contains a compatible patch the 'Patch Panel' will appear.",
                          PlimResources::guidePatchPanel)
{
}

PlimOnlineSoundCheckPage::PlimOnlineSoundCheckPage()
    : PlimQuickStartPage ("Click 'Sound Check' button to load a patch into the device's memory to check the sound "
                          "through the connected device.",
                          PlimResources::guideSoundCheck)
{
}

PlimOnlineLoadToDevicePage::PlimOnlineLoadToDevicePage()
    : PlimQuickStartPage ("Click 'Load to Device' button to install the patch to your device.",
                          PlimResources::guideLoadToDevice)
{
}

PlimOnlineReturnToEditorPage::PlimOnlineReturnToEditorPage()
    : PlimQuickStartPage ("Press 'Device Patch Editor' toolbar button to return to the patch editor mode.",
                          PlimResources::guideReturnToEditor)
{
}
