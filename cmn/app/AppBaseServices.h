/*
 * Declares the adapter through which code that knows just the AppServices interface reaches the
 * application object. A forward declaration of AppBase is enough here, because the class holds a
 * reference and the method bodies are in the source file.
 */
#pragma once

#include "cmn/core/AppServices.h"

namespace cmn
{
class AppBase;

/** The services of a framework application object, answered by it. */
class AppBaseServices : public AppServices
{
public:
    // Binds the reference and calls nothing on the application; explicit keeps an AppBase from
    // turning into a services object unasked.
    explicit AppBaseServices (AppBase& app);
    ~AppBaseServices() override;

    void showErrorMessage (const juce::String& text) override;
    void showWarningMessage (const juce::String& text) override;
    void showInfoMessage (const juce::String& text) override;
    void askQuestion (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                      const juce::String& okText) override;
    void showMessageSplash (const juce::String& text, float scale) override;
    juce::PropertiesFile* getSettings() override;
    void saveSettings() override;
    juce::File getUserDataFile (const juce::String& name, const juce::String& suffix) const override;
    void addRecentFile (const juce::String& category, const FileURL& url) override;
    juce::StringArray getRecentFiles (const juce::String& category) const override;
    void removeRecentFile (const juce::String& category, const FileURL& url) override;
    juce::File getRecentFolder (const juce::String& category, const juce::File& fallback) override;
    void beginBusy() override;
    void endBusy() override;
    bool isIdle() const override;
    void postCommand (juce::CommandID commandID) override;
    juce::ApplicationCommandManager* getCommandManager() override;
    void repaintMainWindow() override;
    juce::Component* getMainWindow() override;
    juce::Component* getMainComponent() override;
    bool isMainFrameWindow (const juce::Component* component) override;
    bool isMainWindowMinimised() const override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    // Takes the content by value: the caller gives up its ownership.
    void showFullClientDialog (const juce::String& title, std::unique_ptr<juce::Component> content, int buttons,
                               float heightRatio) override;
    juce::String getEditionSuffix() const override;

protected:
    // Not owned, and cannot be rebound: the application has to outlive this object. The const
    // methods can still call non-const ones on it, as constness does not reach through a
    // reference.
    AppBase& app;

private:
    JUCE_DECLARE_NON_COPYABLE (AppBaseServices)
};

} // namespace cmn
