/*
 * Runs the life of a JUCE desktop application for a derived product object. initialise loads the
 * settings and applies a theme, startup builds and shows the main window, closeMainWindow deletes
 * it, and releaseResources saves and drops the settings, a step the destructor makes up for if it
 * is still due. Recent lists, the theme choice and the window position share one settings file,
 * reached through getProperties, which creates it on first use. Recent categories must be
 * registered before initialise, or their stored lists are not read. Message boxes and asynchronous
 * commands are posted to the message thread, so their callers go on at once.
 */
#include "cmn/app/AppBase.h"

#include "cmn/app/Application.h"
#include "cmn/core/AppLog.h"
#include "cmn/core/FileURL.h"
#include "cmn/app/ClientWndBase.h"
#include "cmn/app/FrameWndBase.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/app/QuitSignals.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/FullClientDialog.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "cmn/core/SettingsFile.h"
#include "cmn/core/UserFolders.h"
#include "cmn/core/SysErrorHandler.h"
#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"

#include <juce_analytics/juce_analytics.h>

namespace cmn
{
std::atomic<AppBase*> AppBase::registeredInstance{ nullptr };

namespace
{
    const juce::Identifier darkThemeKey ("dark.theme");
    const juce::String windowPosKey ("wnd.pos");

    /** The application's splash: the application counts as busy while it is visible. */
    class AppBaseSplashMessageComponent : public SplashMessageComponent
    {
    public:
        explicit AppBaseSplashMessageComponent (AppBase& a)
            : app (a)
        {
        }
        // A splash deleted while visible still has to give back its beginBusy. The base class
        // destructor could not do it, because by then the visibilityChanged override is no longer
        // reachable.
        ~AppBaseSplashMessageComponent() override { setBusy (false); }

        void visibilityChanged() override { setBusy (isVisible()); }

    private:
        // Turns visibility reports into strictly paired calls: counted remembers whether this
        // splash holds a beginBusy. The reports visible, visible, hidden give one beginBusy and
        // one endBusy, and the destructor's extra call then does nothing.
        void setBusy (bool busy)
        {
            if (busy == counted)
                return;

            counted = busy;
            busy ? app.beginBusy() : app.endBusy();
        }

        AppBase& app;
        bool counted = false;
    };

    // Common path of the four message box methods. The event is logged at once on the calling
    // thread, while the box is built later on the message thread. The lambda therefore captures by
    // value: the caller's strings may be gone when it runs.
    void postMessageBox (const char* analyticsEvent, juce::MessageBoxIconType icon, const juce::String& title,
                         const juce::String& text, juce::StringArray buttons, std::function<void (int)> onResult = {})
    {
        if (text.isEmpty())
            return;

        if (AppLog::isActive())
        {
            juce::StringPairArray parameters;
            parameters.set ("text", text);
            AppBase::logAnalyticsEvent (analyticsEvent, parameters);
        }

        juce::MessageManager::callAsync (
            [=]
            {
                MessageBoxRequest request;
                request.icon = icon;
                request.title = title;
                request.text = text;
                request.buttons = buttons;
                request.onResult = onResult;
                MessageBoxPresenter::get().present (request);
            });
    }

