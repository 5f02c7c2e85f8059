#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
class FileURL;

/** What the lower layers of the program need of its application: message boxes, the settings,
    the user data folder and recent lists, the busy state and command posting. The program's
    composition root installs one for the whole run; tests install a fake. Code below the
    application reaches the application only through here. */
class AppServices
{
public:
    virtual ~AppServices();

    /** The installed services, else none. Safe from any thread. */
    static AppServices* get() noexcept;
    /** Installs the services (none uninstalls); the caller keeps them alive while installed. */
    static void install (AppServices* services) noexcept;

    //==============================================================================
    /** Message boxes: each is posted to the message thread and the call returns at once; any
        thread. An empty text shows nothing. */
    virtual void showErrorMessage (const juce::String& text) = 0;
    virtual void showWarningMessage (const juce::String& text) = 0;
    virtual void showInfoMessage (const juce::String& text) = 0;
    /** A question with the OK text and "Cancel"; the callback (owned by the box) receives 1 for
        OK and 0 for "Cancel". */
    virtual void askQuestion (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                              const juce::String& okText) = 0;
    /** A transient message over the main window; scale multiplies the base font height. */
    virtual void showMessageSplash (const juce::String& text, float scale) = 0;

    //==============================================================================
    /** The settings file; none when the application has none. */
    virtual juce::PropertiesFile* getSettings() = 0;
    /** Saves the settings now when they have unsaved changes. */
    virtual void saveSettings() = 0;
    /** A file in the user's private data folder of the program (empty when there is none). A
        suffix starting with "." replaces the name's extension. */
    virtual juce::File getUserDataFile (const juce::String& name, const juce::String& suffix) const = 0;
    virtual void addRecentFile (const juce::String& category, const FileURL& url) = 0;
    /** The recent files of a category, newest first; none for a category never registered. */
    virtual juce::StringArray getRecentFiles (const juce::String& category) const
    {
        juce::ignoreUnused (category);
        return {};
    }
    /** Removes a file from a category's recent list (and stores the list). */
    virtual void removeRecentFile (const juce::String& category, const FileURL& url)
    {
        juce::ignoreUnused (category, url);
    }
    /** The newest recent folder of the category that still exists, else the fallback. */
    virtual juce::File getRecentFolder (const juce::String& category, const juce::File& fallback) = 0;

    //==============================================================================
    /** A long operation starts or ends (counted). */
    virtual void beginBusy() = 0;
    virtual void endBusy() = 0;
    /** True when background work may bother the user now: nothing modal, not busy. */
    virtual bool isIdle() const = 0;

    //==============================================================================
    /** Posts a command to the message thread; any thread. */
    virtual void postCommand (juce::CommandID commandID) = 0;
    /** The application's command manager; none when there is none. Message thread only. */
    virtual juce::ApplicationCommandManager* getCommandManager() = 0;
    /** Repaints the main window's content (after a change it cannot see). */
    virtual void repaintMainWindow() = 0;

    //==============================================================================
    /** The main window and its content component; none while there is no main window. Message
        thread only. */
    virtual juce::Component* getMainWindow() { return nullptr; }
    virtual juce::Component* getMainComponent() { return nullptr; }
    /** True for the program's main frame window (the window that closes a full-client dialog opened to
        close from outside). */
    virtual bool isMainFrameWindow (const juce::Component* component)
    {
        return component != nullptr && component == getMainWindow();
    }
    /** True while the main window is minimised. */
    virtual bool isMainWindowMinimised() const { return false; }
    /** Adds the application's own commands (those it performs itself, not its windows'). */
    virtual void getAllCommands (juce::Array<juce::CommandID>& commands) { juce::ignoreUnused (commands); }
    /** Shows a dialog over the whole client area of the main window (see cmn::FullClientDialog). */
    virtual void showFullClientDialog (const juce::String& title, std::unique_ptr<juce::Component> content, int buttons,
                                       float heightRatio)
    {
        juce::ignoreUnused (title, content, buttons, heightRatio);
    }
    /** The suffix of the product's edition, added to the version text. */
    virtual juce::String getEditionSuffix() const { return {}; }
};

/** Installs services for its lifetime and puts back the ones installed before. */
class ScopedAppServices
{
public:
    explicit ScopedAppServices (AppServices& services)
        : previous (AppServices::get())
    {
        AppServices::install (&services);
    }
    ~ScopedAppServices() { AppServices::install (previous); }

private:
    AppServices* previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedAppServices)
};
} // namespace cmn
