#pragma once

#include "cmn/core/AppServices.h"
#include "cmn/core/FileURL.h"
#include "cmn/core/SettingsFile.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"

#include <cstdlib>

/** What the toolkit asks of an application, answered by the test without any application code: a
    settings file under the test's config home, the two themes, a busy counter, a main window of the
    test's choosing and a count of quit requests. Installed as the program's services while it exists. */
class ToolkitServices : public cmn::AppServices
{
public:
    ToolkitServices() { install (this); }

    ~ToolkitServices() override
    {
        install (previous);
        // Nothing may keep drawing with a theme that is about to be destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i))
                c->sendLookAndFeelChange();
    }

    /** 0: the standard theme, anything else the dark one; answers 0 or 2 as the application does. */
    int setTheme (int theme)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (theme == 0 ? static_cast<juce::LookAndFeel*> (&light) : &dark);

        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i))
                c->sendLookAndFeelChange();

        return theme == 0 ? 0 : 2;
    }

    juce::PropertiesFile& getProperties() { return settings; }

    void showErrorMessage (const juce::String&) override {}
    void showWarningMessage (const juce::String&) override {}
    void showInfoMessage (const juce::String&) override {}
    void askQuestion (const juce::String&, juce::ModalComponentManager::Callback* callback,
                      const juce::String&) override
    {
        delete callback;
    }
    void showMessageSplash (const juce::String&, float) override {}
    juce::PropertiesFile* getSettings() override { return &settings; }
    void saveSettings() override { settings.saveIfNeeded(); }
    juce::File getUserDataFile (const juce::String& name, const juce::String& suffix) const override
    {
        return folder() == juce::File() ? juce::File() : folder().getChildFile (name).withFileExtension (suffix);
    }
    void addRecentFile (const juce::String&, const cmn::FileURL&) override {}
    juce::File getRecentFolder (const juce::String&, const juce::File& fallback) override { return fallback; }
    void beginBusy() override { ++busy; }
    void endBusy() override { --busy; }
    bool isIdle() const override { return busy == 0; }
    void postCommand (juce::CommandID) override {}
    juce::ApplicationCommandManager* getCommandManager() override { return &commands; }
    void repaintMainWindow() override {}
    juce::Component* getMainWindow() override { return mainWindow; }
    juce::Component* getMainComponent() override { return mainWindow; }
    bool isMainWindowMinimised() const override { return minimised; }

    int busy = 0;
    bool minimised = false;
    juce::Component* mainWindow = nullptr;

private:
    /** Under the test's config home (JUCE's own lookup does not read XDG_CONFIG_HOME); in memory
        only without one, so that no test writes into the user's real settings. */
    static juce::File folder()
    {
        if (auto* configHome = std::getenv ("XDG_CONFIG_HOME");
            configHome != nullptr && juce::File::isAbsolutePath (configHome))
            return juce::File (configHome).getChildFile ("Kestrum Zoom");

        return {};
    }

    static juce::File settingsPath()
    {
        const auto f = folder();
        return f == juce::File() ? juce::File() : f.getChildFile ("Toolkit Tests.cfg");
    }

    AppServices* previous = get();
    cmn::SettingsFile settings{ settingsPath() };
    juce::ApplicationCommandManager commands;
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;
};