    // The category becomes part of the settings key: "demo" gives "recent_demo_files" and
    // "recent_demo_dirs". Loading and storing both build their keys here, so a changed pattern
    // would leave lists that users have already stored unread.
    juce::String recentFilesKey (const juce::String& category) { return "recent_" + category + "_files"; }
    juce::String recentDirsKey (const juce::String& category) { return "recent_" + category + "_dirs"; }
} // namespace

AppBase::AppBase()
{
    lightTheme = std::make_unique<StandardLookAndFeel>();
    darkTheme = std::make_unique<DarkGrayLookAndFeel>();
    crashHandler = std::make_unique<SysErrorHandler>();
    tooltipWindow = std::make_unique<OnDemandTooltips> (700);

    // WAV first, so that it is the default format; AIFF, FLAC and Ogg Vorbis follow.
    // (Windows Media has no counterpart on this platform.)
    audioFormats.registerBasicFormats();
}

AppBase::~AppBase()
{
    tooltipWindow.reset();

    // released starts out true and is cleared by initialise, so an object that was never
    // initialised has nothing to save here. In a destructor this call reaches AppBase's own
    // version, not a product's override; a product that needs its override must call it earlier.
    if (! released)
        releaseResources();

    // Empties the weak references held by callbacks that invokeCommandAsync has posted. One that
    // is still queued then finds no object and does nothing.
    masterReference.clear();

    // Nothing may keep drawing with a theme that is about to be destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // Counts down and checks for null because a component may remove windows from the desktop
    // while it handles the change.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            c->sendLookAndFeelChange();

    // The OpenGL context has to let go of its component before the main window and its children
    // are deleted.
    openGLContext.detach();
    splash.reset();
    mainWindow.reset();
    // Normally empty since releaseResources, but getProperties and getCommandManager create their
    // objects on demand, so a late call, for instance while the window closes, can have made new
    // ones.
    settings.reset();
    commandManager.reset();
}

//==============================================================================
void AppBase::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // The quit command is offered when the running JUCE application is the framework's own
    // Application class. In another host, such as a plug-in, the cast gives null and the command
    // is left out.
    if (dynamic_cast<Application*> (juce::JUCEApplication::getInstance()) != nullptr)
        commands.add (juce::StandardApplicationCommandIDs::quit);

    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
        frame->getClientCommands (commands);
}

void AppBase::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Without a JUCE application object the result stays as the caller passed it in.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->getCommandInfo (commandID, result);
}

bool AppBase::perform (const InvocationInfo& info)
{
    if (auto* app = juce::JUCEApplication::getInstance())
        return app->perform (info);

    return false;
}

//==============================================================================
void AppBase::initialise()
{
    // Called for its effect: it loads the file and runs the product's two settings hooks before
    // anything below reads a value.
    getProperties();
    // Fills the categories that are registered at this moment. One registered later stays empty
    // until a file is added to it.
    loadRecentLists();

    // The embedded browser's engine setting is a Windows registry value: nothing to do here.

    lightTheme->applyColourScheme();
    darkTheme->applyColourScheme();

    // A settings file without this key gives the dark theme.
    const bool dark = getProperties().getBoolValue (darkThemeKey, true);
    applyTheme (dark ? static_cast<BaseLookAndFeel&> (*darkTheme) : static_cast<BaseLookAndFeel&> (*lightTheme));

    // From here on releaseResources has something to do; until this line it returns at once.
    released = false;
}

void AppBase::releaseResources()
{
    if (released)
        return;

    // Saving must come before the reset below, because saveSettings does nothing once the settings
    // object is gone.
    saveSettings();
    splash.reset();
    settings.reset();
    commandManager.reset();
    released = true;
}

juce::String AppBase::getApplicationName() const { return Version::current().getApplicationName(); }
juce::String AppBase::getProductName() const { return Version::current().getProductName(); }

juce::String AppBase::getVersionString() const
{
    return juce::String (Version::currentVersionText) + " " + getEditionSuffix();
}

void AppBase::startup (const juce::String& cmdLine)
{
    commandLine = cmdLine;
    mainWindow = createMainWindow (cmdLine);

    if (mainWindow != nullptr)
    {
        mainWindow->setVisible (true);
        // Takes the keyboard focus only if no modal component is open, so a dialog that appeared
        // during start-up keeps its input.
        mainWindow->toFront (juce::Component::getCurrentlyModalComponent() == nullptr);
        tooltipWindow->watchDesktopWindows();
    }

    menuItemsChanged();
}

