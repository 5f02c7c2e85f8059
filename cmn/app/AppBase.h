#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <map>
#include <memory>

#include "cmn/app/OnDemandTooltips.h"
#include "cmn/core/RecentURLList.h"

namespace cmn
{
class FileURL;
class FullClientDialog;
class SettingsFile;
class SplashMessageComponent;
class SysErrorHandler;
class BaseLookAndFeel;
class StandardLookAndFeel;
class DarkGrayLookAndFeel;

/** The process-wide application object of the common framework. It knows nothing of pedals:
    it owns the settings file and the recent lists, the command manager, the two colour themes
    and the main window, and runs the start-up and shut-down sequences. The product derives
    its own application object from it. Everything here runs on the message thread unless a
    member says otherwise. */
class AppBase : public juce::ApplicationCommandTarget
{
public:
    AppBase();
    ~AppBase() override;

    /** The application object once it is fully constructed and registered, else none.
        Safe from any thread. */
    static AppBase* getInstanceIfReady() noexcept { return registeredInstance.load(); }

    /** Registers the fully constructed application object (or clears it). Called by the
        product's singleton holder. */
    static void registerInstance (AppBase* app) noexcept { registeredInstance.store (app); }

    //==============================================================================
    // juce::ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    /** Start-up step 1: settings, recent lists, themes; clears the released flag. */
    virtual void initialise();

    /** Shut-down step: saves and drops the settings file and the command manager (once). */
    virtual void releaseResources();

    /** The web address of the maker's contact page. */
    virtual juce::String getContactUrl() const = 0;
    virtual juce::String getApplicationName() const;
    virtual juce::String getProductName() const;
    /** The version text, one blank, then the edition suffix. */
    virtual juce::String getVersionString() const;
    virtual juce::String getEditionSuffix() const { return {}; }

    /** Start-up step 2: stores the command line, builds and shows the main window. */
    virtual void startup (const juce::String& commandLine);
    /** Ends modal components and deletes the main window. */
    virtual void closeMainWindow();
    /** Quits unless the main window's editor view refuses to close. */
    virtual void requestQuit();
    virtual void setCommandLine (const juce::String& text) { commandLine = text; }

    /** 0 selects the light theme and answers 0; any other value the dark theme, answering 2. */
    virtual int setTheme (int theme);

    virtual juce::String getDataFolderName (bool shared) const;
    virtual juce::String getProductFolderName() const { return getProductName(); }
    virtual juce::String getSettingsFileSuffix() const { return "cfg"; }

    /** Called on a freshly read settings file before it is read again: the product writes its
        defaults here. */
    virtual void settingsAboutToLoad (juce::PropertiesFile&) {}
    /** Called once the settings file has been loaded. */
    virtual void settingsLoaded (juce::PropertiesFile&) {}
    /** Saves the settings file now when it has unsaved changes. */
    virtual void saveSettings();

    /** The row height of lists and bars: 2.6 font-height units of the default look-and-feel. */
    virtual int getRowHeight() const;
    /** The default look-and-feel's base font height, in whole pixels: the layout unit of heights. */
    int getBaseFontHeight() const;
    /** The width of "W" in the default look-and-feel's base font, in whole pixels: the layout unit of
        widths. */
    int getBaseCharWidth() const;

    virtual void postInitOnStartup() {}
    virtual void beginBusy() {}
    virtual void endBusy() {}

    /** Builds the main window; the application object takes ownership. */
    virtual std::unique_ptr<juce::ResizableWindow> createMainWindow (const juce::String& commandLine);
    /** Tells the menu bar model (main window, else main component) that its items changed. */
    virtual void menuItemsChanged();
    virtual bool hasClipboardPatch() const { return false; }

    virtual juce::String getCommandName (juce::CommandID commandID);
    virtual juce::String getCommandDescription (juce::CommandID commandID);

    /** Invokes a command through the command manager, the main component or the main window;
        with async set, posts it and answers true. */
    virtual bool invokeCommand (juce::CommandID commandID, bool async);
    /** Posts invokeCommand (id, true) to the message thread; any thread. */
    void invokeCommandAsync (juce::CommandID commandID);

    //==============================================================================
    /** Message boxes: each posts its box to the message thread and returns at once; any thread.
        An empty text shows nothing. */
    void showErrorMessage (const juce::String& text);
    void showWarningMessage (const juce::String& text);
    void showInfoMessage (const juce::String& text);
    /** A question with the OK text and "Cancel"; the callback (owned by the box) receives 1 for
        OK and 0 for "Cancel". */
    void askQuestion (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                      const juce::String& okText);

    /** While an AppLog exists, passes the event to the framework's analytics logger (made on first
        use); otherwise does nothing. The message boxes log theirs ("app_err_msg", "app_warn_msg",
        "app_info_msg", "app_ask_msg", with the shown text as "text") only while the AppLog is active. */
    static void logAnalyticsEvent (const juce::String& eventName, const juce::StringPairArray& parameters);

    /** Shows a transient message centred on the main window for 3000 ms (empty text removes
        it). Scale multiplies the base font height (below 0.1 counts as 1). */
    void showMessageSplash (const juce::String& text, int unused = 0, float scale = 1.0f);
    SplashMessageComponent* getMessageSplash() const noexcept;

