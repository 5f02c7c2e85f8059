/*
 * Looks up command names and posts commands through the running application; while no instance is
 * ready, the name is empty and a post is dropped.
 */
#include "zoom/views/PlimCommandPosting.h"

#include "cmn/app/AppBase.h"

juce::String PlimCommandPosting::getCommandName (juce::CommandID commandID)
{
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        if (auto* info = app->getCommandManager().getCommandForID (commandID))
            return info->shortName;

    return {};
}

void PlimCommandPosting::post (juce::CommandID commandID)
{
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        app->invokeCommandAsync (commandID);
}