void AppBase::closeMainWindow()
{
    // exitModalState takes the component off the active modal stack at once, so each round finds
    // the next one below and the loop ends. Their callbacks run later from the message loop, with
    // 0 as the result, and must cope with the main window being gone.
    while (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->exitModalState (0);

    // The window may itself be the menu model, as menuItemsChanged allows for. Its derived part is
    // destroyed before the DocumentWindow base, so a menu bar left in place would for a while
    // point at a model that no longer exists.
    if (auto* doc = dynamic_cast<juce::DocumentWindow*> (mainWindow.get()))
        doc->setMenuBar (nullptr);

    mainWindow.reset();
}

void AppBase::requestQuit()
{
    if (auto* frame = dynamic_cast<FrameWndBase*> (mainWindow.get()))
        if (! frame->canQuit())
            return;

    // Reached when the frame agrees or when the main window is not a FrameWndBase, in which case
    // nobody is asked. The call just posts the quit request and returns, so the lines after it
    // still run.
    juce::JUCEApplicationBase::quit();

    // JUCE's Linux loop tells whether a round dispatched anything through one list that nested loops
    // share: when the view's question ran a modal loop inside the posted callback that ends here, the
    // round may count as idle, and the loop then sleeps until an event that nobody can post any more.
    QuitSignals::wakeMessageLoop();
}

// Changes the running theme but leaves the stored "dark.theme" value alone. A caller who wants the
// choice to hold at the next start has to store it as well.
int AppBase::setTheme (int theme)
{
    if (theme == 0)
    {
        applyTheme (*lightTheme);
        return 0;
    }

    applyTheme (*darkTheme);
    return 2;
}

void AppBase::applyTheme (BaseLookAndFeel& theme)
{
    // The default is switched before the components are told, since they look up the new colours
    // while handling the change.
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            c->sendLookAndFeelChange();
}

BaseLookAndFeel& AppBase::getLightTheme() { return *lightTheme; }
BaseLookAndFeel& AppBase::getDarkTheme() { return *darkTheme; }

juce::String AppBase::getDataFolderName (bool shared) const
{
    return shared ? juce::String ("Shared") : getProductName();
}

//==============================================================================
juce::PropertiesFile& AppBase::getProperties()
{
    // The pointer is set before the hooks run, so a hook that calls getProperties gets this same
    // object instead of starting a second load. Defaults written in settingsAboutToLoad come
    // before the reload, which lets values stored in the file replace them. After releaseResources
    // a further call creates and loads the settings anew.
    if (settings == nullptr)
    {
        // The product name serves as both folder and file name: a product called "Demo" gets
        // Demo/Demo.cfg in the user's configuration folder.
        settings = std::make_unique<SettingsFile> (getUserDataFile (getProductName(), "cfg"));
        settingsAboutToLoad (*settings);
        settings->reload();
        settingsLoaded (*settings);
    }

    return *settings;
}

void AppBase::saveSettings()
{
    if (settings != nullptr)
        settings->saveIfNeeded();
}

juce::File AppBase::getUserApplicationDataFolder()
{
    // JUCE reads only user-dirs.dirs; the environment variable comes first by the XDG rules.
    if (auto* configHome = std::getenv ("XDG_CONFIG_HOME"))
        if (juce::File::isAbsolutePath (configHome))
            return juce::File (configHome);

    // Reached when the variable is unset, empty or holds a relative path, which the XDG rules say
    // to ignore.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File AppBase::getUserDataFile (const juce::String& name, const juce::String& suffix, int) const
{
    auto base = getUserApplicationDataFolder();

    if (base == juce::File())
        return {};

    auto folder = base.getChildFile (getProductName());

    // The dot decides between replacing and appending. For the name "bank.old", the suffix ".cfg"
    // gives "bank.cfg", while "cfg" gives "bank.old.cfg".
    if (suffix.startsWith ("."))
        return folder.getChildFile (name).withFileExtension (suffix);

    return folder.getChildFile (name + "." + suffix);
}

// A font height of 15 gives a row of 39 pixels; 16 gives 41.6, rounded to 42.
int AppBase::getRowHeight() const { return juce::roundToInt (2.6 * getBaseFontHeight()); }

int AppBase::getBaseFontHeight() const { return getDefaultTheme().fontHeightUnit; }

int AppBase::getBaseCharWidth() const { return getDefaultTheme().letterWidthUnit; }

std::unique_ptr<juce::ResizableWindow> AppBase::createMainWindow (const juce::String&) { return nullptr; }

void AppBase::menuItemsChanged()
{
    if (auto* model = dynamic_cast<juce::MenuBarModel*> (mainWindow.get()))
        model->menuItemsChanged();
    else if (auto* componentModel = dynamic_cast<juce::MenuBarModel*> (mainComponent))
        componentModel->menuItemsChanged();
}

juce::String AppBase::getCommandName (juce::CommandID commandID)
{
    if (auto* info = getCommandManager().getCommandForID (commandID))
        return info->shortName;

    return {};
}

juce::String AppBase::getCommandDescription (juce::CommandID commandID)
{
    if (auto* info = getCommandManager().getCommandForID (commandID))
        return info->description.isNotEmpty() ? info->description : info->shortName;

    return {};
}

// Tries the command manager first, then the main component, then the main window, and stops at the
// first that accepts. The later two serve commands for which the manager finds no target.
bool AppBase::invokeCommand (juce::CommandID commandID, bool async)
{
    juce::ApplicationCommandTarget::InvocationInfo info (commandID);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::direct;

    if (getCommandManager().invoke (info, async))
        return true;

    bool handled = false;

    if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (mainComponent))
        handled = target->invoke (info, async);

    if (! handled)
        if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (mainWindow.get()))
            handled = target->invoke (info, async);

    // The manager announces status changes itself when it invokes a command. The two direct routes
    // bypass it, so the announcement that refreshes buttons and menus is made here.
    if (handled)
        getCommandManager().commandStatusChanged();

    return handled;
}

