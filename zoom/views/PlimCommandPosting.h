#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How buttons of the views reach the application's commands. */
struct PlimCommandPosting
{
    /** The short name a command is registered with in the application's command manager (the
        last registration counts); empty when it is not registered. */
    static juce::String getCommandName (juce::CommandID commandID);

    /** Posts the command: it runs later on the message thread through the application's command
        manager, never inside the click that asked for it. */
    static void post (juce::CommandID commandID);
};
