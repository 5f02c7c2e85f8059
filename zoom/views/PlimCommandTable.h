#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The fixed table of the application commands: names, descriptions, categories, default keys
    and whether the shortcut-key editor lists them. Its order is the order of registration. */
class PlimCommandTable
{
public:
    struct Entry
    {
        juce::CommandID id;
        const char* shortName;
        const char* description;
        const char* category;
        /** Default key; an invalid key press means none. */
        juce::KeyPress defaultKey;
        bool hiddenFromKeyEditor;
    };

    /** Every command, in the order in which they are listed and registered. */
    static const std::vector<Entry>& getEntries();

    /** The entry of a command, or none for an id outside the table. */
    static const Entry* find (juce::CommandID id);

    /** Fills the command's information from the table (short name, description, category,
        default key, hidden flag); false for an id outside the table. */
    static bool fillInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);
};