void AppBase::invokeCommandAsync (juce::CommandID commandID)
{
    // The object may be deleted before the message loop gets to this callback. The weak reference
    // then yields null, because the destructor clears it.
    juce::WeakReference<AppBase> self (this);
    juce::MessageManager::callAsync (
        [self, commandID]
        {
            if (auto* app = self.get())
                app->invokeCommand (commandID, true);
        });
}

//==============================================================================
void AppBase::showErrorMessage (const juce::String& text)
{
    postMessageBox ("app_err_msg", juce::MessageBoxIconType::WarningIcon, "Error", text, { "Ok" });
}

void AppBase::showWarningMessage (const juce::String& text)
{
    postMessageBox ("app_warn_msg", juce::MessageBoxIconType::InfoIcon, "Warning", text, { "Ok" });
}

void AppBase::showInfoMessage (const juce::String& text)
{
    postMessageBox ("app_info_msg", juce::MessageBoxIconType::InfoIcon, Version::current().getProductName(), text,
                    { "Ok" });
}

void AppBase::askQuestion (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                           const juce::String& okText)
{
    // Takes ownership before the first return, so an empty text deletes the callback without
    // calling it. It is a shared pointer because the lambda below is stored in a std::function,
    // which must be copyable; the callback is deleted with the last copy.
    std::shared_ptr<juce::ModalComponentManager::Callback> owned (callback);

    if (text.isEmpty())
        return;

    postMessageBox ("app_ask_msg", juce::MessageBoxIconType::QuestionIcon, Version::current().getProductName(), text,
                    { okText, "Cancel" },
                    [owned] (int result)
                    {
                        if (owned != nullptr)
                            owned->modalStateFinished (result);
                    });
}

void AppBase::logAnalyticsEvent (const juce::String& eventName, const juce::StringPairArray& parameters)
{
    if (AppLog::getInstance() != nullptr)
        juce::Analytics::getInstance()->logEvent (eventName, parameters);
}

void AppBase::showMessageSplash (const juce::String& text, int, float scale)
{
    if (text.isEmpty())
    {
        // Deleting a visible splash also ends its busy state through its destructor.
        splash.reset();
        return;
    }

    // The new splash is constructed before the old one is deleted. Each keeps its own busy flag,
    // so replacing a visible message leaves the begin and end calls balanced.
    splash = std::make_unique<AppBaseSplashMessageComponent> (*this);
    splash->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

    // Keeps a zero or negative scale from producing a font without usable height.
    if (scale < 0.1f)
        scale = 1.0f;

    auto& theme = getDefaultTheme();
    juce::AttributedString message;
    message.append (text, theme.baseFont.withHeight (theme.baseFont.getHeight() * scale), theme.textColour);
    message.setJustification (juce::Justification::centred);
    splash->showMessage (message, 3000);
}

SplashMessageComponent* AppBase::getMessageSplash() const noexcept { return splash.get(); }

