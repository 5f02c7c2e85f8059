// The one file of the program that sees JUCE's web browser class: it is built with the web engine
// turned on when WebKitGTK was found (KZ_HAVE_WEB_ENGINE), and without it otherwise.
#include "zoom/online/PlimWebView.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <dlfcn.h>

#if KZ_HAVE_WEB_ENGINE && JUCE_WEB_BROWSER

namespace
{
/** WebKitGTK through JUCE's web browser, whose page events go to the view's client. */
class WebEngineView : public PlimWebView
{
public:
    explicit WebEngineView (Client& c)
        : PlimWebView (c),
          browser (*this)
    {
        addAndMakeVisible (browser);
    }

    void goToURL (const juce::String& url) override { browser.goToURL (url); }
    void goBack() override { browser.goBack(); }
    void goForward() override { browser.goForward(); }
    void refresh() override { browser.refresh(); }

    void resized() override { browser.setBounds (getLocalBounds()); }

private:
    struct RedirectWebBrowserComponent : juce::WebBrowserComponent
    {
        explicit RedirectWebBrowserComponent (WebEngineView& v)
            : juce::WebBrowserComponent (Options{}.withKeepPageLoadedWhenBrowserIsHidden()),
              view (v)
        {
        }

        bool pageAboutToLoad (const juce::String& url) override
        {
            auto* client = view.getClient();
            return client == nullptr || client->pageAboutToLoad (url);
        }

        void pageFinishedLoading (const juce::String& url) override
        {
            if (auto* client = view.getClient())
                client->pageFinishedLoading (url);
        }

        bool pageLoadHadNetworkError (const juce::String& errorInfo) override
        {
            auto* client = view.getClient();
            return client != nullptr && client->pageLoadHadNetworkError (errorInfo);
        }

        void newWindowAttemptingToLoad (const juce::String& url) override
        {
            if (auto* client = view.getClient())
                client->newWindowAttemptingToLoad (url);
        }

        WebEngineView& view;
    };

    RedirectWebBrowserComponent browser;
};
} // namespace

std::unique_ptr<PlimWebView> createWebEngineView (PlimWebView::Client& client)
{
    return std::make_unique<WebEngineView> (client);
}

bool webEngineLibrariesLoad() { return librariesLoad (webEngineLibraryNames()); }

#else

std::unique_ptr<PlimWebView> createWebEngineView (PlimWebView::Client&) { return nullptr; }
bool webEngineLibrariesLoad() { return false; }

#endif

std::vector<juce::StringArray> webEngineLibraryNames()
{
    // The runtime packages hold only the versioned names; the unversioned ones come with the
    // development packages. JUCE's web view (patched at configure time) tries the same names.
    return { { "libgtk-3.so.0", "libgtk-3.so" }, { "libwebkit2gtk-4.0.so.37", "libwebkit2gtk-4.0.so" } };
}

bool librariesLoad (const std::vector<juce::StringArray>& names)
{
    // The libraries are kept loaded: GTK and WebKit register type classes, thread-local data and
    // exit handlers that outlive any handle, so unloading them after this probe crashes the
    // program later (at the next use or at exit).
    const auto loads = [] (const juce::String& name)
    {
        auto* handle = dlopen (name.toRawUTF8(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);

        if (handle == nullptr)
            return false;

        dlclose (handle); // only drops our reference: RTLD_NODELETE keeps the library mapped
        return true;
    };

    for (const auto& choices : names)
        if (std::none_of (choices.begin(), choices.end(), loads))
            return false;

    return true;
}
