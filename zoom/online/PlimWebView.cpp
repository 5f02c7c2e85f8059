/*
 * Chooses the view that shows the forum pages and takes it down again. create prefers a factory
 * set for tests, then the WebKitGTK view, and otherwise falls back to a panel that only displays
 * the reason. deleteLater cuts a view off from its client at once but destroys it later.
 */
#include "zoom/online/PlimWebView.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace
{
// A static inside a function is built on first use, so it does not depend on the order in which
// globals are set up.
PlimWebView::Factory& testFactory()
{
    static PlimWebView::Factory factory;
    return factory;
}

/** Stands where the page would be when the web engine cannot run, and says why. */
class MissingEngineView : public PlimWebView
{
public:
    using PlimWebView::PlimWebView;

    void goToURL (const juce::String&) override {}
    void goBack() override {}
    void goForward() override {}
    void refresh() override {}

    void paint (juce::Graphics& g) override
    {
        auto* theme = dynamic_cast<cmn::BaseLookAndFeel*> (&getLookAndFeel());
        g.fillAll (theme != nullptr ? theme->windowBackgroundColour : juce::Colour (0xfff2f2f2));
        g.setColour (theme != nullptr ? theme->textColour : juce::Colour (0xff202020));
        g.setFont (theme != nullptr ? theme->baseFont.withHeight (theme->baseFont.getHeight() * 1.2f)
                                    : juce::Font (18.0f));
        g.drawFittedText (getMissingEngineText(), getLocalBounds().reduced (24), juce::Justification::centred, 6);
    }
};
} // namespace

PlimWebView::PlimWebView (Client& c)
    : client (&c)
{
    setOpaque (true);
}

PlimWebView::~PlimWebView() = default;

void PlimWebView::setFactory (Factory factory) { testFactory() = std::move (factory); }

std::unique_ptr<PlimWebView> PlimWebView::create (Client& c)
{
    if (testFactory() != nullptr)
        return testFactory() (c);

    // A null view from the engine also leads to the fallback below.
    if (isWebEngineAvailable())
        if (auto view = createWebEngineView (c))
            return view;

    return std::make_unique<MissingEngineView> (c);
}

bool PlimWebView::isWebEngineAvailable()
{
    static const bool available = webEngineLibrariesLoad();
    return available;
}

juce::String PlimWebView::getMissingEngineText()
{
    return "The forum pages cannot be shown: the web engine WebKitGTK (libwebkit2gtk-4.0) is not installed "
           "on this computer. Install it with your system's package manager and open the online browser again.";
}

void PlimWebView::deleteLater (std::unique_ptr<PlimWebView> view)
{
    if (view == nullptr)
        return;

    // Cleared first, so that page events arriving before the deletion find no client.
    view->client = nullptr;
    view->setVisible (false);

    if (auto* parent = view->getParentComponent())
        parent->removeChildComponent (view.get());

    auto* raw = view.release();

    // Deleting from the message queue lets a callback of the view that is still running return
    // first. If the message cannot be posted, the view is deleted here instead of leaking.
    if (! juce::MessageManager::callAsync ([raw] { delete raw; }))
        delete raw;
}
