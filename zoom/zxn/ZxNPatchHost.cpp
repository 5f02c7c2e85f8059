/*
 * Routes a patch's warning to the application's services, for devices that don't override it.
 */
#include "zoom/zxn/ZxNPatchHost.h"

#include "cmn/core/AppServices.h"

void ZxNPatchHost::showPatchWarning (const juce::String& text)
{
    if (auto* services = cmn::AppServices::get())
        services->showWarningMessage (text);
}
