/*
 * Passes requests made through the AppServices interface on to one AppBase object, so that callers
 * need not know the application class. The object is held by reference and the class adds no other
 * state, so each forwarded answer is the application's at the moment of the call. Two questions
 * are answered here instead: whether the program is idle and whether a component is a frame
 * window.
 */
#include "cmn/app/AppBaseServices.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/FrameWndBase.h"

namespace cmn
{
AppBaseServices::AppBaseServices (AppBase& application)
    : app (application)
{
}

AppBaseServices::~AppBaseServices() = default;

void AppBaseServices::showErrorMessage (const juce::String& text) { app.showErrorMessage (text); }
void AppBaseServices::showWarningMessage (const juce::String& text) { app.showWarningMessage (text); }
void AppBaseServices::showInfoMessage (const juce::String& text) { app.showInfoMessage (text); }

void AppBaseServices::askQuestion (const juce::String& text, juce::ModalComponentManager::Callback* callback,
                                   const juce::String& okText)
{
    app.askQuestion (text, callback, okText);
}

void AppBaseServices::showMessageSplash (const juce::String& text, float scale)
{
    // The interface has no parameter for the middle argument, so 0 goes in its place and scale
    // comes third.
    app.showMessageSplash (text, 0, scale);
}

juce::PropertiesFile* AppBaseServices::getSettings() { return &app.getProperties(); }
void AppBaseServices::saveSettings() { app.saveSettings(); }

juce::File AppBaseServices::getUserDataFile (const juce::String& name, const juce::String& suffix) const
{
    return app.getUserDataFile (name, suffix);
}

void AppBaseServices::addRecentFile (const juce::String& category, const FileURL& url)
{
    app.addRecentFile (category, url);
}

juce::StringArray AppBaseServices::getRecentFiles (const juce::String& category) const
{
    return app.getRecentFiles (category);
}

void AppBaseServices::removeRecentFile (const juce::String& category, const FileURL& url)
{
    app.removeRecentFile (category, url);
}

juce::File AppBaseServices::getRecentFolder (const juce::String& category, const juce::File& fallback)
{
    return app.getRecentFolder (category, fallback);
}

void AppBaseServices::beginBusy() { app.beginBusy(); }
void AppBaseServices::endBusy() { app.endBusy(); }
// Decided by JUCE's count of modal components: a single modal dialog on screen makes this false.
bool AppBaseServices::isIdle() const { return juce::Component::getNumCurrentlyModalComponents() == 0; }
void AppBaseServices::postCommand (juce::CommandID commandID) { app.invokeCommandAsync (commandID); }
juce::ApplicationCommandManager* AppBaseServices::getCommandManager() { return &app.getCommandManager(); }

void AppBaseServices::repaintMainWindow()
{
    // The main component can be null: ClientWndBase sets it back to null in its destructor. The
    // request is then dropped.
    if (auto* main = app.getMainComponent())
        main->repaint();
}

juce::Component* AppBaseServices::getMainWindow() { return app.getMainWindow(); }
juce::Component* AppBaseServices::getMainComponent() { return app.getMainComponent(); }
bool AppBaseServices::isMainFrameWindow (const juce::Component* component)
{
    // Tests the component itself, not its parents: a button inside a frame window gives false, and
    // so does null.
    return dynamic_cast<const FrameWndBase*> (component) != nullptr;
}

bool AppBaseServices::isMainWindowMinimised() const { return app.isMainWindowMinimised(); }
void AppBaseServices::getAllCommands (juce::Array<juce::CommandID>& commands) { app.getAllCommands (commands); }

void AppBaseServices::showFullClientDialog (const juce::String& title, std::unique_ptr<juce::Component> content,
                                            int buttons, float heightRatio)
{
    // A unique_ptr cannot be copied, so ownership of the content moves on here.
    app.showFullClientDialog (title, std::move (content), buttons, heightRatio);
}

juce::String AppBaseServices::getEditionSuffix() const { return app.getEditionSuffix(); }
} // namespace cmn
