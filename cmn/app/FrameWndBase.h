#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ClientWndBase;

/** The main frame window around the client window; restores its bounds from the settings and
    stores them again when destroyed. Its close button asks the application to quit. */
class FrameWndBase : public juce::DocumentWindow
{
public:
    FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> client);
    ~FrameWndBase() override;

    /** Whether the program may quit now (asks the client window). */
    virtual bool canQuit();

    /** Adds the commands of the client window. */
    void getClientCommands (juce::Array<juce::CommandID>& commands);

    ClientWndBase* getClient() const noexcept { return client.get(); }

    void closeButtonPressed() override;

private:
    std::shared_ptr<ClientWndBase> client;
};
} // namespace cmn
