#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The embedded web page of the online browser, behind a small interface so that the browser can be
    driven without a real web engine.

    The program's view runs WebKitGTK (through JUCE's web browser, whose engine lives in a child
    process of the program); where WebKitGTK is not installed the view says so instead of staying
    blank. A web view must never be deleted inside one of its own page events: deleteLater() posts
    the deletion. */
class PlimWebView : public juce::Component
{
public:
    /** Told of page events, on the message thread. */
    class Client
    {
    public:
        virtual ~Client() = default;
        /** Returns whether the page may load. */
        virtual bool pageAboutToLoad (const juce::String& url) = 0;
        virtual void pageFinishedLoading (const juce::String& url) = 0;
        /** Returns whether the engine should show its own error page. */
        virtual bool pageLoadHadNetworkError (const juce::String& errorInfo) = 0;
        /** A page asked to open a new window; the view opens none. */
        virtual void newWindowAttemptingToLoad (const juce::String& url) = 0;
    };

    explicit PlimWebView (Client& client);
    ~PlimWebView() override;

    virtual void goToURL (const juce::String& url) = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void refresh() = 0;

    /** Makes the view the client would get: the test factory's when one is set, else WebKit's, else
        a view explaining that WebKitGTK is missing. */
    static std::unique_ptr<PlimWebView> create (Client& client);

    using Factory = std::function<std::unique_ptr<PlimWebView> (Client&)>;
    /** Replaces the view made by create() (tests); an empty factory restores the real one. */
    static void setFactory (Factory factory);

    /** True when the program was built with the web engine and its libraries can be loaded. */
    static bool isWebEngineAvailable();
    /** The text shown in place of the page when the web engine is missing. */
    static juce::String getMissingEngineText();

    /** Cuts the view off from its client and deletes it from a freshly posted message, outside any
        of its own page events. */
    static void deleteLater (std::unique_ptr<PlimWebView> view);

protected:
    /** The client while the view is attached, else null. */
    Client* getClient() const noexcept { return client; }

private:
    Client* client;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimWebView)
};

/** Made in the one file built with the web engine; null when the program was built without it. */
std::unique_ptr<PlimWebView> createWebEngineView (PlimWebView::Client& client);
/** Whether the web engine's libraries can be loaded (false when built without it). */
bool webEngineLibrariesLoad();
/** The names the web engine's libraries are loaded by, one list per library (GTK, WebKitGTK), each
    in the order tried: the runtime library's versioned name first, the unversioned one after. */
std::vector<juce::StringArray> webEngineLibraryNames();
/** Whether every list names a library that loads; the first name of a list that loads serves it.
    Loaded libraries stay loaded. */
bool librariesLoad (const std::vector<juce::StringArray>& names);
