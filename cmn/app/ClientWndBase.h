#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The main window's client component: it registers itself with the application object and
    hosts the current view. */
class ClientWndBase : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    ClientWndBase();
    ~ClientWndBase() override;

    /** Registers the client as the application object's main component; false on failure. */
    virtual bool initialise();

    /** Whether the program may quit: asks the editor view, when there is one. */
    virtual bool canQuit();

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo&) override { return false; }

    void paint (juce::Graphics& g) override;
};
} // namespace cmn