bool AppBase::showFullClientDialog (const juce::String& title, std::unique_ptr<juce::Component> content, int,
                                    float dimAmount)
{
    auto* client = dynamic_cast<ClientWndBase*> (mainComponent);

    // The cast above also gives null when there is no main component. The content was passed by
    // value, so returning here deletes it.
    if (content == nullptr || client == nullptr)
        return false;

    auto dialog = FullClientDialog::launchModal (*client, title, std::move (content), dimAmount);
    // A safe pointer that turns null when the dialog is deleted, which is why getFullClientDialog
    // needs no notice of its closing.
    fullClientDialog = dialog.getComponent();
    return fullClientDialog != nullptr;
}

FullClientDialog* AppBase::getFullClientDialog() const
{
    // The member is a plain juce::Component pointer because the header only forward-declares
    // FullClientDialog. The cast restores the type, and null stays null.
    return dynamic_cast<FullClientDialog*> (fullClientDialog.getComponent());
}

bool AppBase::isMainWindowMinimised() const
{
    if (mainWindow == nullptr)
        return false;

    auto* peer = mainWindow->getPeer();
    return peer != nullptr && peer->isMinimised();
}

void AppBase::setRenderingEngine (int mode)
{
    if (mainComponent == nullptr)
        return;

    if (renderingMode == 2)
        openGLContext.detach();

    if (mode == 10)
    {
        renderingMode = mode;
        return;
    }

    // A mode other than 10 is recorded only after the native window has been given it. Before that
    // window exists, getRenderingEngine goes on answering the earlier mode.
    if (auto* peer = mainComponent->getTopLevelComponent()->getPeer())
    {
        peer->setCurrentRenderingEngine (mode);
        renderingMode = mode;
    }
}

juce::Colour AppBase::getListBackgroundColour() const
{
    return getDefaultTheme().findColour (juce::ListBox::backgroundColourId, nullptr);
}

juce::ApplicationCommandManager& AppBase::getCommandManager()
{
    // A call after releaseResources creates a new, empty manager: commands registered with the old
    // one are not carried over.
    if (commandManager == nullptr)
        commandManager = std::make_unique<juce::ApplicationCommandManager>();

    return *commandManager;
}

//==============================================================================
void AppBase::registerRecentCategory (const juce::String& category)
{
    // A second registration must not wipe lists that are already filled.
    if (recentFiles.count (category) != 0)
        return;

    // Both maps get the same key together. loadRecentLists and storeRecentLists count on that when
    // they index the folder map by a category of the file map.
    recentFiles[category] = RecentURLList();
    recentFolders[category] = RecentURLList();
}

void AppBase::readRecentList (RecentURLList& list, const juce::String& stored)
{
    auto text = stored.trim();

    // Blank text leaves the list as it is rather than clearing it.
    if (text.isEmpty())
        return;

    juce::StringArray lines;
    lines.addLines (text);
    list.setItems (lines);
}

void AppBase::loadRecentLists()
{
    auto& props = getProperties();

    for (auto& [category, files] : recentFiles)
    {
        readRecentList (files, props.getValue (recentFilesKey (category)));
        readRecentList (recentFolders[category], props.getValue (recentDirsKey (category)));
    }
}

// Writes one entry per line, the form readRecentList splits again. This updates the settings
// object; saveSettings brings it to disk. Callers check the category first, because indexing the
// maps with an unknown one would add it.
void AppBase::storeRecentLists (const juce::String& category)
{
    auto& props = getProperties();
    props.setValue (recentFilesKey (category), recentFiles[category].getItems().joinIntoString ("\n"));
    props.setValue (recentDirsKey (category), recentFolders[category].getItems().joinIntoString ("\n"));
}

void AppBase::addRecentFile (const juce::String& category, const FileURL& url)
{
    auto files = recentFiles.find (category);
    auto folders = recentFolders.find (category);

    if (files == recentFiles.end() || folders == recentFolders.end())
        return;

    files->second.addURL (url);

    // Other URLs have no folder on this machine that getRecentFolder could offer later.
    if (url.isLocalFile())
        folders->second.addItem (url.getParentDirectoryPath());

    storeRecentLists (category);
}

void AppBase::removeRecentFile (const juce::String& category, const FileURL& url)
{
    auto files = recentFiles.find (category);
    if (files == recentFiles.end())
        return;

    // The folder list is kept, so the removed file's folder can still be suggested by
    // getRecentFolder.
    files->second.removeURL (url);
    storeRecentLists (category);
}

