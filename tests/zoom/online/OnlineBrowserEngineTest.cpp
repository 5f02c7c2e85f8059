// The program's real web view (WebKitGTK through JUCE's browser, its engine in a child process
// started from this test program) against pages served on this machine: alone, and inside the
// online browser against the fake forum.
#include "ForumFixture.h"

#if KZ_HAVE_WEB_ENGINE

#include "support/LocalHttpServer.h"
#include "zoom/online/PlimOnlineBrowser.h"
#include "zoom/online/PlimWebView.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace juce
{
extern int juce_gtkWebkitMain (int argc, const char* argv[]);
}

/** The web engine's child process is this program started again with the marker argument; the
    shared test main hands it over here. */
extern "C" int kzTestChildProcessMain (int argc, char** argv)
{
    return juce::juce_gtkWebkitMain (argc, (const char**)argv);
}

namespace
{
/** JUCE starts the engine's child by running this program again only when it believes it is a
    stand-alone application; otherwise it runs GTK in a bare fork of a process full of threads. */
juce::JUCEApplicationBase* noApplication() { return nullptr; }

/** Records the page events, and passes them on to the view's real client when it has one. */
struct RecordingClient : PlimWebView::Client
{
    bool pageAboutToLoad (const juce::String& url) override
    {
        aboutToLoad.add (url);
        return target == nullptr || target->pageAboutToLoad (url);
    }
    void pageFinishedLoading (const juce::String& url) override
    {
        finished.add (url);
        if (target != nullptr)
            target->pageFinishedLoading (url);
    }
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override
    {
        errors.add (errorInfo);
        return target != nullptr && target->pageLoadHadNetworkError (errorInfo);
    }
    void newWindowAttemptingToLoad (const juce::String& url) override
    {
        newWindows.add (url);
        if (target != nullptr)
            target->newWindowAttemptingToLoad (url);
    }

    juce::String describe() const
    {
        return "about to load: " + aboutToLoad.joinIntoString (" ") + "\nfinished: " + finished.joinIntoString (" ") +
               "\nerrors: " + errors.joinIntoString (" ");
    }

    PlimWebView::Client* target = nullptr;

    bool finishedWith (const juce::String& suffix) const
    {
        for (auto& url : finished)
            if (url.endsWith (suffix))
                return true;
        return false;
    }

    juce::StringArray aboutToLoad, finished, errors, newWindows;
};

/** What the display shows inside a window, the web engine's own window included (a component
    snapshot holds only what JUCE paints). */
juce::Image grabScreen (juce::Component& window)
{
    juce::Image image;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return image;

    const auto area = window.getScreenBounds();
    if (auto* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                (unsigned)area.getWidth(), (unsigned)area.getHeight(), AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (shot, x, y);
                image.setPixelAt (
                    x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8)pixel));
            }
        XDestroyImage (shot);
    }

    XCloseDisplay (display);
    return image;
}

struct HostWindow : juce::Component
{
    HostWindow()
    {
        setSize (640, 480);
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override { removeFromDesktop(); }
    void resized() override
    {
        if (auto* child = getChildComponent (0))
            child->setBounds (getLocalBounds());
    }
};

class WebEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! PlimWebView::isWebEngineAvailable())
            GTEST_SKIP() << "built without WebKitGTK";

        juce::JUCEApplicationBase::createInstance = &noApplication;
    }

    void TearDown() override
    {
        if (view != nullptr)
            PlimWebView::deleteLater (std::move (view));
        window.reset();
        kz::test::pump (200);
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    void open()
    {
        window = std::make_unique<HostWindow>();
        view = PlimWebView::create (client);
        ASSERT_NE (view, nullptr);
        window->addAndMakeVisible (*view);
        window->resized();
    }

    RecordingClient client;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<PlimWebView> view;
};
} // namespace

TEST_F (WebEngine, APageLoadsALinkItFollowsReachesTheClientAndAnUnreachableAddressIsANetworkError)
{
    // The first page follows its own link (as a click would) once it has loaded.
    kz::test::LocalHttpServer server (
        [] (const juce::String& path)
        {
            const auto html = [] (const juce::String& body)
            {
                auto reply = kz::test::LocalHttpServer::Reply::text (body);
                reply.headers = "Content-Type: text/html; charset=utf-8\r\n";
                return reply;
            };

            if (path.startsWith ("/second"))
                return html ("<html><body><p>Second page</p></body></html>");

            return html ("<html><body><a id=\"next\" href=\"/second\">next</a>"
                         "<script>setTimeout (function() { document.getElementById ('next').click(); }, 300);</script>"
                         "</body></html>");
        });

    open();
    view->goToURL (server.getUrl ("/first"));

    ASSERT_TRUE (kz::test::waitUntil ([&] { return client.finishedWith ("/second"); }, 30000)) << client.describe();

    EXPECT_TRUE (client.finishedWith ("/first"));
    EXPECT_TRUE (client.aboutToLoad.contains (server.getUrl ("/second"))) << client.aboutToLoad.joinIntoString (" ");
    EXPECT_TRUE (client.errors.isEmpty());
    EXPECT_TRUE (client.newWindows.isEmpty());

    view->goToURL (kz::test::LocalHttpServer::unusedUrl());
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! client.errors.isEmpty(); }, 30000));
}

