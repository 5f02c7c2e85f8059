#include "cmn/app/FrameWndBase.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/ClientWndBase.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    /** Index of the display whose whole area overlaps the rectangle most; on equal overlap the
        later display wins. */
    int mostOverlapping (const juce::Array<FrameWndBase::DisplayArea>& displays, juce::Rectangle<int> r)
    {
        int best = -1;
        juce::int64 bestArea = -1;

        for (int i = 0; i < displays.size(); ++i)
        {
            auto overlap = displays[i].totalArea.getIntersection (r);
            auto area = (juce::int64)overlap.getWidth() * overlap.getHeight();

            if (area >= bestArea)
            {
                bestArea = area;
                best = i;
            }
        }

        return best;
    }
} // namespace

FrameWndBase::StoredState FrameWndBase::parseStoredState (const juce::String& text,
                                                          const juce::Array<DisplayArea>& displays)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \t\r\n", {});
    tokens.trim();
    tokens.removeEmptyStrings();

    StoredState state;
    state.fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = state.fullScreen ? 1 : 0;

    if (tokens.size() - first != 4)
        return {};

    juce::Rectangle<int> r (tokens[first].getIntValue(), tokens[first + 1].getIntValue(),
                            tokens[first + 2].getIntValue(), tokens[first + 3].getIntValue());

    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return {};

    // Keep at least 1024 square pixels of the window on some display.
    juce::Rectangle<int> visible;

    for (auto& d : displays)
    {
        auto part = d.userArea.getIntersection (r);

        if (! part.isEmpty())
            visible = visible.isEmpty() ? part : visible.getUnion (part);
    }

    const int best = mostOverlapping (displays, r);

    if ((juce::int64)visible.getWidth() * visible.getHeight() < 1024 && best >= 0)
    {
        auto area = displays[best].userArea;
        const int w = juce::jmin (r.getWidth(), area.getWidth());
        const int h = juce::jmin (r.getHeight(), area.getHeight());
        r = { juce::jlimit (area.getX(), area.getRight() - w, r.getX()),
              juce::jlimit (area.getY(), area.getBottom() - h, r.getY()), w, h };
    }

    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return {};

    if (state.fullScreen && best >= 0)
        state.bounds = displays[mostOverlapping (displays, r)].userArea;
    else
        state.bounds = r;

    return state;
}

void FrameWndBase::restoreWindowState (juce::ResizableWindow& window, const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, false);
    tokens.removeEmptyStrings();
    tokens.trim();

    const bool fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = fullScreen ? 1 : 0;
    auto* peer = window.isOnDesktop() ? window.getPeer() : nullptr;
    const bool frameRemembered = tokens.size() == first + 9 && tokens[first + 4] == "frame";

    // On X11 the frame is known only once the window manager has framed the window. Before that, the
    // framework moves the window out by the frame the text remembers, and that move can read the frame the
    // window manager has just put round the window, which the framework then takes off the stored size:
    // the window came back smaller by its frame at every start. So while the frame is unknown the window
    // is asked, with its own size, for the place that puts its frame where the remembered frame was; a
    // window manager puts a new window's frame where the window asks to be.
    if (fullScreen || peer == nullptr || peer->getFrameSizeIfPresent() || ! frameRemembered)
    {
        window.restoreWindowStateFromString (text);
        return;
    }

    const int frameTop = tokens[first + 5].getIntValue();
    const int frameLeft = tokens[first + 6].getIntValue();
    window.restoreWindowStateFromString (juce::String (tokens[first].getIntValue() - frameLeft) + " " +
                                         juce::String (tokens[first + 1].getIntValue() - frameTop) + " " +
                                         tokens[first + 2] + " " + tokens[first + 3]);
}

juce::Array<FrameWndBase::DisplayArea> FrameWndBase::currentDisplays()
{
    juce::Array<DisplayArea> areas;

    for (auto& d : juce::Desktop::getInstance().getDisplays().displays)
        areas.add ({ d.userArea, d.totalArea });

    return areas;
}