const juce::StringArray& AppBase::getRecentFiles (const juce::String& category) const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const juce::StringArray empty;
    auto it = recentFiles.find (category);
    return it != recentFiles.end() ? it->second.getItems() : empty;
}

juce::File AppBase::getRecentFolder (const juce::String& category, const juce::File& fallback)
{
    auto it = recentFolders.find (category);

    if (it != recentFolders.end())
    {
        auto& list = it->second;
        auto items = list.getItems();

        // Runs backwards so that a removal does not shift entries still to be checked. With
        // "/gone" and "/music", of which only the second exists, index 1 stays, index 0 goes, and
        // "/music" moves up to be returned. The absolute-path test comes first because juce::File
        // must not be built from a relative path.
        for (int i = items.size(); --i >= 0;)
            if (items[i].isEmpty() || ! juce::File::isAbsolutePath (items[i]) || ! juce::File (items[i]).exists())
                items.remove (i);

        // The pruned list replaces the one in memory; the settings receive it with the next
        // storeRecentLists for this category.
        list.setItems (items);

        if (! items.isEmpty())
            return juce::File (items[0]);
    }

    if (fallback != juce::File() && fallback.exists())
        return fallback;

    return UserFolders::getDocumentsFolder();
}

//==============================================================================
void AppBase::saveWindowPos (const juce::String& state) { getProperties().setValue (windowPosKey, state); }

juce::String AppBase::getSavedWindowPos()
{
    auto stored = getProperties().getValue (windowPosKey);

    if (stored.isNotEmpty())
        return stored;

    auto area = getMainWorkArea();
    return defaultWindowPos (area.getWidth(), area.getHeight());
}

// Produces "x y width height", the form in which a JUCE window state gives its bounds. A 1920 x
// 1040 area gives "277 120 1366 800"; a 1280 x 700 area is smaller than the default both ways and
// gives "0 0 1280 700".
juce::String AppBase::defaultWindowPos (int workWidth, int workHeight)
{
    const int w = juce::jmin (1366, workWidth);
    const int h = juce::jmin (800, workHeight);
    const int x = (workWidth - w) / 2;
    const int y = (workHeight - h) / 2;
    return juce::String (x) + " " + juce::String (y) + " " + juce::String (w) + " " + juce::String (h);
}

// The minimum shrinks with the display, so it cannot exceed the work area: 1280 x 600 gives a
// minimum of 1024 x 600.
AppBase::WindowLimits AppBase::windowLimitsFor (int workWidth, int workHeight)
{
    return { juce::jmin (1024, workWidth), juce::jmin (640, workHeight), workWidth, workHeight };
}

juce::Rectangle<int> AppBase::getMainWorkArea() const
{
    auto& displays = juce::Desktop::getInstance().getDisplays();

    // userArea leaves out task bars and docks. If no display is reported at all, the fixed size at
    // the end keeps the position and limit calculations working.
    if (auto* main = displays.getPrimaryDisplay())
        return main->userArea;

    if (! displays.displays.isEmpty())
        return displays.displays.getReference (0).userArea;

    return { 0, 0, 1366, 800 };
}

AppBase::WindowLimits AppBase::getWindowLimits() const
{
    auto area = getMainWorkArea();
    return windowLimitsFor (area.getWidth(), area.getHeight());
}

void AppBase::saveWindowState (juce::ResizableWindow* window)
{
    if (window == nullptr)
        window = mainWindow.get();

    // With neither an argument nor a main window there is no state to store, and the saved one
    // remains.
    if (window != nullptr)
        saveWindowPos (window->getWindowStateAsString());
}

void AppBase::restoreWindowState (juce::ResizableWindow* window)
{
    if (window == nullptr)
        window = mainWindow.get();

    if (window == nullptr)
        return;

    auto limits = getWindowLimits();
    // The limits are set before the saved state is restored. The maximum is a fixed 10000 rather
    // than the work area, so the window may grow beyond the main display, for example across two
    // monitors.
    window->setResizeLimits (limits.minWidth, limits.minHeight, 10000, 10000);
    FrameWndBase::restoreWindowState (*window, getSavedWindowPos());
}
} // namespace cmn
