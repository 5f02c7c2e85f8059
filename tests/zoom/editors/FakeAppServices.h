/*
 * Stands in for the application's services while an editor test runs. Messages, splashes and
 * commands go into public lists for the test to read, settings come from a real properties file,
 * and many of the other calls do nothing or give a fixed answer.
 */
#pragma once

#include "cmn/core/AppServices.h"
#include "cmn/core/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editors_test
{
/** Application services for editor tests: a settings file in a temporary folder and a record of the
    commands posted. Installed for the object's lifetime. */
class FakeAppServices : public cmn::AppServices
{
public:
    FakeAppServices()
        : settings (juce::File::createTempFile ("cfg"), juce::PropertiesFile::Options())
    {
    }

    // The three kinds of message share one list, so a test sees their order but not their kind.
    void showErrorMessage (const juce::String& text) override { messages.add (text); }
    void showWarningMessage (const juce::String& text) override { messages.add (text); }
    void showInfoMessage (const juce::String& text) override { messages.add (text); }
    void askQuestion (const juce::String&, juce::ModalComponentManager::Callback* callback,
                      const juce::String&) override
    {
        // The callback is deleted without being called, so code that waits for an answer to the
        // question does not run.
        delete callback;
    }
    void showMessageSplash (const juce::String& text, float) override { splashes.add (text); }
    juce::PropertiesFile* getSettings() override { return &settings; }
    void saveSettings() override {}
    juce::File getUserDataFile (const juce::String& name, const juce::String&) const override
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    }
    void addRecentFile (const juce::String&, const cmn::FileURL&) override {}
    juce::File getRecentFolder (const juce::String&, const juce::File& fallback) override { return fallback; }
    void beginBusy() override {}
    void endBusy() override {}
    bool isIdle() const override { return true; }
    // Commands are recorded, not carried out; tests compare the list of ids.
    void postCommand (juce::CommandID id) override { commands.add ((int)id); }
    juce::ApplicationCommandManager* getCommandManager() override { return nullptr; }
    void repaintMainWindow() override {}

    juce::Array<int> commands;
    juce::StringArray messages;
    /** The short messages shown over the main window, in order. */
    juce::StringArray splashes;

    juce::PropertiesFile settings;

private:
    // Declared last so that it is built after the lists and settings the services expose, and
    // destroyed before them.
    cmn::ScopedAppServices installed{ *this };
};
} // namespace editors_test