FrameWndBase::FrameWndBase (const juce::String& title, const std::shared_ptr<ClientWndBase>& clientWnd)
    : juce::DocumentWindow (title, getDefaultTheme().findColour (juce::ResizableWindow::backgroundColourId, nullptr),
                            juce::DocumentWindow::allButtons, false),
      client (clientWnd)
{
    if (client != nullptr)
        setContentNonOwned (client.get(), true);

    setResizable (true, false);

    auto* app = AppBase::getInstanceIfReady();
    const auto stored =
        parseStoredState (app != nullptr ? app->getSavedWindowPos() : juce::String(), currentDisplays());

    if (! stored.bounds.isEmpty())
        setBounds (stored.bounds);

    // The native title bar is chosen before the window goes on the desktop: chosen after, the framework
    // would make the window (and paint it) a second time.
    setUsingNativeTitleBar (true);
    setVisible (true);
    addToDesktop (getDesktopWindowStyleFlags());

    if (client != nullptr)
        client->applyWindowIcon();

    setDropShadowEnabled (true);

    if (app != nullptr)
    {
        auto limits = app->getWindowLimits();
        setResizeLimits (limits.minWidth, limits.minHeight, 10000, 10000);
        // With a native window now present, the framework accounts for the frame, keeps the
        // window on screen, applies the limits and sets the full-screen state with the normal
        // bounds to return to.
        restoreWindowState (*this, app->getSavedWindowPos());
    }

    juce::Desktop::getInstance().addFocusChangeListener (this);

    if (client != nullptr)
        client->grabKeyboardFocus();
}

FrameWndBase::~FrameWndBase()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (auto* app = AppBase::getInstanceIfReady(); app != nullptr && ! app->isReleased())
    {
        app->saveWindowPos (getWindowStateAsString());
        app->saveSettings();
    }

    clearContentComponent();
    client.reset();
    masterReference.clear();
}

bool FrameWndBase::canQuit() { return client == nullptr || client->canQuit(); }

bool FrameWndBase::getClientCommands (juce::Array<juce::CommandID>& commands)
{
    if (client == nullptr)
        return false;

    client->getAllCommands (commands);
    return true;
}

bool FrameWndBase::keyPressed (const juce::KeyPress& key)
{
    // The framework moves the focus on Tab only among a focused control's siblings; a window that
    // holds the focus itself (when its focused control was hidden, or at start) would keep it.
    if (key.getKeyCode() != juce::KeyPress::tabKey || ! hasKeyboardFocus (false))
        return juce::DocumentWindow::keyPressed (key);

    const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);

    if (controls.empty())
        return false;

    (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
}

void FrameWndBase::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr || focused == this || ! isParentOf (focused))
        return;

    lastFocusedChain.clear();

    for (auto* c = focused; c != nullptr && c != this; c = c->getParentComponent())
        if (c == focused || c->getWantsKeyboardFocus())
            lastFocusedChain.emplace_back (c);
}

void FrameWndBase::focusGained (FocusChangeType cause)
{
    juce::DocumentWindow::focusGained (cause);

    // A click on the window's background leaves the focus there, as the user asked.
    if (cause == focusChangedByMouseClick || restoringFocus || ! hasKeyboardFocus (false) ||
        isCurrentlyBlockedByAnotherModalComponent())
        return;

    for (auto& control : lastFocusedChain)
    {
        if (control == nullptr || ! control->isShowing() || ! control->isEnabled() ||
            ! control->getWantsKeyboardFocus() || ! isParentOf (control.getComponent()))
            continue;

        const juce::ScopedValueSetter<bool> guard (restoringFocus, true);
        control->grabKeyboardFocus();
        return;
    }
}

void FrameWndBase::paint (juce::Graphics& g)
{
    g.fillAll (getDefaultTheme().findColour (juce::ResizableWindow::backgroundColourId, this));
}

void FrameWndBase::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace cmn