    /** Shows the content in a new modal dialog over the client window's whole area, dimming it
        by the amount, and answers true while that dialog exists; false without content or client
        window. The content is owned by the call whatever the answer. The newest dialog is the one
        getFullClientDialog answers; an earlier one stays open. */
    bool showFullClientDialog (const juce::String& title, std::unique_ptr<juce::Component> content, int unused = 0,
                               float dimAmount = 0.25f);
    /** The dialog shown last by showFullClientDialog while it exists, else none. */
    FullClientDialog* getFullClientDialog() const;

    /** True while the main window is minimised (call-outs close then). Without a main window, or
        before its native window exists, false. */
    virtual bool isMainWindowMinimised() const;

    /** Sets the main window's rendering engine (10 = none). */
    void setRenderingEngine (int mode);
    int getRenderingEngine() const noexcept { return renderingMode; }
    juce::LookAndFeel& getDefaultLookAndFeel() const { return juce::LookAndFeel::getDefaultLookAndFeel(); }
    /** The list-box background of the current theme, asked without a component. */
    juce::Colour getListBackgroundColour() const;

    /** True while an operation runs that a quit must not cut short by closing its modal window
        (the product answers for its pedal operations). */
    virtual bool isOperationInProgress() const { return false; }

    virtual juce::ApplicationCommandManager& getCommandManager();
    /** The settings file, created and loaded on first use. */
    virtual juce::PropertiesFile& getProperties();

    virtual void saveWindowPos (const juce::String& state);
    /** The stored main window state, or the default state for the main display. */
    virtual juce::String getSavedWindowPos();

    //==============================================================================
    /** A file in the per-user application-data folder of the product; empty when the system
        names no such folder. A suffix starting with "." replaces the name's extension. */
    juce::File getUserDataFile (const juce::String& name, const juce::String& suffix, int unused = 0) const;

    /** The user's application-data folder ($XDG_CONFIG_HOME, else ~/.config). */
    static juce::File getUserApplicationDataFolder();

    /** Creates empty recent-file and recent-folder lists for a new category. */
    void registerRecentCategory (const juce::String& category);
    void addRecentFile (const juce::String& category, const FileURL& url);
    /** Removes the url from the category's recent files and stores the list. */
    void removeRecentFile (const juce::String& category, const FileURL& url);
    /** Recent files of a category, newest first (a shared empty list for unknown ones). */
    const juce::StringArray& getRecentFiles (const juce::String& category) const;
    /** The newest recent folder that still exists, else the fallback, else the documents folder (the home
        folder when there is none). */
    juce::File getRecentFolder (const juce::String& category, const juce::File& fallback);

    void saveWindowState (juce::ResizableWindow* window = nullptr);
    void restoreWindowState (juce::ResizableWindow* window = nullptr);

    struct WindowLimits
    {
        int minWidth, minHeight, workWidth, workHeight;
    };
    WindowLimits getWindowLimits() const;

    /** The default window state for a work area: a 1366 x 800 window at most, centred. */
    static juce::String defaultWindowPos (int workWidth, int workHeight);
    /** Size limits for a work area: at least min(1024, W) by min(640, H). */
    static WindowLimits windowLimitsFor (int workWidth, int workHeight);

    juce::ResizableWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::Component* getMainComponent() const noexcept { return mainComponent; }
    void setMainComponent (juce::Component* c) noexcept { mainComponent = c; }
    const juce::String& getCommandLine() const noexcept { return commandLine; }
    bool isReleased() const noexcept { return released; }

    BaseLookAndFeel& getLightTheme();
    BaseLookAndFeel& getDarkTheme();
    juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }
    juce::AudioFormatManager& getAudioFormatManager() noexcept { return audioFormats; }

    /** Reads a recent list from its settings text (one entry a line). */
    static void readRecentList (RecentURLList& list, const juce::String& stored);

protected:
    /** Makes the given theme the default look-and-feel and tells every top-level component. */
    void applyTheme (BaseLookAndFeel& theme);
    juce::Rectangle<int> getMainWorkArea() const;

private:
    static std::atomic<AppBase*> registeredInstance;

    juce::AudioFormatManager audioFormats;
    juce::String commandLine;
    std::unique_ptr<SysErrorHandler> crashHandler;
    bool released = true;
    std::unique_ptr<StandardLookAndFeel> lightTheme;
    std::unique_ptr<DarkGrayLookAndFeel> darkTheme;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<OnDemandTooltips> tooltipWindow;
    juce::Component* mainComponent = nullptr;
    int renderingMode = 10;
    std::unique_ptr<juce::ResizableWindow> mainWindow;
    std::unique_ptr<SplashMessageComponent> splash;
    juce::Component::SafePointer<juce::Component> fullClientDialog;
    std::map<juce::String, RecentURLList> recentFiles, recentFolders;
    juce::OpenGLContext openGLContext;

    void loadRecentLists();
    void storeRecentLists (const juce::String& category);

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppBase)
    JUCE_DECLARE_NON_COPYABLE (AppBase)
};
} // namespace cmn