TEST_F (WebEngine, AViewDestroyedWhileAPageEventWaitsForTheMessageThreadGoesAtOnce)
{
    kz::test::LocalHttpServer server (
        [] (const juce::String&)
        {
            auto reply = kz::test::LocalHttpServer::Reply::text ("<html><body><p>A page</p></body></html>");
            reply.headers = "Content-Type: text/html; charset=utf-8\r\n";
            return reply;
        });

    open();
    view->goToURL (server.getUrl ("/first"));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client.finishedWith ("/first"); }, 30000)) << client.describe();

    // The next page's events reach the view's reading thread, which hands them to the message thread
    // and waits; the message thread is busy here and then destroys the view.
    view->goToURL (server.getUrl ("/second"));
    juce::Thread::sleep (3000);

    std::atomic<bool> destroyed{ false };
    std::thread watchdog (
        [&destroyed]
        {
            for (int i = 0; i < 300 && ! destroyed; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
            if (! destroyed)
            {
                std::fprintf (stderr, "destroying the web view hangs\n");
                std::_Exit (3);
            }
        });

    window->removeChildComponent (view.get());
    view.reset();
    destroyed = true;
    watchdog.join();

    // The event handed over before is dropped: it never reaches the client of the view that is gone.
    const auto finishedBefore = client.finished.size();
    kz::test::pump (300);
    EXPECT_EQ (client.finished.size(), finishedBefore);
    EXPECT_FALSE (client.finishedWith ("/second"));
}

namespace
{
/** The online browser with the real web view, signed in to the fake forum with an emulated G3n. */
class OnlineBrowserEngine : public online_test::ForumFixture
{
protected:
    void SetUp() override
    {
        if (! PlimWebView::isWebEngineAvailable())
            GTEST_SKIP() << "built without WebKitGTK";

        ForumFixture::SetUp();
        juce::JUCEApplicationBase::createInstance = &noApplication;
        PlimWebView::setFactory (
            [this] (PlimWebView::Client& browserClient)
            {
                events.target = &browserClient;
                return createWebEngineView (events);
            });
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->removeAllChildren();
        browser.reset();
        window.reset();
        kz::test::pump (300);
        PlimWebView::setFactory ({});
        juce::JUCEApplicationBase::createInstance = nullptr;
        ForumFixture::TearDown();
    }

    bool requestedWithSession (const juce::String& pathStart)
    {
        for (auto& r : server.getRequests())
            if (r.path.startsWith (pathStart) && r.head.contains ("kz_session="))
                return true;
        return false;
    }

    RecordingClient events;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<PlimOnlineBrowser> browser;
};
} // namespace

TEST_F (OnlineBrowserEngine, TheForumSignsInFollowsALinkToAThreadAndAnUnreachablePageShowsTheOfflinePage)
{
    start();
    ASSERT_TRUE (
        forum->userAuthentication (online_test::FakeForumServer::userName, online_test::FakeForumServer::password, {})
            .wasOk());
    settle (50);

    window = std::make_unique<HostWindow>();
    browser = std::make_unique<PlimOnlineBrowser> (forum.get(), device.get());
    window->addAndMakeVisible (*browser);
    window->resized();

    // The start page is posted the access token by the private local page, and the forum's session
    // cookie comes back with the next page.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return events.finishedWith ("/forums/browser.php"); }, 30000))
        << events.describe();
    for (auto& url : events.aboutToLoad)
        EXPECT_FALSE (url.contains (server.lastAccessToken()) || url.contains (online_test::FakeForumServer::password))
            << url;

    // A board page that follows its link to a thread by itself: the thread reaches the browser, which
    // asks the forum for its attachment.
    browser->getWebView()->goToURL (server.getJumpUrl());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return events.finishedWith ("/forums/threads/night-drive.77/"); }, 30000))
        << events.describe();
    EXPECT_TRUE (events.aboutToLoad.contains (server.getThreadUrl ("night-drive.77")));
    EXPECT_TRUE (requestedWithSession ("/forums/threads/")) << "the page was shown signed in";
    EXPECT_TRUE (kz::test::waitUntil ([&] { return browser->getThreadId() == 77; }, 5000));
    kz::test::pump (500);
    kz::test::saveSnapshot (grabScreen (*window), "online_browser_engine_thread");

    // A page that cannot be reached: the engine reports it and the browser shows its offline page.
    browser->getWebView()->goToURL (kz::test::LocalHttpServer::unusedUrl());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! events.errors.isEmpty(); }, 30000)) << events.describe();
    ASSERT_TRUE (browser->getErrorPageAddress().isNotEmpty());
    EXPECT_TRUE (kz::test::waitUntil ([&] { return events.finished.contains (browser->getErrorPageAddress()); }, 30000))
        << events.describe();
    kz::test::pump (500);
    kz::test::saveSnapshot (grabScreen (*window), "online_browser_engine_offline");
}

#endif
